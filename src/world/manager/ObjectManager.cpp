/*
 * Owns the world's scene tree and what hangs on it: terrain, layers, object lists and object ids.
 * The constructor builds the terrain, the first layer and the free-space map and makes this
 * manager the current one; Init then creates the scene root, which AddObjectToScene needs as the
 * default parent. Objects are looked up and renumbered by walking the tree, while the intrusive
 * lists give direct access by role. Destroy empties everything in a fixed order, from effects to
 * the tree itself, and the destructor runs it before freeing the map and the terrain.
 */
#include "world/manager/ObjectManager.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/SceneMainFeel.h"
#include "render/GameCamera.h"
#include "render/LightBlocks.h"
#include "render/TextureManager.h"
#include "script/LuaSystem.h"
#include "terrain/Terrain.h"
#include "world/templates/BaseTemplate.h"
#include "world/scene/Scene.h"
#include "world/scene/SceneIterator.h"
#include "world/scene/Sector.h"
#include "world/templates/TemplateManager.h"
#include "world/manager/TimedEventManager.h"

// Set by the constructor and cleared by the destructor of the manager it points to, so it is null
// before the first and after the last; code that can run then tests it.
CObjectManager* gObjectManager = nullptr;

// The renderer sits below the world: its lights file themselves in the current terrain's blocks,
// its game cameras clear to the current scene's background and its texture statistics count the
// scene's lightmaps through these, handed down from the start.
namespace {
CLightBlocks* CurrentLightBlocks() { return gObjectManager ? gObjectManager->Terrain : nullptr; }
// The pointer leads into the live scene object, so it holds only as long as that scene does.
const float* CurrentSceneBackground() {
  const CScene* scene = gObjectManager ? gObjectManager->GetScene() : nullptr;
  return scene ? &scene->BackgroundColor.x : nullptr;
}
int64_t CurrentLightmapBytes() { return gObjectManager ? gObjectManager->LightmapDataSize : 0; }
// The constant exists for its initialiser, whose comma expression installs the three functions
// during static initialisation. They look up gObjectManager at each call, so they can be installed
// before a manager exists and answer null or 0 until then.
const bool kRendererSourcesInstalled = (SetLightBlocksSource(CurrentLightBlocks),
                                        CCamera::SceneBackground = CurrentSceneBackground,
                                        CTextureManager::LightmapBytes = CurrentLightmapBytes,
                                        true);
}  // namespace

// The light leaves its list while it is still a CLightObject; after this destructor a dynamic_cast
// such as the one in VisitLists no longer finds that class. Paths and flags do the same below.
CLightObject::~CLightObject() {
  if (gObjectManager) gObjectManager->RemoveObjectFromLightsList(this);
}
CPathObject::~CPathObject() {
  if (gObjectManager) gObjectManager->RemoveObjectFromPathsList(this);
}
CFlagObject::~CFlagObject() {
  if (gObjectManager) gObjectManager->RemoveObjectFromFlagsList(this);
}

CObjectManager::CObjectManager()
    : Terrain(new CTerrain), TimedEvents(&gTimedEventManager), ScriptHost(&gLua) {
  Terrain->GameRunning = GameRunning;
  // This becomes layer 0, the layer to which RemoveLayer sends the objects of a removed one.
  AddLayer("Default");
  OwnFreeSpaceMap = new CFreeSpaceMap;
  // The manager's own map alone owns the sectors on the terrain's slots.
  OwnFreeSpaceMap->AttachSectors(&Terrain);
  FreeSpaceMap = OwnFreeSpaceMap;
  gObjectManager = this;
  CObjectRegistry::MakeCurrent(&Registry);
}

// A new terrain gets the flag in the constructor; a later change reaches the current manager's
// terrain here.
void CObjectManager::SetGameRunning(bool running) {
  GameRunning = running;
  if (gObjectManager && gObjectManager->Terrain) gObjectManager->Terrain->GameRunning = running;
}

CObjectManager::~CObjectManager() {
  // Runs while gObjectManager still points here, so that destructors such as CLightObject's can
  // still leave this manager's lists.
  Destroy();
  if (gObjectManager == this) gObjectManager = nullptr;
  if (ScriptHost) {
    Targetter.ForgetScriptSide(*ScriptHost);
    ScriptHost->RemoveMate(this, "CObjectManager");
  }
  // The map frees its sectors on the terrain's slots: it goes first.
  delete OwnFreeSpaceMap;
  OwnFreeSpaceMap = FreeSpaceMap = nullptr;
  delete Terrain;
  Terrain = nullptr;
  CObjectRegistry::Release(&Registry);
}

