// The loading-progress tracker behind the loading screen's bar.
//
// An operation (starting a game, switching a level, loading or saving a game) announces its
// scheme, then each block of work as it starts, with its number of elements, and each element
// as it is done. Every scheme has a fixed sequence of expected blocks, each with the seconds it
// is expected to take; the bar is the summed share of the finished blocks plus the finished
// part of the current one. The sequence position counts, not the block named: a block started
// out of order takes the expected entry's seconds, so the bar still moves forward evenly.
//
// The tracker sits below the application: what it draws and whom it tells that an operation
// ended are handed to it as a view.
#pragma once

#include <cstdint>

enum eProgressScheme {
  PS_NONE = 0,
  PS_START_GAME_ONLY = 1,
  PS_LOAD_SCENE_AND_START_GAME = 2,
  PS_SWITCH_TO_SCENE = 3,
  PS_SWITCH_TO_SAVEGAME = 4,
  PS_LOAD_SAVEGAME = 5,
  PS_FINISH_GAME = 6,
  PS_SAVE_GAME = 7,
  PS_ZERO = 8,  // holds the bar at 0
  PS_FULL = 9,  // holds the bar at 1
  PS_COUNT
};

enum eProgressBlock {
  PB_NONE = 0,
  PB_POINTERS_CONVERSION,
  PB_TEMPLATES,
  PB_OBJECTS,
  PB_INIT_TERRAIN_CLIENT,
  PB_BEGIN_GAME_PASS_0,
  PB_BEGIN_GAME_PASS_1,
  PB_BEGIN_GAME_PASS_SCRIPTS,
  PB_BEGIN_GAME_PASS_2,
  PB_FINISH_TEMPLATES,
  PB_FSMAP,
  PB_LUA_SAVE,
  PB_GAME_REINIT,
  PB_SOUNDENGINE_MARK,
  PB_PLAY_SWITCHLEVEL,
  PB_LUA_VALIDATE,
  PB_DEL_OBJMGR,
  PB_UNLOAD_UNUSED_TPLS,
  PB_RESUME_SE,
  PB_OBJS_CBEGINGAME,
  PB_TERRAIN_CBEGINGAME,
  PB_PARSE_TPL_SFX,
  PB_GAME_CBEGINGAME,
  PB_TERRAIN_INIT_TEX,
  PB_LOAD_PAKFILES,
  PB_REMOVE_UNUSED_OBJS,
  PB_BUILD_SECTORS,
  PB_VARIOUS_INITS,
  PB_SCENE_UL,
  PB_INIT_TERRAIN,
  PB_INIT_M3,
  PB_INIT_M2,
  PB_INIT_M1,
  PB_INIT_SOUND_SOURCES,
  PB_INIT_SCRIPTS,
  PB_LUA_GLOBAL,
  PB_TRANSFER,
  PB_INIT_DMGSFX,
  PB_LUA_BINARY,
  PB_LUA_LOCAL,
  PB_LUA_SV,
  PB_BEGIN_GAME_PASS_LEVEL_RELOADED,
  PB_TERRAIN_CLRREF,
  PB_TERRAIN_OBJS,
  PB_TERRAIN_LIGHTS,
  PB_TERRAIN_BB,
  PB_SAVE_INIT,
  PB_SAVE_LUAENV,
  PB_SAVE_LUABIN,
  PB_SAVE_INFO,
  PB_SAVE_TPLS,
  PB_SAVE_OBJS,
  PB_SAVE_DIALOGS,
  PB_SAVE_COMPRESS,
  PB_SAVE_SET_PTRTABLE,
  PB_SAVE_UPDATE_AL,
  PB_COUNT
};

// One expected block of a scheme's sequence; each sequence ends with a PB_NONE entry.
struct sProgressEntry {
  int32_t Block;
  float Seconds;
};

enum { PROGRESS_TABLE_SIZE = 248 };
extern const sProgressEntry gProgressTable[PROGRESS_TABLE_SIZE];

const char* GetProgressSchemeName(int scheme);
const char* GetProgressBlockName(int block);
// The sum of a scheme's expected seconds (0 for a number outside the list).
float GetProgressSchemeTotal(int scheme);

// What the tracker drives above itself: the loading screen drawn alone, and the screen that
// waits for the end of the operation.
class IProgressView {
 public:
  virtual void RedrawLoadingScreen() = 0;
  virtual void OnSchemeEnded() = 0;

 protected:
  ~IProgressView() = default;
};

class CProgressScheme {
 public:
  void Start(eProgressScheme scheme);
  void Change(eProgressScheme scheme);
  void StartBlock(eProgressBlock block, int32_t elements = 0);
  void NextElement(int32_t element = -1);  // -1: the one after the last reported
  void End();
  void Update();

  void SetView(IProgressView* view) { View = view; }
  // The Game debug switch that prints every step, for tuning the expected seconds.
  void SetReporting(bool on) { Reporting = on; }

  float GetProgress() const { return Progress; }
  bool IsActive() const { return Active; }
  eProgressScheme GetScheme() const { return static_cast<eProgressScheme>(Scheme); }
  int32_t GetCurrentElement() const { return CurrentElement; }

  float Progress = 0;
  float Done = 0;  // the summed shares of the finished blocks
  int32_t CurrentBlock = PB_NONE;
  int32_t ElementCount = 0;
  int32_t CurrentElement = 0;
  float BlockSeconds = 0;
  float SchemeTotal = 0;  // scaled by Change so that the new scheme fills what is left
  int32_t Scheme = PS_NONE;
  int64_t BlockStart = 0;
  int32_t NextEntry = 0;
  bool Active = false;
  bool BlockStarted = false;
  int64_t LastRedraw = 0;
  bool Warned = false;  // one element warning per block

 private:
  void Begin(eProgressScheme scheme);
  float Share(float seconds) const;
  bool AtEndEntry() const;
  double SecondsSinceBlockStart() const;

  IProgressView* View = nullptr;
  bool Reporting = false;
};

extern CProgressScheme gProgress;
// The loading-screen switch: on at start; the scene loader turns it off around its work.
extern bool gLoadingScreenEnabled;
