// The game start on a freshly read scene and the arrival of objects carried over from the
// previous level.
//
// Start-up calls and script events run inside the walks below and may delete objects: the walks
// over lists hold each member with its life stamp, and the tree walks work on a collected array
// whose entries are asked for their life before each call.
#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <string>

#include <unordered_set>

#include "core/Console.h"
#include "core/FileUtilities.h"
#include "platform/Ascii.h"
#include "core/ProgressScheme.h"
#include "properties/GameFeel.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "render/CameraController.h"
#include "render/VertexMemory.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "terrain/Terrain.h"
#include "world/manager/CharacterHooks.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/scene/Sector.h"
#include "world/templates/TemplateManager.h"
#include "world/manager/TimedEventManager.h"

namespace {

// Starts a level in two stages: BeginGame readies the scene and runs statuses and scripts, then
// BeginGameForObjects calls PostInit on the tree and runs a first update. The start kind picks the
// steps: a first start or new game strips unwanted objects, while a new game or level switch
// brings in the carried ones. Those are registered, renumbered, swapped for their doubles, placed
// and linked into the tree before statuses 0 to 2 reach them. The Update list is emptied early and
// then drives the status and event passes from -2 on, so the order of steps matters.
enum : int { START_FIRST = 0, START_LOADED = 1, START_NEW_GAME = 2, START_SWITCH = 3 };
constexpr int kTerrainBlocks = 64;

bool Contains(const Dynarray<CBaseObject*>& list, const CBaseObject* object) {
  for (const CBaseObject* o : list)
    if (o == object) return true;
  return false;
}

// A timed step: its line is printed when the step ends.
class CTimedStep {
 public:
  explicit CTimedStep(const char* name) : Name(name), Start(gGlobalTimer.GetUniversalTime()) {}
  // Runs at the closing brace of the block that holds the step, so the extent of that block is
  // what gets timed.
  ~CTimedStep() {
    CConsole::print("%s = %f sec.", Name, gGlobalTimer.GetUniversalTime().TimeDifference(Start));
  }
  CTimedStep(const CTimedStep&) = delete;
  CTimedStep& operator=(const CTimedStep&) = delete;

 private:
  const char* Name;
  CGameTime Start;
};

// The members of the Update list now, each with its life stamp.
Dynarray<sHeldObject> HoldUpdateMembers(CObjectManager& manager) {
  Dynarray<sHeldObject> held;
  for (CBaseObject* o = manager.Update.first; o; o = o->UpdateNode.next)
    held.Add(sHeldObject{o, manager.Registry.GetStamp(o)}, true);
  return held;
}

// The members of the list (held) still alive and still on it.
template <class Call>
void ForEachLiving(CObjectManager& manager, const Dynarray<sHeldObject>& held, bool updateOnly,
                   Call call) {
  // Both tests come right before the call, since an earlier call may have deleted or unlinked the
  // object. With A, B and C held, if A's call deletes B, the stamp of B no longer matches and C is
  // next.
  for (const sHeldObject& h : held) {
    if (!manager.Registry.IsAlive(h.object, h.stamp)) continue;
    if (updateOnly && !manager.IsOnUpdateList(h.object)) continue;
    call(h.object);
  }
}

Dynarray<sHeldObject> HoldTree(CObjectManager& manager) {
  Dynarray<sHeldObject> held;
  CBaseObject* root = manager.GetScene();
  for (CBaseObject* o = root; o; o = NextObjectDowntree(o, root))
    held.Add(sHeldObject{o, manager.Registry.GetStamp(o)}, true);
  return held;
}

}  // namespace

// Flattens the carried trees into one array that is emptied first, so without a transfer list the
// caller gets an empty one.
void CObjectManager::CollectTransferredObjects(Dynarray<CBaseObject*>& objects) {
  objects.Clear();
  if (!TransferList) return;
  for (CBaseObject* carried : *TransferList)
    if (carried) carried->ListMeAndChildren(objects, true);
  // They were made under the previous level's manager, whose registry is gone: lookups of live
  // objects must find them here.
  for (CBaseObject* o : objects) Registry.Register(o, o->id);
}