namespace {

// Calls visit(bit, list, member) for every list the object's class can be on; the bits are
// those of LeaveEveryList's answer.
template <class Visit>
void VisitLists(CObjectManager& m, CBaseObject* o, Visit&& visit) {
  visit(0, m.Usable, o);
  visit(1, m.Targetable, o);
  visit(2, m.Update, o);
  visit(3, m.Visible, o);
  visit(4, m.Fliers, o);
  visit(5, m.Animated, o);
  visit(6, m.Temporary, o);
  visit(7, m.Noticeable, o);
  visit(8, m.Faded, o);
  // The nodes of these lists belong to the derived classes, so the object has to be cast before
  // its membership can be read.
  if (auto* c = dynamic_cast<CListedCharacter*>(o)) {
    visit(9, m.PlayerCharacters, c);
    visit(10, m.Characters, c);
  }
  if (auto* box = dynamic_cast<CTestBoxObject*>(o)) {
    visit(11, m.TestBoxes, box);
    visit(12, m.MoveableTestBoxes, box);
  }
  if (auto* light = dynamic_cast<CLightObject*>(o)) visit(13, m.Lights, light);
  if (auto* flag = dynamic_cast<CFlagObject*>(o)) visit(14, m.Flags, flag);
  if (auto* item = dynamic_cast<CItemObject*>(o)) visit(15, m.Items, item);
  if (auto* path = dynamic_cast<CPathObject*>(o)) visit(16, m.Paths, path);
  if (auto* mesh = dynamic_cast<CMeshObject*>(o)) {
    visit(17, m.DCMeshes, mesh);
    visit(18, m.Platforms, mesh);
  }
}

}  // namespace

// Takes the object off its lists and returns which they were, for JoinLists to restore. An object
// on Usable (bit 0) and Update (bit 2) gives 1 + 4 = 5.
uint32_t CObjectManager::LeaveEveryList(CBaseObject* object) {
  uint32_t lists = 0;
  VisitLists(*this, object, [&lists](int bit, auto& list, auto* member) {
    // Membership is read before Remove, which clears it.
    if (list.IsOn(member)) lists |= 1u << bit;
    list.Remove(member);
  });
  return lists;
}

// Add appends at the tail, so an object that left and rejoined a list ends up last, not at its old
// place. Bits of lists its class cannot be on are ignored.
void CObjectManager::JoinLists(CBaseObject* object, uint32_t lists) {
  VisitLists(*this, object, [lists](int bit, auto& list, auto* member) {
    if (lists & (1u << bit)) list.Add(member);
  });
}

void CObjectManager::Init() {
  // A second call keeps the existing root and its objects.
  if (Scene) return;
  Scene = new CScene;
  const int slot = gTemplateManager ? gTemplateManager->FindTemplateByInternalName("Null") : -1;
  CBaseTemplate* nullTemplate = gTemplateManager ? gTemplateManager->GetTemplate(slot) : nullptr;
  if (!nullTemplate)
    CConsole::print(2, "Template 'Null' is not registered; the scene root has no template");
  Scene->BindTemplate(nullTemplate);
  LayersEnabled = true;
}

void CObjectManager::PrintTimingLine(const char* step, const CGameTime& since) const {
  CConsole::print("%s = %f sec.", step, gGlobalTimer.GetUniversalTime().TimeDifference(since));
}

void CObjectManager::Destroy() {
  CGameTime t = gGlobalTimer.GetUniversalTime();
  while (CCombatEffect* attack = Attacks.first) delete Attacks.Remove(attack);
  // Effects that items or characters keep go with their holders.
  while (CCombatEffect* effect = Effects.first) {
    Effects.Remove(effect);
    if (effect->OwnedByEffectsList) delete effect;
  }
  PrintTimingLine("Removing effects", t);

  t = gGlobalTimer.GetUniversalTime();
  // Removing as many events as there are empties the queue.
  if (TimedEvents) TimedEvents->RemoveFirst(TimedEvents->Ticks.count);
  PrintTimingLine("Removing gsc", t);

  t = gGlobalTimer.GetUniversalTime();
  if (Terrain) Terrain->ClearBlockSlots();
  delete Sectors;
  Sectors = nullptr;
  PrintTimingLine("Removing sectors", t);

  t = gGlobalTimer.GetUniversalTime();
  // The root's deletion reaches every object, and each leaves its lists on the way.
  CScene* scene = Scene;
  // Cleared before the deletion, so that code run by the objects' destructors finds no scene
  // rather than a half-deleted tree.
  Scene = nullptr;
  delete scene;
  PrintTimingLine("Removing scene objects", t);
}

