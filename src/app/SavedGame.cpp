/*
 * Writes the running game into one chunk file, or rebuilds it from one, with the same transfer
 * routines both ways; the file's mode decides which way each item moves. SaveLoadGame finds the
 * path, unpacks a gzip save into a temporary file, checks it, opens the shared gSaveFile and runs
 * TransferInfo and TransferContents inside the "SAVE" chunk. The order of the calls is the file
 * format, and INFO comes first to set the scene, the clocks and the id limit before any object is
 * read. After a load, FinishLoad turns the stored ids into pointers; it needs the file's
 * references, so these are cleared only after it.
 */
#include "app/SavedGame.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/Game.h"
#include "app/SceneLoader.h"
#include "app/Startup.h"
#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"
#include "core/ProgressScheme.h"
#include "platform/Platform.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/GameCamera.h"
#include "script/LuaSystem.h"
#include "ui/DialogManager.h"
#include "world/objects/BaseObject.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"
#include "world/manager/TimedEventManager.h"
#include "world/manager/WorldChunkReferences.h"

namespace {

constexpr int kSceneTextSize = CChunkFile::kRelativePathSize;

// Times each phase for its console line: the name, " = ", the seconds and " sec.".
class CPhaseClock {
 public:
  CPhaseClock() : Start(ReadPerformanceCounter()) {}
  void Report(const char* phase) {
    const int64_t now = ReadPerformanceCounter();
    // The counter is taken as nanoseconds: a difference of 250000000 prints as 0.250000.
    CConsole::print("%s = %f sec.", phase, double(now - Start) / 1e9);
    // The next phase starts from the same reading, so no time is lost between two phases; the
    // printing counts towards the later one.
    Start = now;
  }

 private:
  int64_t Start;
};

// The scene path as the save keeps it: the part after the scenes folder's text.
void TransferScene(CChunkFile& file, bool* refused) {
  CSceneLoader& loader = gSceneLoader;
  const std::string scenes = gMainFeel ? gMainFeel->GetScenesDirectory() : "";
  if (file.GetMode() == CChunkFile::MODE_WRITE) {
    file.ItemRelativePath("SCEN", loader.CurrentScene, sizeof loader.CurrentScene, scenes.c_str());
    return;
  }
  const std::string before = loader.CurrentScene;
  char stored[kSceneTextSize] = "";
  file.ItemString("SCEN", stored, sizeof stored);
  loader.CurrentScene[0] = '\0';
  // An empty name is not refused: the load goes on with no current scene.
  if (stored[0]) {
    // Only a folder below the scenes folder: a step up, a drive or a path that does not start
    // with a separator could name any folder.
    const bool below = (stored[0] == '\\' || stored[0] == '/') && !HasParentStep(stored) &&
                       !std::strchr(stored, ':');
    // snprintf returns the length the whole path needs, so a result equal to the buffer size
    // already means a cut path. Such a path could name another folder and is refused like one
    // outside.
    if (!below || std::snprintf(loader.CurrentScene, sizeof loader.CurrentScene, "%s%s",
                                scenes.c_str(), stored) >= int(sizeof loader.CurrentScene)) {
      CConsole::print(1, "Error: saved game names the scene \"%s\" outside the scenes folder.",
                      stored);
      loader.CurrentScene[0] = '\0';
      *refused = true;
    }
  }
  // SaveLoadGame empties CurrentScene before a load, so there any accepted scene name counts as a
  // change.
  if (before != loader.CurrentScene) loader.UnloadTemporaryTemplates();
}

void TransferInfo(CChunkFile& file, CGameTime& pauseTime, bool* refused) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  gProgress.StartBlock(PB_SAVE_INFO, 9);
  file.BeginChunk("INFO");
  TransferScene(file, refused);
  gProgress.NextElement();

  // The times go through local copies, so that a load can read both items and still leave the
  // clocks alone.
  int64_t pause = pauseTime.Value;
  int64_t previous = gGame.PreviousFrameTime.Value;
  file.ItemI64("TIME", &pause).ItemI64("PFTM", &previous);
  // Only a main savegame (mode 1) brings its own clock. In a level switch (mode 3) pauseTime keeps
  // its value, so the game time does not jump back to when that level was last left.
  if (reading && gSceneLoader.Mode == 1) {
    pauseTime = CGameTime(pause);
    gGame.PreviousFrameTime = CGameTime(previous);
  }
  CConsole::print("SAVE time1 pt/gt: %f/%f", Seconds(pauseTime), Seconds(gGame.CurrentFrameTime));