// The statuses run in rising order from -3 to 2. A loaded game gives only -3 and -2, a level
// switch gives -3 and then 0, 1 and 2 to the carried objects, and a first start or new game gives
// all six.
bool CObjectManager::BeginGame(const CGameTime& t, int loaderMode) {
  const int kind = loaderMode;
  const bool firstOrNew = kind == START_FIRST || kind == START_NEW_GAME;
  // Stays set until it is cleared by hand near the end; a new early return in between would leave
  // it on.
  BeginGameRunning = 1;
  {
    CTimedStep step("invalidate reference shaders");
    if (gTemplateManager) gTemplateManager->UpdateAllTemplates();
    // Opens the frame that BeginGameForObjects ends with VarEndFrame, so the two methods go
    // together and in this order.
    VarBeginFrame();
  }
  CConsole::print("Starting game... (sBeginGame)");
  const CGameTime started = gGlobalTimer.GetUniversalTime();
  Targetter.validTarget = 0;
  GameStartTime = t;
  GameStartFrequency = CGlobalTimer::GetFrequency();
  if (!CurrentScene.empty()) SetCurrentSceneFolder(CurrentScene.c_str());

  {
    const int objects = Scene ? Scene->CountAllDowntree() : 0;
    gProgress.StartBlock(PB_REMOVE_UNUSED_OBJS, 2 * objects);
    CTimedStep step("removing unused objects");
    if (firstOrNew && Scene) {
      // Goes before the difficulty test, so that children handed up to the scene root here are
      // tested too.
      RemoveEditorObjects();
      // At level 2 the digit is '2', so a child with "01" is deleted and one with "123" stays;
      // without gGameFeel level 0 applies. Only direct children of the root are tested, and a
      // deleted one takes its subtree along.
      const char digit = char('0' + (gGameFeel ? gGameFeel->Difficulty_level : 0));
      for (CBaseObject* child = Scene->objfirst; child;) {
        CBaseObject* following = child->next;
        if (!std::strchr(child->Difficulty_levels, digit)) {
          child->DeleteChildrenAndDetach();
          delete child;
        }
        child = following;
      }
    }
  }
  {
    CTimedStep step("build sectors");
    // Built after the removals, so that deleted boxes are left out; built anew at the end of the
    // method, because the transfer and scripts may change the boxes.
    CompileSectors();
  }

  Dynarray<CBaseObject*> transferred;
  // Scripts run between here and the statuses and may delete carried objects: they are held.
  Dynarray<sHeldObject> carried;
  {
    gProgress.StartBlock(PB_VARIOUS_INITS);
    CTimedStep step("various inits");
    BusyWord = 0;
    SelectedObject = SelectedItem = HoveredObject = nullptr;
    CollectTransferredObjects(transferred);
    // The stamps can be read only after the collection, which enters the carried objects in this
    // manager's registry.
    for (CBaseObject* o : transferred) carried.Add(sHeldObject{o, Registry.GetStamp(o)}, true);
    if (ScriptHost) ScriptHost->CheckNontransferableMates(transferred);
    ClearVisibleList();
    if (kind != START_FIRST && CarriedTimedEvents && TimedEvents) {
      // The kept ticks are still in due order; they go behind those of the new scene.
      for (sTimedScriptEvent* tick : *CarriedTimedEvents) TimedEvents->Ticks.Add(tick, true);
      // The ticks now hang on TimedEvents; the carried list forgets them, so a later start does
      // not add them again.
      CarriedTimedEvents->count = 0;
    }
    if (gConsole) {
      gConsole->AutoShow(true);
      gConsole->PushStateString("START GAME");
    }
    if (kind == START_FIRST) ClearPlayerCharactersList();
    ClearFadedList();
    // From here the list holds only what joins during this start. That is why status -3 walks the
    // whole tree, while the passes after it walk this list.
    ClearUpdateList();
  }
  {
    gProgress.StartBlock(PB_SCENE_UL);
    CTimedStep step("update_location");
    UpdateLocationsDetached();
  }
  {
    gProgress.StartBlock(PB_INIT_TERRAIN);
    CTimedStep step("init terrain");
    if (firstOrNew && Terrain) Terrain->FreeSlotArrays(kind);
  }
  {
    gProgress.StartBlock(PB_INIT_M3);
    CTimedStep step("obj init -3");
    ForEachLiving(*this, HoldTree(*this), false,
                  [&](CBaseObject* o) { o->OnStatus(t.Value, -3, 0); });
  }
  {
    gProgress.StartBlock(PB_INIT_M2);
    CTimedStep step("obj init -2");
    if (kind != START_SWITCH) {
      ForEachLiving(*this, HoldUpdateMembers(*this), true,
                    [&](CBaseObject* o) { o->OnStatus(t.Value, -2, kind == START_LOADED); });
    }
  }
  {
    gProgress.StartBlock(PB_INIT_M1);
    CTimedStep step("obj init -1");
    if (firstOrNew) {
      ClearMoveableTestBoxesList();
      ForEachLiving(*this, HoldUpdateMembers(*this), true,
                    [&](CBaseObject* o) { o->OnStatus(t.Value, -1, 0); });
    }
  }
  {
    gProgress.StartBlock(PB_INIT_SOUND_SOURCES);
    CTimedStep step("init sound sources");
    const Matrix identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const float position[4] = {-1000, -1000, -1000, 1};
    gSoundEngine.SetListener(identity.m, position);
  }
  {
    gProgress.StartBlock(PB_INIT_SCRIPTS);
    CTimedStep step("init scripts");
    // The flag is true for the kinds that may have added carried ticks above, and false only for a
    // first start.
    if (TimedEvents) TimedEvents->ClearUnlessKept(kind != START_FIRST);
    if (kind == START_FIRST && ScriptHost) ScriptHost->Start(0);
  }
  {
    gProgress.StartBlock(PB_LUA_GLOBAL);
    CTimedStep step("load global scripts");
    if (ScriptHost) ScriptHost->PlayFile("global", 1);
  }
  {
    gProgress.StartBlock(PB_TRANSFER);
    CTimedStep step("transfer objects");
    // Must come before statuses 0 to 2: the transfer puts carried objects on the Update list, and
    // those passes look only there.
    if (kind == START_NEW_GAME || kind == START_SWITCH)
      TransferObjects(EntryPoint.c_str(), UseEntryPosition, EntryPosition);
  }
  {
    CTimedStep step("init chars");
    if (gCharacterHooks.initCharacters) gCharacterHooks.initCharacters(*this);
  }

  // The saved game this start restores from: the main save, or the level's own save.
  const std::string saveBase =
      kind == START_LOADED ? CurrentSaveFolder + "/-(MAIN)-"
                           : CurrentSaveFolder + "/" + PathToFlatName(CurrentScene);
  {
    gProgress.StartBlock(PB_LUA_BINARY);
    CTimedStep step("load lua binary");
    // Read after the global scripts and before statuses 0 and 1. A loaded game reads the file
    // ending in "-(MAIN)-.savegame", a level switch the one named after the scene.
    if ((kind == START_LOADED || kind == START_SWITCH) && ScriptHost)
      ScriptHost->LoadLuaBinary((saveBase + ".savegame").c_str());
  }

  auto isTransferred = [this, &carried](const CBaseObject* o) {
    // An address alone is not enough, as a new object may be made where a dead carried one stood;
    // the stamp tells them apart.
    for (const sHeldObject& h : carried)
      if (h.object == o) return Registry.IsAlive(o, h.stamp);
    return false;
  };
  // Status 0 and 1: every Update member at a first start or a new game (flagged when carried
  // over), only the carried ones at a level switch, none for a loaded game.
  auto activeStatus = [&](int status, bool announce) {
    // Objects that join the Update list during the pass (the carried items a character makes at
    // status 0) get the status in the same pass, after the others.
    std::unordered_set<uint64_t> served;
    // Each round serves members not seen before, and the loop ends when none have joined. At a new
    // game with A and B held, if A's status makes C, round one calls A and B and round two calls
    // C. Stamps mark who was served, so an object made at a freed address still gets its turn.
    for (Dynarray<sHeldObject> held = HoldUpdateMembers(*this); held.count > 0;) {
      for (const sHeldObject& h : held) served.insert(h.stamp);
      if (firstOrNew) {
        ForEachLiving(*this, held, true, [&](CBaseObject* o) {
          o->OnStatus(t.Value, status, isTransferred(o) ? 1 : 0);
        });
      } else if (kind == START_SWITCH) {
        ForEachLiving(*this, held, true, [&](CBaseObject* o) {
          if (!isTransferred(o)) return;
          if (announce) CConsole::print("sBeginGame to %s\n", o->Name);
          o->OnStatus(t.Value, status, 1);
        });
      }
      Dynarray<sHeldObject> joined;
      for (const sHeldObject& h : HoldUpdateMembers(*this))
        if (!served.count(h.stamp)) joined.Add(h, true);
      held = std::move(joined);
    }
  };
  {
    int members = 0;
    for (CBaseObject* o = Update.first; o; o = o->UpdateNode.next) ++members;
    gProgress.StartBlock(PB_BEGIN_GAME_PASS_0, members);
    CTimedStep step("obj init 0");
    for (const sHeldObject& h : carried)
      if (Registry.IsAlive(h.object, h.stamp)) CConsole::print("-> %s\n", h.object->Name);
    activeStatus(0, true);
  }
  {
    gProgress.StartBlock(PB_BEGIN_GAME_PASS_1);
    CConsole::print("Initializing active objects data (pass 1)");
    CTimedStep step("obj init 1");
    activeStatus(1, false);
  }
  {
    gProgress.StartBlock(PB_INIT_DMGSFX);
    CTimedStep step("init dmgsfx");
    if (gCharacterHooks.restartDamageEffects)
      gCharacterHooks.restartDamageEffects(*this, isTransferred);
  }
  {
    // The key bindings' begin-game hook is the application's and does nothing.
    CTimedStep step("init console");
  }
  {
    CTimedStep step("init camera");
    if (GameControl) GameControl->ResetCameraToPlayer();
  }
  {
    gProgress.StartBlock(PB_LUA_LOCAL);
    CTimedStep step("load local scripts");
    if (ScriptHost) ScriptHost->PlayFile("_local", 0);
  }
  if (kind == START_LOADED || kind == START_SWITCH) {
    gProgress.StartBlock(PB_LUA_SV);
    CTimedStep step("load lua ui");
    // The save's own script file is what its scripts chose to write beside it: a save without
    // one is the usual case, not a file gone missing.
    const bool written = FileExists((saveBase + ".lua").c_str()) ||
                         FileExists((saveBase + ".luc").c_str());
    if (ScriptHost && written) ScriptHost->PlayFile(saveBase.c_str(), 2);
  }

  auto callEvent = [&](const char* event, bool skipTransferred) {
    // Members are held anew for each event, so objects that join during OnInit get OnInitLevel.
    // There is no second round as in activeStatus: an object that joins during an event misses
    // that event.
    ForEachLiving(*this, HoldUpdateMembers(*this), true, [&](CBaseObject* o) {
      if (skipTransferred && isTransferred(o)) return;
      StartStatRow(STAT_ROW_LUA1);
      if (ScriptHost) ScriptHost->CallMethod(o, event);
      StopStatRow(STAT_ROW_LUA1);
      gProgress.NextElement();
    });
  };
  {
    int members = 0;
    for (CBaseObject* o = Update.first; o; o = o->UpdateNode.next) ++members;
    gProgress.StartBlock(PB_BEGIN_GAME_PASS_SCRIPTS, 2 * members);
    CTimedStep step("play init scripts");
    // Carried objects skip OnInit but get OnInitLevel like the rest. A new game plays OnInit,
    // OnInitLevel and OnLevelReloaded, a level switch the last two, and a loaded game
    // OnLevelReloaded alone.
    if (firstOrNew) {
      CConsole::print("Playing INIT scripts");
      callEvent("OnInit", true);
    }
    if (kind != START_LOADED) {
      CConsole::print("Playing INIT-LEVEL scripts");
      callEvent("OnInitLevel", false);
    }
  }
  {
    gProgress.StartBlock(PB_BEGIN_GAME_PASS_LEVEL_RELOADED);
    CConsole::print("Playing LEVEL-RELOADED scripts");
    CTimedStep step("play lvlrld scripts");
    callEvent("OnLevelReloaded", false);
  }
  {
    gProgress.StartBlock(PB_BEGIN_GAME_PASS_2);
    CConsole::print("Initializing active objects data (pass 2)");
    CTimedStep step("obj init 2");
    activeStatus(2, false);
  }

  {
    Dynarray<CBaseObject*> all;
    // Gathered only after the last events and statuses, so that objects made by those calls are
    // entered in the terrain and deleted ones are not.
    if (Scene) Scene->ListMeAndChildren(all, false);
    {
      gProgress.StartBlock(PB_TERRAIN_CLRREF);
      CTimedStep step("LOAD clr terrain ref");
      if (Terrain) Terrain->ClearBlockSlots();
    }
    {
      gProgress.StartBlock(PB_TERRAIN_OBJS, all.count);
      CTimedStep step("LOAD Objs->Terrain");
      for (CBaseObject* o : all) {
        if (Terrain) Terrain->AddObjectToBlocks(o);
        gProgress.NextElement();
      }
    }
    {
      gProgress.StartBlock(PB_TERRAIN_LIGHTS);
      CTimedStep step("LOAD Lights->Terrain");
      for (CLightObject* l = Lights.first; l; l = l->LightsNode.next)
        if (Terrain) Terrain->AddLightToBlocks(&l->DynamicLight);
    }
    {
      gProgress.StartBlock(PB_TERRAIN_BB, kTerrainBlocks * kTerrainBlocks);
      CTimedStep step("LOAD terrain BBs");
      for (int i = 0; i < kTerrainBlocks && Terrain; ++i) {
        for (int j = 0; j < kTerrainBlocks; ++j) {
          // The bounds of the 64 * 64 = 4096 blocks are worked out last, once objects and lights
          // have been entered.
          Terrain->UpdateBlockHeightBounds(i, j);
          Terrain->UpdateSlotObjectBounds(i, j);
        }
      }
    }
  }
  {
    CTimedStep step("init plr visblt");
    if (firstOrNew && gCharacterHooks.resolveSeeForAll) gCharacterHooks.resolveSeeForAll(*this);
  }
  {
    CTimedStep step("build sectors");
    CompileSectors();
  }

  CConsole::print("Starting game");
  if (gConsole) {
    gConsole->PopStateString();
    gConsole->AutoShow(false);
  }
  const int recorder = gGameFeel ? gGameFeel->Recorder_mode : 0;
  if ((recorder == 1 || recorder == 2) && !CurrentScene.empty() && StartGameRecorder)
    StartGameRecorder(recorder, t);

  CConsole::print("om:sbegingame = %.3f",
                  gGlobalTimer.GetUniversalTime().TimeDifference(started));
  BeginGameRunning = 0;
  ClearTemporaryList();
  return true;
}

