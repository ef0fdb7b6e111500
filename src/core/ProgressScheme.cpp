/*
 * Turns the progress of a load, save or level switch into a bar position from 0 to 1, weighting
 * each block of work by the seconds the table expects it to take. Start or Change selects a
 * scheme, StartBlock then consumes its table entries in order, NextElement moves within the
 * running block, and End clears the state. Done holds the share of the blocks already finished,
 * and Update adds the running block's part to it and redraws the loading screen at a limited rate.
 * Real elapsed time goes only into the log and the redraw limit, never into the position.
 */
#include "core/ProgressScheme.h"

#include "core/Console.h"
#include "core/GlobalTimer.h"

CProgressScheme gProgress;
// Holds back only the redraws: Update goes on computing Progress while this is false. LastRedraw
// stands still meanwhile, so the first Update after a longer pause redraws at once.
bool gLoadingScreenEnabled = true;

// The expected sequences, one after another in scheme order, each closed by its end entry.
const sProgressEntry gProgressTable[PROGRESS_TABLE_SIZE] = {
    // NONE
    {PB_NONE, 0.0f},
    // START_GAME_ONLY
    {PB_REMOVE_UNUSED_OBJS, 1.5f}, {PB_BUILD_SECTORS, 1.5f}, {PB_VARIOUS_INITS, 0.1f},
    {PB_SCENE_UL, 0.2f}, {PB_INIT_TERRAIN, 0.1f}, {PB_INIT_M3, 0.1f}, {PB_INIT_M2, 0.1f},
    {PB_INIT_M1, 0.1f}, {PB_INIT_SOUND_SOURCES, 0.1f}, {PB_INIT_SCRIPTS, 0.1f},
    {PB_LUA_GLOBAL, 4.5f}, {PB_TRANSFER, 0.1f}, {PB_BEGIN_GAME_PASS_0, 3.5f},
    {PB_BEGIN_GAME_PASS_1, 0.2f}, {PB_INIT_DMGSFX, 0.1f}, {PB_LUA_BINARY, 0.1f},
    {PB_LUA_LOCAL, 0.1f}, {PB_BEGIN_GAME_PASS_SCRIPTS, 12.0f},
    {PB_BEGIN_GAME_PASS_LEVEL_RELOADED, 0.2f}, {PB_BEGIN_GAME_PASS_2, 0.1f},
    {PB_TERRAIN_CLRREF, 0.1f}, {PB_TERRAIN_OBJS, 0.1f}, {PB_TERRAIN_LIGHTS, 0.1f},
    {PB_TERRAIN_BB, 0.1f}, {PB_BUILD_SECTORS, 1.0f}, {PB_OBJS_CBEGINGAME, 2.5f},
    {PB_TERRAIN_CBEGINGAME, 5.0f}, {PB_PARSE_TPL_SFX, 0.2f},
    {PB_NONE, 0.0f},
    // LOAD_SCENE_AND_START_GAME
    {PB_TEMPLATES, 0.1f}, {PB_FSMAP, 0.1f}, {PB_OBJECTS, 0.1f}, {PB_BUILD_SECTORS, 0.1f},
    {PB_TERRAIN_INIT_TEX, 0.1f}, {PB_INIT_TERRAIN_CLIENT, 0.1f}, {PB_LOAD_PAKFILES, 0.1f},
    {PB_REMOVE_UNUSED_OBJS, 1.0f}, {PB_BUILD_SECTORS, 0.7f}, {PB_VARIOUS_INITS, 0.1f},
    {PB_SCENE_UL, 0.1f}, {PB_INIT_TERRAIN, 0.1f}, {PB_INIT_M3, 0.1f}, {PB_INIT_M2, 0.1f},
    {PB_INIT_M1, 0.1f}, {PB_INIT_SOUND_SOURCES, 0.1f}, {PB_INIT_SCRIPTS, 0.1f}, {PB_LUA_GLOBAL, 5.0f},
    {PB_TRANSFER, 0.1f}, {PB_BEGIN_GAME_PASS_0, 0.1f}, {PB_BEGIN_GAME_PASS_1, 0.1f},
    {PB_INIT_DMGSFX, 0.1f}, {PB_LUA_BINARY, 0.1f}, {PB_LUA_LOCAL, 0.1f},
    {PB_BEGIN_GAME_PASS_SCRIPTS, 0.1f}, {PB_BEGIN_GAME_PASS_LEVEL_RELOADED, 0.1f},
    {PB_BEGIN_GAME_PASS_2, 0.1f}, {PB_TERRAIN_CLRREF, 0.1f}, {PB_TERRAIN_OBJS, 0.1f},
    {PB_TERRAIN_LIGHTS, 0.1f}, {PB_TERRAIN_BB, 0.1f}, {PB_BUILD_SECTORS, 0.1f},
    {PB_OBJS_CBEGINGAME, 0.1f}, {PB_TERRAIN_CBEGINGAME, 1.0f}, {PB_PARSE_TPL_SFX, 0.5f},
    {PB_NONE, 0.0f},
    // SWITCH_TO_SCENE
    {PB_TEMPLATES, 10.0f}, {PB_FSMAP, 3.5f}, {PB_OBJECTS, 60.0f}, {PB_BUILD_SECTORS, 0.5f},
    {PB_TERRAIN_INIT_TEX, 0.1f}, {PB_INIT_TERRAIN_CLIENT, 0.2f}, {PB_LOAD_PAKFILES, 7.5f},
    {PB_UNLOAD_UNUSED_TPLS, 0.5f}, {PB_REMOVE_UNUSED_OBJS, 1.0f}, {PB_BUILD_SECTORS, 0.5f},
    {PB_VARIOUS_INITS, 0.1f}, {PB_SCENE_UL, 0.1f}, {PB_INIT_TERRAIN, 0.1f}, {PB_INIT_M3, 0.1f},
    {PB_INIT_M2, 0.1f}, {PB_INIT_M1, 0.1f}, {PB_INIT_SOUND_SOURCES, 0.1f}, {PB_INIT_SCRIPTS, 0.1f},
    {PB_LUA_GLOBAL, 0.5f}, {PB_TRANSFER, 0.1f}, {PB_BEGIN_GAME_PASS_0, 2.0f},
    {PB_BEGIN_GAME_PASS_1, 0.1f}, {PB_INIT_DMGSFX, 0.1f}, {PB_LUA_BINARY, 0.1f}, {PB_LUA_LOCAL, 1.0f},
    {PB_BEGIN_GAME_PASS_SCRIPTS, 9.0f}, {PB_BEGIN_GAME_PASS_LEVEL_RELOADED, 0.3f},
    {PB_BEGIN_GAME_PASS_2, 0.1f}, {PB_TERRAIN_CLRREF, 0.1f}, {PB_TERRAIN_OBJS, 0.1f},
    {PB_TERRAIN_LIGHTS, 0.1f}, {PB_TERRAIN_BB, 0.1f}, {PB_BUILD_SECTORS, 0.1f}, {PB_RESUME_SE, 1.0f},
    {PB_OBJS_CBEGINGAME, 2.0f}, {PB_TERRAIN_CBEGINGAME, 1.0f}, {PB_PARSE_TPL_SFX, 0.1f},
    {PB_GAME_CBEGINGAME, 0.1f},
    {PB_NONE, 0.0f},
    // SWITCH_TO_SAVEGAME
    {PB_GAME_REINIT, 0.1f}, {PB_SOUNDENGINE_MARK, 0.5f}, {PB_SAVE_INIT, 0.1f},
    {PB_SAVE_LUAENV, 0.1f}, {PB_LUA_SAVE, 0.1f}, {PB_SAVE_LUABIN, 1.5f}, {PB_SAVE_INFO, 0.1f},
    {PB_SAVE_TPLS, 0.1f}, {PB_TEMPLATES, 0.1f}, {PB_SAVE_OBJS, 0.1f}, {PB_OBJECTS, 3.5f},
    {PB_SAVE_DIALOGS, 0.1f}, {PB_SAVE_COMPRESS, 0.5f}, {PB_PLAY_SWITCHLEVEL, 0.2f},
    {PB_LUA_VALIDATE, 0.1f}, {PB_DEL_OBJMGR, 5.0f}, {PB_SAVE_INIT, 3.0f}, {PB_SAVE_LUAENV, 0.1f},
    {PB_SAVE_LUABIN, 0.1f}, {PB_SAVE_INFO, 3.0f}, {PB_SAVE_TPLS, 0.1f}, {PB_TEMPLATES, 0.2f},
    {PB_SAVE_OBJS, 0.2f}, {PB_FSMAP, 2.0f}, {PB_OBJECTS, 10.5f}, {PB_SAVE_DIALOGS, 0.1f},
    {PB_SAVE_COMPRESS, 0.1f}, {PB_SAVE_SET_PTRTABLE, 0.1f}, {PB_POINTERS_CONVERSION, 0.1f},
    {PB_SAVE_UPDATE_AL, 0.1f}, {PB_UNLOAD_UNUSED_TPLS, 0.2f}, {PB_TERRAIN_INIT_TEX, 0.1f},
    {PB_INIT_TERRAIN_CLIENT, 0.1f}, {PB_LOAD_PAKFILES, 3.0f}, {PB_REMOVE_UNUSED_OBJS, 0.1f},
    {PB_BUILD_SECTORS, 0.5f}, {PB_VARIOUS_INITS, 0.1f}, {PB_SCENE_UL, 0.1f},
    {PB_INIT_TERRAIN, 0.1f}, {PB_INIT_M3, 0.1f}, {PB_INIT_M2, 0.1f}, {PB_INIT_M1, 0.1f},
    {PB_INIT_SOUND_SOURCES, 0.1f}, {PB_INIT_SCRIPTS, 0.1f}, {PB_LUA_GLOBAL, 0.5f},
    {PB_TRANSFER, 1.5f}, {PB_BEGIN_GAME_PASS_0, 0.1f}, {PB_BEGIN_GAME_PASS_1, 0.1f},
    {PB_INIT_DMGSFX, 0.1f}, {PB_LUA_BINARY, 2.5f}, {PB_LUA_LOCAL, 0.1f}, {PB_LUA_SV, 0.1f},
    {PB_BEGIN_GAME_PASS_SCRIPTS, 0.2f}, {PB_BEGIN_GAME_PASS_LEVEL_RELOADED, 0.1f},
    {PB_BEGIN_GAME_PASS_2, 0.1f}, {PB_TERRAIN_CLRREF, 0.1f}, {PB_TERRAIN_OBJS, 0.1f},
    {PB_TERRAIN_LIGHTS, 0.1f}, {PB_TERRAIN_BB, 0.1f}, {PB_BUILD_SECTORS, 0.5f}, {PB_RESUME_SE, 1.0f},
    {PB_OBJS_CBEGINGAME, 2.0f}, {PB_TERRAIN_CBEGINGAME, 1.0f}, {PB_PARSE_TPL_SFX, 0.1f},
    {PB_GAME_CBEGINGAME, 0.1f},
    {PB_NONE, 0.0f},
    // LOAD_SAVEGAME
    {PB_GAME_REINIT, 0.1f}, {PB_SOUNDENGINE_MARK, 0.5f}, {PB_LUA_VALIDATE, 6.0f}, {PB_DEL_OBJMGR, 7.0f},
    {PB_SAVE_INIT, 0.5f}, {PB_SAVE_LUAENV, 0.1f}, {PB_SAVE_LUABIN, 0.1f}, {PB_SAVE_INFO, 3.0f},
    {PB_SAVE_TPLS, 0.1f}, {PB_TEMPLATES, 0.2f}, {PB_SAVE_OBJS, 0.3f}, {PB_FSMAP, 3.0f},
    {PB_OBJECTS, 10.0f}, {PB_SAVE_DIALOGS, 0.5f}, {PB_SAVE_COMPRESS, 0.1f},
    {PB_SAVE_SET_PTRTABLE, 0.1f}, {PB_POINTERS_CONVERSION, 0.1f}, {PB_SAVE_UPDATE_AL, 0.2f},
    {PB_UNLOAD_UNUSED_TPLS, 0.1f}, {PB_TERRAIN_INIT_TEX, 0.1f}, {PB_INIT_TERRAIN_CLIENT, 0.1f},
    {PB_LOAD_PAKFILES, 6.0f}, {PB_REMOVE_UNUSED_OBJS, 0.1f}, {PB_BUILD_SECTORS, 0.5f},
    {PB_VARIOUS_INITS, 0.1f}, {PB_SCENE_UL, 0.1f}, {PB_INIT_TERRAIN, 0.1f}, {PB_INIT_M3, 0.1f},
    {PB_INIT_M2, 0.1f}, {PB_INIT_M1, 0.1f}, {PB_INIT_SOUND_SOURCES, 0.1f}, {PB_INIT_SCRIPTS, 0.1f},
    {PB_LUA_GLOBAL, 0.5f}, {PB_TRANSFER, 0.1f}, {PB_BEGIN_GAME_PASS_0, 0.1f},
    {PB_BEGIN_GAME_PASS_1, 0.1f}, {PB_INIT_DMGSFX, 0.1f}, {PB_LUA_BINARY, 4.0f}, {PB_LUA_LOCAL, 0.1f},
    {PB_LUA_SV, 0.1f}, {PB_BEGIN_GAME_PASS_SCRIPTS, 0.1f},
    {PB_BEGIN_GAME_PASS_LEVEL_RELOADED, 0.5f}, {PB_BEGIN_GAME_PASS_2, 0.1f},
    {PB_TERRAIN_CLRREF, 0.1f}, {PB_TERRAIN_OBJS, 0.1f}, {PB_TERRAIN_LIGHTS, 0.4f},
    {PB_TERRAIN_BB, 0.1f}, {PB_BUILD_SECTORS, 0.5f}, {PB_RESUME_SE, 3.0f}, {PB_OBJS_CBEGINGAME, 5.0f},
    {PB_TERRAIN_CBEGINGAME, 1.0f}, {PB_PARSE_TPL_SFX, 0.2f}, {PB_GAME_CBEGINGAME, 0.1f},
    {PB_NONE, 0.0f},
    // FINISH_GAME
    {PB_FINISH_TEMPLATES, 7.5f}, {PB_TEMPLATES, 1.0f}, {PB_FSMAP, 5.0f}, {PB_OBJECTS, 120.0f},
    {PB_BUILD_SECTORS, 0.5f}, {PB_TERRAIN_INIT_TEX, 1.0f}, {PB_INIT_TERRAIN_CLIENT, 0.1f},
    {PB_LOAD_PAKFILES, 5.0f},
    {PB_NONE, 0.0f},
    // SAVE_GAME
    {PB_SAVE_INIT, 0.5f}, {PB_SAVE_LUAENV, 0.1f}, {PB_LUA_SAVE, 0.2f}, {PB_SAVE_LUABIN, 1.5f},
    {PB_SAVE_INFO, 0.1f}, {PB_SAVE_TPLS, 0.1f}, {PB_TEMPLATES, 0.1f}, {PB_SAVE_OBJS, 0.1f},
    {PB_OBJECTS, 5.0f}, {PB_SAVE_DIALOGS, 0.1f}, {PB_SAVE_COMPRESS, 2.0f},
    {PB_NONE, 0.0f},
    // ZERO
    {PB_NONE, 0.0f},
    // FULL
    {PB_NONE, 0.0f},
};