  if (reading) {
    // The timer and the current frame both restart at pauseTime with no elapsed time, so the time
    // spent loading does not count as play.
    gGlobalTimer.SetTime(pauseTime);
    gGame.CurrentFrameTime = pauseTime;
    gGame.CurrentSystemTime = gGlobalTimer.GetUniversalTime();
    gGame.CurrentFrameElapsedTime = 0;
    gGame.CurrentFrame = 0;
    CConsole::print("Loading XSI/XS/OBJLST templates");
    for (const char* folder : {"xsi", "xs_templates", "objlst_templates"}) {
      // Without the test for an empty scene the folder would become "/xsi", at the root of the
      // file system.
      if (gTemplateManager && gSceneLoader.CurrentScene[0])
        gTemplateManager->RegisterTemplate(
            (std::string(gSceneLoader.CurrentScene) + "/" + folder).c_str(), true);
      gProgress.NextElement();
    }
  }

  CConsole::print("SAVE time2 pt/gt: %f/%f", Seconds(pauseTime), Seconds(gGame.CurrentFrameTime));
  int32_t limit = 0;
  // A save writes the counter's value as MXID; a load starts from 0 and gets its limit from the
  // file.
  if (!reading && gObjectManager) limit = int32_t(gObjectManager->ResetObjectIDCounter());
  file.IdLimit = limit;
  gProgress.NextElement();
  file.ItemI32("MXID", &limit);
  // On a load the stored limit takes effect only here, once MXID has been read.
  file.IdLimit = limit;
  file.EndChunk("INFO");
}

// One chunk of the sequence: written always, read only when the file has it.
template <class Transfer>
void TransferChunk(CChunkFile& file, const char* tag, Transfer transfer) {
  // EndChunk is called for an absent chunk too, so begin and end stay paired. The skipped transfer
  // leaves its part of the game as it was.
  file.BeginChunk(tag);
  if (file.GetMode() == CChunkFile::MODE_WRITE || !file.IsMissing()) transfer();
  file.EndChunk(tag);
}

void TransferContents(CChunkFile& file, CPhaseClock& clock) {
  TransferChunk(file, "GAME", [&] {
    gGame.SaveLoadState(file);
    gProgress.NextElement();
    gSceneLoader.SaveLoadState(file);
    gProgress.NextElement();
  });
  clock.Report("SAVE Game ");
  TransferChunk(file, "SCRT", [&] { gTimedEventManager.SaveLoad(file); });
  gProgress.NextElement();
  clock.Report("SAVE Scriptcontainer ");
  gProgress.StartBlock(PB_SAVE_TPLS);
  TransferChunk(file, "TPLM", [&] {
    if (gTemplateManager) gTemplateManager->SaveUsedTemplates(file);
  });
  clock.Report("SAVE templates");
  gProgress.StartBlock(PB_SAVE_OBJS);
  TransferChunk(file, "OBJM", [&] {
    if (gObjectManager) gObjectManager->Serialize(file);
  });
  clock.Report("SAVE objects ");
  TransferChunk(file, "ADDS", [&] {
    // The cast gives null for no camera as well as for one of another kind; the camera's items are
    // then left out.
    if (auto* camera = dynamic_cast<GameCamera*>(gMainCamera)) camera->Transfer(file);
    if (gSceneMainFeel) gSceneMainFeel->Transfer(file);
  });
  clock.Report("SAVE camera/feel ");
  gProgress.StartBlock(PB_SAVE_DIALOGS);
  // A save always writes the dialogs, but a level switch does not read them back: the dialog state
  // goes on from the level just left.
  if (file.GetMode() == CChunkFile::MODE_WRITE || gSceneLoader.Mode == 1) {
    gDialogManager.DialogFilesFlag = true;
    gDialogManager.SerializeState(file);
  }
  clock.Report("SAVE dialogs ");
}

// Ids back to pointers, then each loaded object settles, with no script run meanwhile.
void FinishLoad(CChunkFile& file, CPhaseClock& clock) {
  if (gObjectManager) gObjectManager->ResetObjectIDCounter();
  clock.Report("LOAD renum");
  gProgress.StartBlock(PB_SAVE_SET_PTRTABLE);
  clock.Report("LOAD setting ptrtable");
  gProgress.StartBlock(PB_POINTERS_CONVERSION, file.Fixups.count);
  // Until this call the loaded objects hold ids where pointers belong, so nothing that follows
  // their links may run before it.
  file.ResolveFixups();
  if (gObjectManager) gObjectManager->RelinkLoadedTree(file.LoadedObjects);
  clock.Report("LOAD ptrconversion");
  gProgress.StartBlock(PB_SAVE_UPDATE_AL);
  // The old value is kept and put back, rather than set to 1, so scripts that were already off
  // stay off.
  const uint8_t scripts = gLua.Enabled;
  gLua.Enabled = 0;
  for (void* loaded : file.LoadedObjects) {
    // Validity is tested just before each use, so an entry the manager no longer knows is skipped
    // instead of followed.
    if (gObjectManager && gObjectManager->IsObjectPointerValid(loaded))
      static_cast<CBaseObject*>(loaded)->ResetForActivation();
  }
  gLua.Enabled = scripts;
  clock.Report("LOAD update a.l.");
}