// The second stage of the start. PostInit goes to the whole tree, not just the Update list, and
// may delete objects, hence the held walk. GameUpdate comes last, after the terrain and templates
// have been prepared.
void CObjectManager::BeginGameForObjects(const CGameTime& t) {
  {
    const int objects = Scene ? Scene->CountAllDowntree() : 0;
    gProgress.StartBlock(PB_OBJS_CBEGINGAME, objects);
    CTimedStep step("cbegingame for objects");
    ForEachLiving(*this, HoldTree(*this), false, [&](CBaseObject* o) {
      o->PostInit(t.Value);
      gProgress.NextElement();
    });
  }
  {
    CTimedStep step("create mesh datas");
    if (Terrain) Terrain->BeginGame();
  }
  {
    CTimedStep step("rVARSetDynamicBuffer");
    if (gGameDebugFeel && gGameDebugFeel->Report_mesh_memory_stats)
      CConsole::print(3, "AGP data size: %d\n", int(VarGetUsed()));
    VarEndFrame();
  }
  {
    gProgress.StartBlock(PB_PARSE_TPL_SFX);
    CTimedStep step("parse sfx in templates");
    if (gTemplateManager) gTemplateManager->PrepareAllTemplates(false);
  }
  {
    CTimedStep step("cgameupdate@0");
    GameUpdate(0, t);
  }
}