namespace {

// Indexed by scheme number, so the order must follow the enum, as the sequences in the table above
// must.
const char* const kSchemeNames[PS_COUNT] = {
    "NONE",          "START_GAME_ONLY", "LOAD_SCENE_AND_START_GAME", "SWITCH_TO_SCENE",
    "SWITCH_TO_SAVEGAME", "LOAD_SAVEGAME", "FINISH_GAME", "SAVE_GAME", "ZERO", "FULL"};

// Indexed by block number in enum order, which is not the order in which the blocks run. A name
// out of place would make the log blame the wrong block.
const char* const kBlockNames[PB_COUNT] = {
    "NONE", "POINTERS_CONVERSION", "TEMPLATES", "OBJECTS", "INIT_TERRAIN_CLIENT",
    "BEGIN_GAME_PASS_0", "BEGIN_GAME_PASS_1", "BEGIN_GAME_PASS_SCRIPTS", "BEGIN_GAME_PASS_2",
    "FINISH_TEMPLATES", "FSMAP", "LUA_SAVE", "GAME_REINIT", "SOUNDENGINE_MARK", "PLAY_SWITCHLEVEL",
    "LUA_VALIDATE", "DEL_OBJMGR", "UNLOAD_UNUSED_TPLS", "RESUME_SE", "OBJS_CBEGINGAME",
    "TERRAIN_CBEGINGAME", "PARSE_TPL_SFX", "GAME_CBEGINGAME", "TERRAIN_INIT_TEX", "LOAD_PAKFILES",
    "REMOVE_UNUSED_OBJS", "BUILD_SECTORS", "VARIOUS_INITS", "SCENE_UL", "INIT_TERRAIN", "INIT_M3",
    "INIT_M2", "INIT_M1", "INIT_SOUND_SOURCES", "INIT_SCRIPTS", "LUA_GLOBAL", "TRANSFER",
    "INIT_DMGSFX", "LUA_BINARY", "LUA_LOCAL", "LUA_SV", "BEGIN_GAME_PASS_LEVEL_RELOADED",
    "TERRAIN_CLRREF", "TERRAIN_OBJS", "TERRAIN_LIGHTS", "TERRAIN_BB", "SAVE_INIT", "SAVE_LUAENV",
    "SAVE_LUABIN", "SAVE_INFO", "SAVE_TPLS", "SAVE_OBJS", "SAVE_DIALOGS", "SAVE_COMPRESS",
    "SAVE_SET_PTRTABLE", "SAVE_UPDATE_AL"};

// The index of a scheme's first entry: the table is walked counting end entries.
int32_t FirstEntry(int scheme) {
  // Scheme 0 starts at index 0. For scheme 1 the end entry at index 0 is counted and stepped over,
  // giving 1. That sequence has 28 blocks and its end entry at 29, so scheme 2 starts at 30. The
  // table size bounds the walk if end entries run out.
  int32_t index = 0;
  for (int s = 0; s < scheme && index < PROGRESS_TABLE_SIZE; ++index) {
    if (gProgressTable[index].Block == PB_NONE) ++s;
  }
  return index;
}

// The redraw period: 0.2 s of counter ticks, truncated.
int64_t RedrawPeriod() { return static_cast<int64_t>(CGlobalTimer::GetFrequency() * 0.2); }

}  // namespace