// Walks the tree and returns the first match, so the cost grows with the scene. The const_cast
// only serves the iterator's constructor.
CBaseObject* CObjectManager::FindObjectByID(uint32_t id) const {
  CSceneIterator walk(const_cast<CObjectManager*>(this), GS_ALLNODES);
  while (CBaseObject* o = walk.Next())
    if (o->id == id) return o;
  return nullptr;
}

// The comparison heeds case; among objects of the same name the first in walk order is returned.
CBaseObject* CObjectManager::FindObjectByName(const char* name) const {
  if (!name) return nullptr;
  CSceneIterator walk(const_cast<CObjectManager*>(this), GS_ALLNODES);
  while (CBaseObject* o = walk.Next())
    if (std::strcmp(o->Name, name) == 0) return o;
  return nullptr;
}

bool CObjectManager::IsObjectPointerValid(const void* pointer) const {
  const auto* object = static_cast<const CBaseObject*>(pointer);
  // The registry is asked before the pointer is followed, so a stale address is turned away
  // without being read. A living object outside the scene tree is refused by the test below.
  if (!object || !Scene || !Registry.IsAlive(object)) return false;
  return object == Scene || object->HasParent(Scene);
}

// kNoObjectID is never handed out. When the counter reaches it, the current scene's ids are
// compacted to make room, and the count restarts at 1 only if that did not help.
uint32_t CObjectManager::TakeNextObjectID() {
  if (NextObjectID == kNoObjectID) {
    if (gObjectManager && gObjectManager->Scene) gObjectManager->RenumberObjectIDs();
    if (NextObjectID == kNoObjectID) {
      // No tree to compact: no object of a scene can carry the ids handed out before.
      CConsole::print(2, "Object ids exhausted with no scene to renumber; counting from 1 again");
      NextObjectID = 1;
    }
  }
  return NextObjectID++;
}

// Sets the counter just past the largest id in the tree, then gives new ids to objects carrying
// kNoObjectID. With ids 0, 4 and 9 and one such object, that object gets 10 and 11 is returned.
uint32_t CObjectManager::ResetObjectIDCounter() {
  uint32_t largest = 0;
  // Tells a tree without usable ids, where counting starts at 0, from one whose largest id is 0,
  // where it starts at 1.
  bool any = false;
  for (CBaseObject* o = Scene; o; o = NextObjectDowntree(o, Scene)) {
    if (o->id == kNoObjectID) continue;
    if (!any || o->id > largest) largest = o->id;
    any = true;
  }
  NextObjectID = any ? largest + 1 : 0;
  // "No object" is never a live object's id: such an object is treated as a duplicate.
  for (CBaseObject* o = Scene; o; o = NextObjectDowntree(o, Scene)) {
    if (o->id != kNoObjectID) continue;
    CConsole::print(3, "Found object %s with duplicated ID", o->Name);
    o->SetID(TakeNextObjectID());
  }
  return NextObjectID;
}

// Compacts the ids until the largest is below the number of objects, moving the object with the
// largest id to a free lower one each time. With ids 0, 1, 7 and 9, the 9 becomes 2 and the 7
// becomes 3; the next id is then 4. Objects whose ids are already low keep them.
void CObjectManager::RenumberObjectIDs() {
  if (!Scene) return;
  std::vector<CBaseObject*> objects;  // tree order
  for (CBaseObject* o = Scene; o; o = NextObjectDowntree(o, Scene)) objects.push_back(o);
  const uint32_t n = uint32_t(objects.size());
  // Counted rather than just noted, because several objects may carry one id; it becomes free only
  // when the last of them gives it up.
  std::unordered_map<uint32_t, int> used;  // id -> objects carrying it
  for (CBaseObject* o : objects) used[o->id]++;
  auto largest = [&objects]() {
    CBaseObject* found = objects.front();
    for (CBaseObject* o : objects)
      if (o->id >= found->id) found = o;  // ties go to the last in tree order
    return found;
  };
  // Computed in 64 bits, since adding 1 to the largest 32-bit id would wrap to 0 and end the loop
  // at once.
  auto counter = [&largest]() -> uint64_t { return uint64_t(largest()->id) + 1; };

  if (counter() > n) {
    CConsole::print(3, "Renumbering objects' IDs: current MAX = %u, # of objs = %u",
                    uint32_t(counter()), n);
  }
  uint32_t search = 0;
  while (counter() > n) {
    CBaseObject* top = largest();
    const uint64_t limit = counter();
    uint32_t free = search;
    while (free < limit && used.count(free)) ++free;
    // While the limit exceeds the number of objects, some id below it must be free, so the second
    // search from 0 finds one if the first ran out.
    if (free >= limit) {
      // Ids freed below the point reached are found from the start again.
      for (free = 0; free < limit && used.count(free); ++free) {
      }
      if (free >= limit) break;
    }
    CConsole::print(3, "Changing %s ID from %u to %u", top->Name, top->id, free);
    if (--used[top->id] == 0) used.erase(top->id);
    used[free]++;
    top->SetID(free);
    // Everything between the old search point and this one is in use, so the next search can skip
    // it.
    search = free + 1;
  }
  NextObjectID = uint32_t(std::min<uint64_t>(counter(), kNoObjectID));
  CConsole::print(3, "Renumbering objects' IDs: current MAX = %u, # of objs = %u", NextObjectID, n);
}