// Each of the three sweeps copes with deletion in its own way: lights save the next link, paths
// start over, and tree objects are collected first. Removed lights and Optimized objects leave
// their children to the parent, while a removed path takes its subtree along.
void CObjectManager::RemoveEditorObjects() {
  int removed = 0;
  for (CLightObject* light = Lights.first; light;) {
    CLightObject* following = light->LightsNode.next;
    gProgress.NextElement();
    if (!light->Dynamic_light && !light->Affects_characters) {
      light->GiveChildrenToParent();
      delete light;
      ++removed;
    }
    light = following;
  }
  for (CPathObject* path = Paths.first; path;) {
    gProgress.NextElement();
    if (!path->Wall_path) {
      path = path->PathsNode.next;
      continue;
    }
    removed += path->CountAllDowntree();
    // The subtree may hold further paths, which leave the list with it.
    path->DeleteChildrenAndDetach();
    delete path;
    // A saved next path could have been part of the deleted subtree, so the walk starts over. Each
    // restart follows a deletion, so it ends.
    path = Paths.first;
  }
  Dynarray<CBaseObject*> sources;
  for (CBaseObject* o = Scene; o; o = NextObjectDowntree(o, Scene)) {
    gProgress.NextElement();
    // The root is left out, as the scene hangs on it. Of two nested matches the outer goes first
    // and hands the inner one to its parent, so the collected pointer to the inner one still
    // holds.
    if (o != Scene && o->Optimized == 1) sources.Add(o, true);
  }
  for (CBaseObject* source : sources) {
    source->GiveChildrenToParent();
    delete source;
    ++removed;
  }
  CConsole::print("Removing %d objects, %d left.", removed,
                  Scene ? Scene->CountAllDowntree() : 0);
}