// The result goes straight into %s in the log lines, so a number out of range yields a printable
// "?" instead of a read outside the array.
const char* GetProgressSchemeName(int scheme) {
  return scheme >= 0 && scheme < PS_COUNT ? kSchemeNames[scheme] : "?";
}

const char* GetProgressBlockName(int block) {
  return block >= 0 && block < PB_COUNT ? kBlockNames[block] : "?";
}

float GetProgressSchemeTotal(int scheme) {
  if (scheme < 0 || scheme >= PS_COUNT) return 0;
  float total = 0;
  for (int32_t i = FirstEntry(scheme); i < PROGRESS_TABLE_SIZE; ++i) {
    total += gProgressTable[i].Seconds;
    if (gProgressTable[i].Block == PB_NONE) break;
  }
  return total;
}

// A block's share of the bar. The empty schemes have no seconds to share, and a Change after
// the bar is full leaves nothing to share: both give 0 instead of a division by zero.
float CProgressScheme::Share(float seconds) const {
  return SchemeTotal > 0 ? seconds / SchemeTotal : 0.0f;
}

// True from the outset for a scheme without blocks, and for the others once StartBlock has
// consumed their last block. The bounds test comes first because NextEntry may equal the table
// size.
bool CProgressScheme::AtEndEntry() const {
  return NextEntry >= PROGRESS_TABLE_SIZE || gProgressTable[NextEntry].Block == PB_NONE;
}