// A new, empty world for the objects a load makes; the one before it goes.
void InstallLoadingObjectManager() {
  delete gObjectManager;
  gObjectManager = new CObjectManager;
  // The new manager gets a pointer to the loader's own list, so objects carried between levels
  // outlast the change of manager.
  gObjectManager->TransferList = &gSceneLoader.TransferList;
  gObjectManager->Init();
}

// The first bytes of a file; how many were read, -1 when it cannot be opened. *size gets the
// file's length.
long ReadHead(const std::string& path, unsigned char* head, long count, long* size) {
  std::FILE* in = OpenResolvedFile(path, "rb");
  if (!in) return -1;
  *size = StreamSize(in);
  const long got = long(std::fread(head, 1, size_t(count), in));
  std::fclose(in);
  return got;
}

// A plain save whose "SAVE" chunk the file holds whole; else an error line naming shownPath.
bool IsWholePlainSave(const std::string& path, const char* shownPath) {
  unsigned char head[12];
  long size = 0;
  const long got = ReadHead(path, head, sizeof head, &size);
  // An unopened file gives -1 and a tiny one a count below 12; both are recognised as no save
  // before the unfilled bytes of head are looked at. A compressed file is turned down here too,
  // since the caller has already unpacked.
  if (RecogniseSavedGame(head, got) != SAVE_FORMAT_PLAIN) {
    CConsole::print(1, "Error: '%s' holds no saved game.", shownPath);
    return false;
  }
  // Bytes 4 to 7 hold the chunk's length, without the 8 bytes of tag and length. A file of 100
  // bytes can hold 92, so a length of 93 is refused; extra bytes after the chunk are allowed.
  if (long(LoadU32(head + 4)) > size - 8) {
    CConsole::print(1, "Error: saved game '%s' is cut short.", shownPath);
    return false;
  }
  return true;
}

}  // namespace

eSavedGameFormat RecogniseSavedGame(const unsigned char* head, long size) {
  // Twelve bytes cover the outer tag, its length and the first inner tag, which the tests below
  // read.
  if (size < 12) return SAVE_FORMAT_NONE;
  // The two formats cannot be confused: a plain save has 'I' (0x49) at byte 8, not 0x1F.
  if (head[8] == 0x1F && head[9] == 0x8B) return SAVE_FORMAT_COMPRESSED;
  if (std::memcmp(head, "SAVE", 4) == 0 && std::memcmp(head + 8, "INFO", 4) == 0)
    return SAVE_FORMAT_PLAIN;
  return SAVE_FORMAT_NONE;
}

std::string SavedGamePath(const char* name) {
  // Before start-up has formed the folder there is nowhere to save: never the file system's root.
  if (!name || !Sys_IsPlainName(name) || gCurrentSaveFolder.empty()) return std::string();
  return gCurrentSaveFolder + "/" + name + ".savegame";
}

void CGame::SaveLoadState(CChunkFile& file) {
  // The path finder's flag belongs to its thread: a saved one must not claim a search that no
  // longer runs (stopping the game waits for the flag to clear).
  uint8_t busy = PathfinderBusy.load() ? 1 : 0;
  // A load reads the byte to match the written items, but does not copy it back to PathfinderBusy.
  file.Item("Dbg3", &busy, 1);
  file.ItemI64("QstT", &QuakeStart.Value).ItemI64("QenT", &QuakeEnd.Value);
  file.ItemFloat("QxAm", &QuakeAmplitudeX).ItemFloat("QyAm", &QuakeAmplitudeY);
  file.ItemFloat("QxFM", &QuakeFrequencyX).ItemFloat("QyFM", &QuakeFrequencyY);
}