// Rebuilds the sector chain from the boxes marked Sector_box. The old chain is deleted and the
// pointer nulled at once, so after an overlap there are no sectors rather than stale ones.
void CObjectManager::CompileSectors(bool fill) {
  delete Sectors;
  Sectors = nullptr;
  int boxes = 0;
  for (CTestBoxObject* b = TestBoxes.first; b; b = b->TestBoxesNode.next) {
    b->overlapMark = 0;
    ++boxes;
  }
  gProgress.StartBlock(PB_BUILD_SECTORS, boxes);
  // The chain is held here until it is whole: an overlap drops it and the refused sector alike.
  std::unique_ptr<CSector> chain;
  for (CTestBoxObject* b = TestBoxes.first; b; b = b->TestBoxesNode.next) {
    gProgress.NextElement();
    if (!b->Sector_box) continue;
    auto sector = std::make_unique<CSector>(b, fill);
    if (!chain) {
      chain = std::move(sector);
      continue;
    }
    try {
      chain->Link(sector.get());
      // Ownership passes to the chain only once Link has returned; if it throws, each pointer
      // still frees what it holds.
      sector.release();
    } catch (const CSectorException&) {
      const std::string text = std::string("Detected overlapping sectors (") + b->Name + ")";
      CConsole::print(2, "%s", text.c_str());
      return;
    }
  }
  Sectors = chain.release();
}