double CProgressScheme::SecondsSinceBlockStart() const {
  return static_cast<double>(ReadPerformanceCounter() - BlockStart) /
         CGlobalTimer::GetFrequency();
}

// The reset that Start and Change have in common. Done, BlockStarted and SchemeTotal are left to
// the caller, since the two treat them differently. BlockSeconds is cleared here, so whoever wants
// to keep the running block's share must add it to Done beforehand.
void CProgressScheme::Begin(eProgressScheme scheme) {
  CurrentBlock = PB_NONE;
  ElementCount = 0;
  CurrentElement = 0;
  BlockSeconds = 0;
  Scheme = scheme;
  Active = true;
  NextEntry = FirstEntry(scheme);
}

void CProgressScheme::Start(eProgressScheme scheme) {
  // Makes the last redraw look long past, so that the Update at the end shows the new scheme
  // without waiting out the redraw period.
  LastRedraw = 0;
  // ZERO merely holds the bar at 0, so starting another scheme over it is not reported as an
  // error. Over any other active scheme the error is logged, but the new scheme still takes over.
  if (Active && Scheme == PS_ZERO) Active = false;
  if (Reporting) {
    CConsole::print(4, "** STARTS * scheme_id = %s", GetProgressSchemeName(scheme));
    if (Active) {
      CConsole::print(1, "Error: Progress scheme %s started - active scheme %s",
                      GetProgressSchemeName(scheme), GetProgressSchemeName(Scheme));
    }
  }
  Progress = 0;
  Done = 0;
  Begin(scheme);
  // Until the first StartBlock, Update keeps the bar at 0.
  BlockStarted = false;
  SchemeTotal = GetProgressSchemeTotal(scheme);
  BlockStart = ReadPerformanceCounter();
  Update();
}

