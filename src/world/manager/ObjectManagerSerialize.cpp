// The object manager in a saved game: the scene's identity, the selections and the aim, the ends
// of the three lists whose order matters, the scene's templates and every object of the tree in
// a chunk of its own (the root first). References are object ids until the load's fix-ups run.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/ProgressScheme.h"
#include "navigation/FreeSpaceMap.h"
#include "platform/Platform.h"
#include "terrain/Terrain.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/scene/SceneIterator.h"
#include "world/templates/TemplateManager.h"

namespace {

// The smallest element of a counted chunk: an item's or a chunk's 8-byte header.
constexpr long kSmallestElement = 8;

class CPartClock {
 public:
  CPartClock() : Start(ReadPerformanceCounter()) {}
  void Report(const char* part) {
    const int64_t now = ReadPerformanceCounter();
    CConsole::print(0, "%s = %.3f sec.", part, double(now - Start) / 1e9);
    Start = now;
  }

 private:
  int64_t Start;
};

// A counted chunk's count, no larger than its remaining bytes can hold.
uint32_t BoundedCount(CChunkFile& file, uint32_t count, const char* tag) {
  if (count > uint64_t(file.BytesLeft() / kSmallestElement)) {
    CConsole::print(1, "Objects: a count of %u does not fit the saved \"%s\"; cut short", count, tag);
    return uint32_t(file.BytesLeft() / kSmallestElement);
  }
  return count;
}

// The ordered lists come back from the file's links, which a damaged file may get wrong; a wrong
// link outlives the object it names. A list whose links do not walk its members exactly once
// from first to last is rebuilt from the membership bytes in tree order.
template <class List>
void RepairLoadedList(List& list, sListNode<CBaseObject> CBaseObject::*node,
                      const Dynarray<void*>& loaded, const char* name) {
  std::unordered_set<const CBaseObject*> members;
  for (void* l : loaded) {
    auto* o = static_cast<CBaseObject*>(l);
    if ((o->*node).member) members.insert(o);
  }
  bool sound = true;
  size_t seen = 0;
  CBaseObject* previous = nullptr;
  for (CBaseObject* o = list.first; o; o = (o->*node).next) {
    if (!members.count(o) || (o->*node).prev != previous || ++seen > members.size()) {
      sound = false;
      break;
    }
    previous = o;
  }
  if (sound && previous == list.last && seen == members.size()) return;
  CConsole::print(2, "Objects: the saved %s list is damaged; it is rebuilt in tree order", name);
  list.first = list.last = nullptr;
  for (void* l : loaded) {
    auto* o = static_cast<CBaseObject*>(l);
    sListNode<CBaseObject>& n = o->*node;
    const bool member = n.member != 0;
    n = sListNode<CBaseObject>();
    if (member) list.Add(o);
  }
}

}  // namespace

