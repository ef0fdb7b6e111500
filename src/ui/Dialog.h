// One dialog of an owner: its settings, its actions in order, the flag states it needs to be
// offered, the characters it places and its start camera move.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/DialogFlag.h"
#include "ui/DialogPlacement.h"

class CDialogAction;
class CDialogActionMoveCamera;
class CWideChunkFile;

class CDialog {
 public:
  enum : int { kNameSize = 124, kMusicSize = 260 };

  // The attributes take one byte per entry of the category table's group 2, as it is now.
  CDialog();
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // A new action of the kind (1 to 19); null for any other kind.
  static CDialogAction* CreateAction(int kind);
  // Creates an action of the kind and inserts it at the index (appends for -1 or an index past
  // the end); null, and nothing inserted, for an unknown kind.
  CDialogAction* AddAction(int kind, int index);
  // The index of the first action whose label equals the text in any letter case; -1 for none.
  int FindActionByLabel(const char16_t* label) const;
  // Reads or writes the dialog inside its "DLGA" chunk.
  void Serialize(CWideChunkFile& file);

  char name[kNameSize] = "";         // "dlNm"
  uint8_t playOnce = 0;              // "shJO": not offered again once played
  uint8_t needsFacing = 0;           // "shWT": offered only while the player stands in front
  int32_t triggerMask = 1;           // "invM": compared with a start request's mask
  int32_t mode = 1;                  // "dlgM": 1 a cutscene, any other value a conversation
  std::vector<uint8_t> attributes;   // "nAtt", "atti": carried and written back
  int32_t musicCommand = 0;          // "dlMC": 0 leave the music, 1 fade it, 2 own music
  float musicVolume = 0;             // "fmtV": the level of command 1
  char ownMusic[kMusicSize] = "";    // "swtm": command 2's music, relative to the sounds folder
  int32_t behaviour = 3;             // "autR": bits 1 face, 2 weapon away, 4 no fades, 8 no events
  uint8_t useStartCamera = 0;        // "ssCT": run startCamera when the dialog begins
  char* controllerClass = nullptr;   // "sCLS": owned; null for none
  char* startEvent = nullptr;        // "sEVE"
  char* startDoneEvent = nullptr;    // "sWFE"
  char* extraText = nullptr;         // "sDLC": carried and written back
  uint8_t played = 0;                // saved games only: the dialog has started
  std::vector<sDialogPlacement> placements;  // "obtm"
  std::vector<CDialogAction*> actions;       // owned, in order
  std::vector<sDialogFlag> conditions;       // "nFlg": states required to offer the dialog
  CDialogActionMoveCamera* startCamera;      // "stCM": owned, never null
};