// Switches to another scheme in mid-run without moving the bar back: unlike Start, it keeps Done
// and fits the new blocks into the remainder.
void CProgressScheme::Change(eProgressScheme scheme) {
  LastRedraw = 0;
  if (Active && Scheme == PS_ZERO) Active = false;
  if (Reporting) {
    CConsole::print(4, "** CHANGES * scheme_id = %s", GetProgressSchemeName(scheme));
    if (!Active) {
      CConsole::print(1, "Error: Changed progress scheme to %s without active scheme",
                      GetProgressSchemeName(scheme));
    }
  }
  // The interrupted block counts as complete. This has to come before Begin, which clears
  // BlockSeconds, and before SchemeTotal is replaced, because the share is measured against the
  // old scheme.
  Done += Share(BlockSeconds);
  Begin(scheme);
  // With false, Update would drop the bar to 0. With true and no elements, it leaves Progress as
  // it was until the next block.
  BlockStarted = true;
  // The new scheme's blocks share what is left of the bar.
  float left = 1.0f - Done;
  // Inflating the total shrinks each share. With Done at 0.6, SAVE_GAME's 9.8 s become 9.8 / 0.4 =
  // 24.5, so its blocks together add 9.8 / 24.5 = 0.4 and end at 1.
  SchemeTotal = left > 0 ? GetProgressSchemeTotal(scheme) / left : 0.0f;
  BlockStart = ReadPerformanceCounter();
  Update();
}