// A load that fails before InstallLoadingObjectManager leaves the object world untouched. After
// that the old world is gone, so on false the caller must put a usable one in place, as the scene
// loader does with an empty scene.
bool SaveLoadGame(int mode, CGameTime& pauseTime, const char* name) {
  const bool saving = mode == 0;
  CPhaseClock clock;
  CChunkFile& file = gSaveFile;
  const std::string path = SavedGamePath(name);
  if (path.empty()) {
    CConsole::print(1, "Error: '%s' is not a valid saved game name.", name ? name : "");
    return false;
  }
  CConsole::print(4, "%s %s '%s'", saving ? "Saving" : "Loading", saving ? "to" : "from",
                  path.c_str());
  Sys_MakeFolders(gCurrentSaveFolder);
  bool compressed = !(gGameDebugFeel && gGameDebugFeel->Use_uncompressed_savegame_format);
  gProgress.StartBlock(PB_SAVE_INIT);

  if (!saving) {
    unsigned char head[12];
    long size = 0;
    const long got = ReadHead(path, head, sizeof head, &size);
    if (got < 0) {
      CConsole::print(1, "Error: cannot open the saved game '%s'.", path.c_str());
      return false;
    }
    const eSavedGameFormat format = RecogniseSavedGame(head, got);
    if (format == SAVE_FORMAT_NONE) {
      CConsole::print(1, "Error: '%s' holds no saved game.", path.c_str());
      return false;
    }
    // For a load the file's content overrides the setting, so saves of either kind can be read.
    compressed = format == SAVE_FORMAT_COMPRESSED;
  }

  // A compressed save is written plainly to a temporary file first, and read from one.
  std::string temporary;
  if (compressed) {
    temporary = Sys_MakeTempFile("fisav");
    if (temporary.empty()) return false;
    // GunzipFile reports success with 1, while GzipFile below reports it with 0. From here on each
    // early return must also remove the temporary file.
    if (!saving && GunzipFile(path.c_str(), temporary.c_str()) != 1) {
      Sys_RemoveFile(temporary);
      return false;
    }
  }
  const std::string& chunkPath = compressed ? temporary : path;
  // The check reads the unpacked bytes, but its error lines name the save the player knows.
  if (!saving && !IsWholePlainSave(chunkPath, path.c_str())) {
    if (compressed) Sys_RemoveFile(temporary);
    return false;
  }
  // gSaveFile is shared between calls, so its settings are made afresh. Compressed stays false
  // because whole files are packed and unpacked here, outside the chunk code.
  file.Compressed = false;
  file.Pak = nullptr;
  file.References = &WorldChunkReferences();
  // References left from an earlier transfer must go before the first chunk, or their ids would
  // mix with those of this file.
  file.ClearReferences();
  if (!file.Open(saving ? CChunkFile::MODE_WRITE : CChunkFile::MODE_READ, chunkPath.c_str())) {
    CConsole::print(1, "Error: cannot open the saved game '%s'.", path.c_str());
    if (compressed) Sys_RemoveFile(temporary);
    return false;
  }
  clock.Report("SAVE init ");

  gProgress.StartBlock(PB_SAVE_LUAENV);
  if (saving) {
    gProgress.StartBlock(PB_LUA_SAVE, 1);
    std::string scriptPath = path;
    for (char& c : scriptPath)
      if (c == '\\') c = '/';
    // The path reaches the script as a string value, never as code.
    gLua.DoString(("gSave.Save(" + LuaStringLiteral(scriptPath.c_str()) + ");").c_str());
  }
  clock.Report("SAVE lua environment ");
  gProgress.StartBlock(PB_SAVE_LUABIN);
  if (saving) gLua.SaveScriptState(path.c_str());
  clock.Report("SAVE lua binary ");

  if (!saving) {
    // Both steps wait until the save has been checked and opened, since they give up the current
    // scene and its objects.
    gSceneLoader.CurrentScene[0] = '\0';
    InstallLoadingObjectManager();
  }

  bool refused = false;
  file.BeginChunk("SAVE");
  // Asked while "SAVE" is the chunk just begun, before the inner chunks are opened.
  const bool found = saving || !file.IsMissing();
  TransferInfo(file, pauseTime, &refused);
  clock.Report("SAVE INFO");
  TransferContents(file, clock);
  file.EndChunk("SAVE");
  const bool damaged = !saving && file.IsDamaged();
  // Close stands first in the chain so that it runs whatever the other tests say.
  bool ok = file.Close() && found && !damaged && !refused;
  gProgress.StartBlock(PB_SAVE_COMPRESS);
  if (compressed) {
    // Packing is skipped after a failed write, so an earlier save at this path is not replaced by
    // a broken one.
    if (saving && ok) ok = GzipFile(temporary.c_str(), path.c_str()) == 0;
    Sys_RemoveFile(temporary);
  }
  clock.Report("SAVE compress");

  // This runs after a failed read as well, so objects already made do not keep bare ids, and it
  // must come before ClearReferences, which drops what it works from.
  if (!saving) FinishLoad(file, clock);
  file.ClearReferences();
  clock.Report("SAVE finish ");
  if (!ok)
    CConsole::print(1, "Error: the saved game '%s' could not be %s whole.", path.c_str(),
                    saving ? "written" : "read");
  return ok;
}