void CObjectManager::UpdateLocationsDetached() {
  CObjectManager* kept = gObjectManager;
  // Code reached by UpdateLocation that looks at gObjectManager finds null during this call, so
  // the pointer must be put back right after it.
  gObjectManager = nullptr;
  if (Scene) Scene->UpdateLocation();
  gObjectManager = kept;
}


// Gives the carried objects the ids that follow the scene's and updates the references among them.
// With three objects whose largest id is 40 and NextObjectID 100, base is max(44, 104) = 104: they
// pass through 104 to 106, end as 100 to 102, and NextObjectID becomes 103.
void CObjectManager::RenumberTransferredObjects(const Dynarray<CBaseObject*>& objects) {
  const uint64_t n = uint64_t(objects.count);
  if (n == 0) return;
  uint64_t largest = 0;
  for (const CBaseObject* o : objects) largest = std::max<uint64_t>(largest, o->id);
  // RenumberObjectIDs may change NextObjectID, so the counter is read after it and the room is
  // tested again.
  if (uint64_t(NextObjectID) + 2 * n >= kNoObjectID) RenumberObjectIDs();
  const uint64_t counter = NextObjectID;
  if (counter + 2 * n >= kNoObjectID) {
    CConsole::print(1, "Transferring: no free object ids for %u objects; their ids are kept",
                    unsigned(n));
    return;
  }
  // The first pass parks the objects above every id in use, so no id is held twice at any
  // moment; the second gives them the ids that follow the scene's. Sums are taken in 64 bits:
  // near the top of the id range they would wrap into ids in use.
  uint64_t base = std::max(n + 1 + largest, counter + n + 1);
  if (base + n >= kNoObjectID) {
    // No room above the carried ids: a window above the scene's that none of them holds.
    base = counter + n;
    // Moves the window past a carried id that falls in it, then looks again, because the higher
    // window may meet an id already checked. With counter 100 and three objects it starts at 103;
    // a carried id 104 moves it to 105. The base only grows, so the search ends.
    for (bool clear = false; !clear;) {
      clear = true;
      for (const CBaseObject* o : objects) {
        if (o->id >= base && o->id < base + n) {
          base = uint64_t(o->id) + 1;
          clear = false;
        }
      }
    }
    if (base + n >= kNoObjectID) {
      CConsole::print(1, "Transferring: no free object ids for %u objects; their ids are kept",
                      unsigned(n));
      return;
    }
  }
  auto change = [&objects](CBaseObject* o, uint32_t id) {
    // Read before SetID overwrites it, since the carried objects then swap this value for the new
    // id in their references.
    const uint32_t old = o->id;
    o->SetID(id);
    for (CBaseObject* other : objects) other->ReplaceReference(old, id);
  };
  for (uint64_t k = 0; k < n; ++k) change(objects[int(k)], uint32_t(base + k));
  for (uint64_t k = 0; k < n; ++k) change(objects[int(k)], uint32_t(counter + k));
  NextObjectID = uint32_t(counter + n);
}