// Blocks are matched by position, not searched for: the block takes the seconds of the next table
// entry even if that entry names another one, and the mismatch is only logged. The calls must
// therefore come in table order for the bar to move as planned.
void CProgressScheme::StartBlock(eProgressBlock block, int32_t elements) {
  // Allows one warning about too many elements in each block.
  Warned = false;
  if (!Active) {
    if (Reporting) {
      CConsole::print(1, "** STARTB scheme inactive, new block = %s", GetProgressBlockName(block));
    }
    return;
  }
  BlockStarted = true;
  // Logged before BlockStart is overwritten below, since the time printed is that of the previous
  // block.
  if (Reporting) {
    CConsole::print(4, "** STARTB scheme = %s, prev block = %s, time = %.2f",
                    GetProgressSchemeName(Scheme), GetProgressBlockName(CurrentBlock),
                    SecondsSinceBlockStart());
  }
  BlockStart = ReadPerformanceCounter();
  if (Reporting) {
    CConsole::print(4, "** STARTB * block_id = %s", GetProgressBlockName(block));
    if (NextEntry < PROGRESS_TABLE_SIZE && gProgressTable[NextEntry].Block != block) {
      CConsole::print(1, "** STARTB * expected: %s",
                      GetProgressBlockName(gProgressTable[NextEntry].Block));
    }
  }
  // The previous block is credited in full, however many of its elements were reported. For the
  // first block after Start or Change this adds 0.
  Done += Share(BlockSeconds);
  // NextEntry stops at the end entry, so a surplus block cannot take seconds from the scheme that
  // follows in the table.
  if (!AtEndEntry()) {
    CurrentBlock = block;
    CurrentElement = 0;
    ElementCount = elements;
    BlockSeconds = gProgressTable[NextEntry].Seconds;
    ++NextEntry;
  }
  Update();
}

