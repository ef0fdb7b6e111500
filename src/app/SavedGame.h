// The saved-game driver: one chunk file in the current-save folder, "<name>.savegame", written and
// read back by one sequence of transfer routines:
//   SAVE { INFO { SCEN, TIME, PFTM, MXID }, GAME, SCRT, TPLM, OBJM, ADDS, Fils, DSta, GlFl }
// Objects travel as ids; loading makes a new object manager, reads everything, then turns the
// ids back into the loaded objects and lets each object settle with the scripts switched off.
//
// A save may be one length-prefixed gzip member or the plain chunk file, whatever the setting
// of the run that reads it: the content tells them apart. Saves go to a temporary file of the
// user folder and are renamed into place, so a failed save never costs the old one.
#pragma once

#include <string>

#include "core/GlobalTimer.h"

class CChunkFile;

// Mode 0 saves, 1 loads; pauseTime is the application's pause time (read when saving, set when
// loading a saved game). The name is a plain file name without its extension. True when the
// whole save was written, or a whole save was read; false when the file cannot be opened, is
// not a saved game, is cut short or damaged, or cannot be written.
bool SaveLoadGame(int mode, CGameTime& pauseTime, const char* name);

// The saved game's path for a name: "<current-save folder>/<name>.savegame"; empty for a name
// that is not a plain name, or before the current-save folder is known.
std::string SavedGamePath(const char* name);

// What a file holds, by its content: a compressed save has the gzip magic at bytes 8 and 9, a
// plain one starts with "SAVE" and has "INFO" at byte 8.
enum eSavedGameFormat { SAVE_FORMAT_NONE, SAVE_FORMAT_PLAIN, SAVE_FORMAT_COMPRESSED };
eSavedGameFormat RecogniseSavedGame(const unsigned char* head, long size);