// Lets a carried object take over from its double in the scene: references to the double turn to
// the carried object, which also takes its position and rotation. Ids must already be renumbered,
// or a carried id could equal an unrelated scene id.
void CObjectManager::ReplaceTransferredObject(CBaseObject* transferred, CBaseObject* existing,
                                              Dynarray<CBaseObject*>& toDelete) {
  Dynarray<CBaseObject*> carried;
  CollectTransferredObjects(carried);
  for (CBaseObject* o : carried) o->ReplaceReference(existing->id, transferred->id);
  for (CBaseObject* o = Scene; o; o = NextObjectDowntree(o, Scene))
    o->ReplaceReference(existing->id, transferred->id);
  transferred->SetPosition(existing->Position);
  transferred->SetRotation(existing->Rotation);
  // Queued rather than deleted, because the caller is still walking the tree, and only once,
  // because two carried objects may match the same double.
  if (!Contains(toDelete, existing)) toDelete.Add(existing, true);
}

// With relative set, the offset is added as it is, not turned by the destination's rotation: a
// point at (10, 0, 5) and offset (1, 0, -2) give (11, 0, 3). The character hook does the placing;
// without it nothing moves.
void CObjectManager::PlaceTransferredCharacters(const Dynarray<CBaseObject*>& objects,
                                                CBaseObject* destination, bool relative,
                                                const CVector3& offset) {
  Vector position, rotation, scale;
  destination->renderMatrix.DecomposeLocationMatrix(position, rotation, scale);
  rotation.CorrectRotation();
  if (relative) {
    position.x += offset.x;
    position.y += offset.y;
    position.z += offset.z;
    CConsole::print("[relative positioning]");
  }
  const int placed = gCharacterHooks.placeTransferredCharacters
                         ? gCharacterHooks.placeTransferredCharacters(objects, position, rotation)
                         : 0;
  if (placed == 1) CConsole::print("[single player]");
}