void CProgressScheme::NextElement(int32_t element) {
  if (!Active) return;
  // -1 means the next element; any other value is an absolute position and may also go back.
  if (element == -1) element = CurrentElement + 1;
  if (element > ElementCount && !Warned) {
    if (Reporting) {
      CConsole::print(1, "** NEXTBE * block_elem = %d, this block has %d elems", element,
                      ElementCount);
    }
    // Set even when reporting is off.
    Warned = true;
  }
  // Capped so a block never exceeds its own share. In a block of 4, a step from 3 gives 4, and one
  // more asks for 5, warns and stays at 4. Negative numbers pass here and are caught in Update.
  CurrentElement = element < ElementCount ? element : ElementCount;
  Update();
}

void CProgressScheme::End() {
  if (!Active) return;
  if (Reporting) {
    CConsole::print(4, "** END scheme = %s, block = %s, time = %.2f",
                    GetProgressSchemeName(Scheme), GetProgressBlockName(CurrentBlock),
                    SecondsSinceBlockStart());
    if (!AtEndEntry()) CConsole::print(1, "** END * unfinished scheme");
  }
  // Set directly instead of through Update, which would show a full bar for an inactive scheme.
  Progress = 0;
  CurrentBlock = PB_NONE;
  Scheme = PS_NONE;
  ElementCount = 0;
  CurrentElement = 0;
  Active = false;
  // Told last, so the view finds the scheme already inactive and its state cleared.
  if (View) View->OnSchemeEnded();
}

// The order of the cases matters: ZERO and FULL fix the bar whatever the blocks say, and only then
// does the block state count. A started block with no elements matches no case, so Progress keeps
// its previous value.
void CProgressScheme::Update() {
  if (Scheme == PS_ZERO) {
    Progress = 0;
  } else if (Scheme == PS_FULL || !Active) {
    Progress = 1;
  } else if (!BlockStarted) {
    Progress = 0;
  } else if (ElementCount > 0) {
    // Halfway through SAVE_GAME's OBJECTS block, at element 50 of 100, the blocks before it give
    // Done = 2.7 / 9.8 = 0.276. Half of 5 / 9.8 adds 0.255, so the bar stands at about 0.53.
    float value = Share(BlockSeconds) * static_cast<float>(CurrentElement) /
                      static_cast<float>(ElementCount) +
                  Done;
    if (value > 1.0f) {
      if (Reporting) {
        CConsole::print(1, "Error: Progress scheme %s, block %s, value %f",
                        GetProgressSchemeName(Scheme), GetProgressBlockName(CurrentBlock),
                        static_cast<double>(value));
      }
      value = 1.0f;
    }
    // A negative element number from a caller must not pull the bar below its start.
    Progress = value > 0 ? value : 0.0f;
  }
  int64_t now = ReadPerformanceCounter();
  // Callers may report thousands of elements, so drawing is limited to about five times a second.
  // At 10,000,000 ticks a second, more than 2,000,000 must have passed. Progress itself is up to
  // date after every call.
  if (now - LastRedraw > RedrawPeriod() && gLoadingScreenEnabled) {
    LastRedraw = now;
    if (View) View->RedrawLoadingScreen();
  }
}