// Returns the object even when there is no root to attach it to; a non-null answer does not prove
// that it joined the scene.
CBaseObject* CObjectManager::AddObjectToScene(CBaseObject* object, CBaseObject* parent) {
  if (!object) return nullptr;
  if (!parent) parent = Scene;
  if (!parent) {
    CConsole::print(1, "%s cannot join the scene: the object manager has no scene root",
                    object->Name);
    return object;
  }
  parent->AddChild(object);
  // Under a parent other than the root the object starts at the origin, so a position set before
  // the call is lost; under the root it is kept.
  if (parent != Scene) {
    object->Position.Set(0, 0, 0, 1);
    object->UpdateLocation();
  }
  // The settings hold a cursor that lays new objects out in rows: x runs 0, 60, 120, 180, 240,
  // 300, and the step to 360 returns it to 0 and lowers y by 30. Starting from x = 0, a row holds
  // six objects.
  if (CSceneMainFeel* settings = gSceneMainFeel) {
    object->Schematic_position_X = settings->Initial_X_position_on_Schematic_View;
    object->Schematic_position_Y = settings->Initial_Y_position_on_Schematic_View;
    settings->Initial_X_position_on_Schematic_View += 60.0f;
    if (settings->Initial_X_position_on_Schematic_View > 300.0f) {
      settings->Initial_X_position_on_Schematic_View = 0;
      settings->Initial_Y_position_on_Schematic_View -= 30.0f;
    }
  }
  return object;
}

int CObjectManager::AddLayer(const char* name) {
  const int index = Layers.Grow(1, false, true);
  if (index < 0) return -1;
  Layers[index].name = name ? name : "";
  return index;
}

// The layers above move down one place, and objects follow by index. Removing layer 2 sends its
// objects to layer 0, those on 3 to 2 and those on 4 to 3.
void CObjectManager::RemoveLayer(int index) {
  if (index < 0 || index >= Layers.count) {
    CConsole::print(2, "No layer %d to remove", index);
    return;
  }
  for (int i = index; i + 1 < Layers.count; ++i) Layers[i] = std::move(Layers[i + 1]);
  // Lowering the count alone would not destroy the last, moved-from entry, so its destructor is
  // called by hand.
  Layers.data[--Layers.count].~sLayer();
  for (CBaseObject* o = Scene; o; o = NextObjectDowntree(o, Scene)) {
    if (o->Layer == index) {
      o->Layer = 0;
    } else if (o->Layer > index) {
      o->Layer--;
    }
  }
}

// Callers pass valid indices; one outside the layers changes nothing rather than memory.
void CObjectManager::SetLayerHidden(int index, bool hidden) {
  if (index >= 0 && index < Layers.count) Layers[index].hidden = hidden ? 1 : 0;
}
void CObjectManager::SetLayerFrozen(int index, bool frozen) {
  if (index >= 0 && index < Layers.count) Layers[index].frozen = frozen ? 1 : 0;
}
bool CObjectManager::IsLayerHidden(int index) const {
  // With layers disabled nothing counts as hidden, but the flags stay stored and apply again once
  // layers are enabled.
  return LayersEnabled && index >= 0 && index < Layers.count && Layers[index].hidden;
}
bool CObjectManager::IsLayerFrozen(int index) const {
  return LayersEnabled && index >= 0 && index < Layers.count && Layers[index].frozen;
}