void CObjectManager::Serialize(CChunkFile& file) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  CPartClock clock;
  uint32_t count = (!reading && Scene) ? uint32_t(Scene->CountAllDowntree()) : 0;

  char sceneID[28] = "";
  std::strncpy(sceneID, SceneID.c_str(), sizeof sceneID - 1);
  file.ItemString("IdSt", sceneID);
  if (reading && file.ItemFound()) SceneID = sceneID;
  file.ItemObjectRef("SelO", &SelectedObject);
  file.ItemObjectRef("SelI", &SelectedItem);
  file.ItemI64("TrgT", &AimStart.Value);
  file.ItemI64("TrgL", &LastAimUpdate);
  file.ItemObjectRef("TrgC", &AimObject);
  file.ItemFloat("TrgF", &AimProgress);
  file.ItemObjectRef("^Up4", &Update.first).ItemObjectRef("^Up5", &Update.last);
  file.ItemObjectRef("^Sp4", &Noticeable.first).ItemObjectRef("^Sp5", &Noticeable.last);
  file.ItemObjectRef("^An4", &Animated.first).ItemObjectRef("^An5", &Animated.last);
  clock.Report(reading ? "LOAD om local " : "SAVE om local ");

  uint32_t templates = uint32_t(SceneTemplates.count);
  file.BeginCountedChunk("loT2", &templates);
  if (!reading) {
    for (CBaseTemplate* t : SceneTemplates) {
      char* name = const_cast<char*>(t ? t->Name : "");
      file.ItemString("elem", name, int(std::strlen(name) + 1));
    }
  } else if (!file.IsMissing()) {
    templates = BoundedCount(file, templates, "loT2");
    SceneTemplates.Clear();
    for (uint32_t i = 0; i < templates; ++i) {
      char name[CChunkFile::kTemplateNameSize] = "";
      file.ItemString("elem", name);
      CBaseTemplate* t = nullptr;
      if (name[0] && gTemplateManager)
        t = gTemplateManager->GetTemplate(gTemplateManager->FindTemplateByInternalName(name));
      SceneTemplates.Add(t);
    }
  }
  file.EndChunk("loT2");
  clock.Report(reading ? "LOAD om tpls " : "SAVE om tpls ");

  if (reading) {
    // The objects made below join these lists again as they settle.
    Usable.first = Usable.last = nullptr;
    Targetable.first = Targetable.last = nullptr;
    Visible.first = Visible.last = nullptr;
    Fliers.first = Fliers.last = nullptr;
    Characters.first = Characters.last = nullptr;
    TestBoxes.first = TestBoxes.last = nullptr;
    MoveableTestBoxes.first = MoveableTestBoxes.last = nullptr;
    Lights.first = Lights.last = nullptr;
    Flags.first = Flags.last = nullptr;
    Items.first = Items.last = nullptr;
    Paths.first = Paths.last = nullptr;
    DCMeshes.first = DCMeshes.last = nullptr;
    Platforms.first = Platforms.last = nullptr;
    Faded.first = Faded.last = nullptr;
  }
  // The terrain saves the path of its data file with its texture list, and loads from them.
  file.BeginChunk("TMap");
  if (Terrain && (!reading || !file.IsMissing())) Terrain->SerializeFile(file, reading ? 1 : 0);
  file.EndChunk("TMap");
  clock.Report(reading ? "LOAD om terrain " : "SAVE om terrain ");
  // The free-space map saves only the path of its file, and loads the map from it.
  file.BeginChunk("FMap");
  if (FreeSpaceMap && (!reading || !file.IsMissing())) FreeSpaceMap->SerializeFile(file);
  file.EndChunk("FMap");
  clock.Report(reading ? "LOAD om fsmap " : "SAVE om fsmap ");

  file.BeginCountedChunk("Objs", &count);
  if (reading && file.IsMissing()) {
    file.EndChunk("Objs");
    return;
  }
  if (reading) count = BoundedCount(file, count, "Objs");
  if (Scene && (!reading || count > 0)) {
    file.BeginChunk("elem");
    if (!reading || !file.IsMissing()) Scene->Serialize(file);
    file.EndChunk("elem");
    if (reading) file.LoadedObjects.Add(Scene, true);
  }
  clock.Report(reading ? "LOAD om scene " : "SAVE om scene ");

  gProgress.StartBlock(PB_OBJECTS, int32_t(std::min<uint32_t>(count, INT32_MAX)));
  if (!reading) {
    CSceneIterator walk(this, GS_ALLNODES);
    while (CBaseObject* object = walk.Next()) {
      gProgress.NextElement();
      if (object->GetType() & OBJ_SCENE) continue;
      file.BeginChunk("elem");
      CBaseTemplate* t = object->Template;
      char* name = const_cast<char*>(t ? t->Name : "");
      file.ItemString("tpl:", name, int(std::strlen(name) + 1));
      object->Serialize(file);
      file.EndChunk("elem");
    }
  } else {
    for (uint32_t i = 1; i < count; ++i) {
      gProgress.NextElement();
      file.BeginChunk("elem");
      if (!file.IsMissing()) LoadObject(file);
      file.EndChunk("elem");
    }
  }
  file.EndChunk("Objs");
  clock.Report(reading ? "LOAD om objects " : "SAVE om objects ");
}

void CObjectManager::LoadObject(CChunkFile& file) {
  char name[CChunkFile::kTemplateNameSize] = "";
  file.ItemString("tpl:", name);
  if (!name[0] || !gTemplateManager || !Scene) return;
  CBaseTemplate* t =
      gTemplateManager->GetTemplate(gTemplateManager->FindTemplateByInternalName(name));
  // A "Unique (1 instance)" template is not refused here: the save holds what the game held (a
  // group member and a placed object may share one), and a refused object would be lost.
  if (!t) return;
  CBaseObject* object = t->CreateObject();
  if (!object) return;
  // Last child of the root for now: the object's own links put it where it was.
  AddObjectToScene(object, Scene);
  file.LoadedObjects.Add(object, true);
  object->Serialize(file);
}

void CObjectManager::RelinkLoadedTree(const Dynarray<void*>& loaded) {
  // The saved order is the tree's (a parent before its children, children in order), so each
  // object appended to its saved parent rebuilds the lists; an object whose parent was not
  // loaded goes under the root, and a sibling that was skipped leaves no gap.
  auto isLoaded = [&loaded](const CBaseObject* o) {
    for (void* l : loaded)
      if (l == o) return true;
    return false;
  };
  for (void* l : loaded) {
    auto* o = static_cast<CBaseObject*>(l);
    o->objfirst = o->objlast = o->next = o->prev = nullptr;
  }
  for (void* l : loaded) {
    auto* o = static_cast<CBaseObject*>(l);
    if (o == Scene) continue;
    CBaseObject* parent = o->belongsTo && o->belongsTo != o && isLoaded(o->belongsTo) ? o->belongsTo : Scene;
    if (!parent) continue;
    o->belongsTo = parent;
    o->prev = parent->objlast;
    if (parent->objlast) {
      parent->objlast->next = o;
    } else {
      parent->objfirst = o;
    }
    parent->objlast = o;
  }
  RepairLoadedList(Update, &CBaseObject::UpdateNode, loaded, "Update");
  RepairLoadedList(Noticeable, &CBaseObject::NoticeableNode, loaded, "Noticeable");
  RepairLoadedList(Animated, &CBaseObject::AnimatedNode, loaded, "Animated");
}