// The order is fixed: renumber, find doubles, delete them, place, then link into the tree. Carried
// objects join the tree after the search for doubles, so they are not matched against themselves.
void CObjectManager::TransferObjects(const char* destination, bool relative,
                                     const CVector3& offset) {
  Dynarray<CBaseObject*> objects;
  CollectTransferredObjects(objects);
  if (!TransferList || objects.count == 0) return;
  for (CBaseObject* carried : *TransferList) carried->SetPosition(Vector{0, 0, 0, 1});

  CBaseObject* point = nullptr;
  if (destination && destination[0]) {
    point = FindObjectByName(destination);
    // A destination that is not a flag counts as missing, unless relative positioning is asked
    // for.
    if (point && !(point->kind & OBJ_FLAG) && !relative) point = nullptr;
    if (!point) {
      // The carried objects are the player and what he owns: they arrive where they stand
      // rather than being lost with the missing point.
      CConsole::print(1, "** Transferring: Serious error - Destination Point does not exist. **");
    }
  }

  RenumberTransferredObjects(objects);

  Dynarray<CBaseObject*> toDelete;
  for (CBaseObject* o : objects) {
    if (o->NeedsUpdate()) {
      // Renewed: the membership byte may be left over from the previous level's list.
      if (!IsOnUpdateList(o)) {
        o->UpdateNode.member = 1;
        AppendToList<CBaseObject>(o, Update.first, Update.last, o->UpdateNode.prev,
                                  o->UpdateNode.next,
                                  Update.last ? &Update.last->UpdateNode.next : nullptr);
      }
    }
    for (CBaseObject* s = Scene ? Scene->objfirst : nullptr; s; s = NextObjectDowntree(s, Scene)) {
      bool replaces;
      // Unique objects match by name alone, ignoring case. Others need the origin too: a carried
      // Box1 from the current scene replaces the scene's Box1, but box1 only if its own
      // OriginalSceneName equals the carried one's.
      if (o->IsUnique()) {
        replaces = EqualsNoCase(s->Name, o->Name);
      } else {
        replaces = EqualsNoCase(o->OriginalSceneName, CurrentScene) &&
                   std::strcmp(s->Name, o->Name) == 0;
        replaces = replaces || (!s->OriginalSceneName.empty() &&
                                EqualsNoCase(s->Name, o->Name) &&
                                EqualsNoCase(s->OriginalSceneName, o->OriginalSceneName));
      }
      if (replaces) ReplaceTransferredObject(o, s, toDelete);
    }
  }
  for (CBaseObject* o : objects) {
    if (!IsOnUpdateList(o))
      CConsole::print(1, "Error! Transferred object %s is not on update list\n", o->Name);
  }
  for (CBaseObject* existing : toDelete) {
    // The children of a replaced object move up to its parent and so outlive it.
    existing->GiveChildrenToParent();
    delete existing;
  }

  if (point) PlaceTransferredCharacters(objects, point, relative, offset);
  for (CBaseObject* carried : *TransferList) AddObjectToScene(carried, nullptr);
  for (CBaseObject* o : objects) {
    if (!Terrain) break;
    // Done after placing, so that the box is taken at the arrival position.
    Terrain->RemoveObjectFromBlocks(o);
    CBoundingBox box;
    o->GetGlobalBB(box);
    Terrain->UpdateObjectBlocks(o, box);
  }
}
