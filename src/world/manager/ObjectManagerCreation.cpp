// Creation, duplication, deletion and change of objects while a game runs, the editor's creation
// from a template slot, the nearest-path lookup and the scene's pak files for writing.
//
// Start-up calls and script events of new objects may delete objects, the new ones included:
// the steps hold each object with its life stamp and pass over one that died.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/Console.h"
#include "core/Random.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "properties/EditFeel.h"
#include "properties/GameDebugFeel.h"
#include "properties/Item.h"
#include "properties/MainFeel.h"
#include "properties/SceneMainFeel.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/CharacterHooks.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/ObjectSearch.h"
#include "world/scene/Scene.h"
#include "world/templates/TemplateManager.h"
#include "world/manager/WorldDialogs.h"

namespace {

// Makes, copies, swaps and deletes objects in a running game, and finds objects near a given one.
// Creation and duplication refuse a one-instance template already in the tree, add the new object
// to the scene, hold its subtree with life stamps, start it and call PostInit. A character change
// is queued with its parameters and finished by a callback once the replacement exists. The
// editor's creation leaves out the start-up, and the pak openers share one way to a writable file.
void ReportCreationFailure(const char* what, const CBaseTemplate* t) {
  CConsole::print(1, "Error: Cannot %s object in game (probable reasons: duplicated unique "
                     "object or template not found).", what);
  if (t) CConsole::print(1, "Template %s", t->Name);
}

bool IsOneInstance(const CBaseTemplate* t) {
  return t->Unique == CBaseTemplate::UNIQUE_ONE_INSTANCE;
}

// The squared distance from the point to the nearest flag child of the path.
double NearestFlagDistance(const CPathObject* path, const Vector& point) {
  // Comes back unchanged for a path without flags. Only direct children are looked at, and the
  // result stays squared: it serves to compare, not as a length.
  double best = kFarAway;
  for (const CBaseObject* flag = path->objfirst; flag; flag = flag->next)
    if (flag->kind & OBJ_FLAG) best = std::min(best, SquaredDistance(flag->renderMatrix[3], point));
  return best;
}

}  // namespace

CBaseCharacterObject* CObjectManager::FindCharacterByClass(const char* classWord, int mode,
                                                           CBaseObject* from,
                                                           CTestBoxObject* box) {
  if (!gCharacterHooks.findCharacterByClass) return nullptr;
  return gCharacterHooks.findCharacterByClass(*this, classWord, mode, from, box);
}

// Paths measure to their nearest flag; items lying in the world are neither withheld nor carried.
CPathObject* CObjectManager::FindPathByClass(const char* classWord, int mode, CBaseObject* from) {
  if (!from) return nullptr;
  const Vector& p = from->renderMatrix[3];
  return SearchByClass(Paths, classWord, mode, [](CPathObject*) { return true; },
                       [&](CPathObject* o) { return NearestFlagDistance(o, p); });
}

CItemObject* CObjectManager::FindItemByClass(const char* classWord, int mode, CBaseObject* from) {
  if (!from) return nullptr;
  const Vector& p = from->renderMatrix[3];
  // Both low bits must be clear: 4 & 3 is 0 and passes, while 5 & 3 is 1 and is refused.
  return SearchByClass(Items, classWord, mode, [](CItemObject* o) { return (o->flags & 3) == 0; },
                       [&](CItemObject* o) { return SquaredDistance(o->renderMatrix[3], p); });
}

CFlagObject* CObjectManager::FindFlagByClass(const char* classWord, int mode, CBaseObject* from) {
  if (!from) return nullptr;
  const Vector& p = from->renderMatrix[3];
  return SearchByClass(Flags, classWord, mode, [](CFlagObject*) { return true; },
                       [&](CFlagObject* o) { return SquaredDistance(o->renderMatrix[3], p); });
}

CBaseObject* CObjectManager::CreateObject(const char* templateFileName, CBaseObject* parent,
                                          const CVector3& position) {
  const CGameTime time(CBaseObject::GetGameTicks());
  if (!gTemplateManager || !templateFileName) return nullptr;
  CBaseTemplate* t =
      gTemplateManager->GetTemplate(gTemplateManager->FindTemplateByFileName(templateFileName));
  if (!t) return nullptr;
  auto fail = [t]() -> CBaseObject* {
    ReportCreationFailure("create", t);
    if (gMissingTemplatesList) {
      std::fprintf(gMissingTemplatesList, "%s\n", t->Name);
      // Flushed at once, so that the name is not lost in the buffer if the game ends abnormally.
      std::fflush(gMissingTemplatesList);
    }
    return nullptr;
  };
  if (IsOneInstance(t) && IsTemplateUsedInTree(t)) return fail();
  CBaseObject* object = t->CreateObject();
  if (!object) return fail();
  AddObjectToScene(object, parent);
  object->UpdateProperties();
  object->CreateGroupMembers();
  // Held only after CreateGroupMembers, so that members added under the object are started too.
  // Entry 0 must be the object itself, since the return below asks for its life there.
  Dynarray<sHeldObject> objects = HoldSubtree(object);
  StartNewObjects(objects, nullptr, nullptr, time, false);
  for (const sHeldObject& o : objects)
    if (Registry.IsAlive(o.object, o.stamp)) o.object->PostInit(time.Value);
  // Taken off one at a time: an object's PostInit may take others off the list or delete them.
  while (CBaseObject* temporary = Temporary.first) {
    // Taken off before the call, so the loop moves on even if PostInit leaves the object alive;
    // the head is read afresh each round.
    RemoveObjectFromTemporaryList(temporary);
    temporary->PostInit(time.Value);
  }
  // Start-up may have deleted the new object, so callers must expect null even after a successful
  // creation.
  return Registry.IsAlive(objects[0].object, objects[0].stamp) ? object : nullptr;
}

// The item properties are copied before the start-up, which therefore sees the source's values.
// The copy is added with no parent given, wherever the source hangs. For a one-instance template,
// a source that is in the tree is itself the use that makes the call refuse.
CBaseObject* CObjectManager::DuplicateObject(CBaseObject* source, const CVector3& position) {
  const CGameTime time(CBaseObject::GetGameTicks());
  if (!source) return nullptr;
  CBaseTemplate* t = source->Template;
  if (!t) {
    ReportCreationFailure("duplicate", nullptr);
    return nullptr;
  }
  if (IsOneInstance(t) && IsTemplateUsedInTree(t)) {
    ReportCreationFailure("duplicate", t);
    return nullptr;
  }
  CBaseObject* copy = t->CreateObject();
  if (!copy) {
    ReportCreationFailure("duplicate", t);
    return nullptr;
  }
  AddObjectToScene(copy, nullptr);
  copy->UpdateProperties();
  copy->CreateGroupMembers();
  CopyItemProperties(copy, source);
  copy->UpdateLocation();
  Dynarray<sHeldObject> objects = HoldSubtree(copy);
  StartNewObjects(objects, nullptr, nullptr, time, false);
  for (const sHeldObject& o : objects)
    if (Registry.IsAlive(o.object, o.stamp)) o.object->PostInit(time.Value);
  return Registry.IsAlive(objects[0].object, objects[0].stamp) ? copy : nullptr;
}

// Null is ignored silently, while the scene root and objects on LeavingObjects are refused with a
// message. Others go to DeleteWithEvents with the stamp that marks this particular life of the
// object.
void CObjectManager::DeleteObject(CBaseObject* object) {
  if (!object) return;
  if (object == Scene || (object->kind & OBJ_SCENE)) {
    // The manager would keep pointing at the freed root.
    CConsole::print(1, "DeleteObject: the scene root %s cannot be deleted", object->Name);
    return;
  }
  if (LeavingObjects) {
    for (const CBaseObject* leaving : *LeavingObjects) {
      if (leaving != object) continue;
      CConsole::print(1, "DeleteObject: %s is leaving the scene and cannot be deleted now",
                      object->Name);
      return;
    }
  }
  DeleteWithEvents(object, Registry.GetStamp(object));
}

// Nothing is queued if the first player character already has the wanted template. The character
// goes into the parameters before the integer, and ProcessChangeRequest must read them in that
// order.
void CObjectManager::QueueChangeRequest(CListedCharacter* character, CBaseTemplate* t,
                                        int32_t value) {
  if (!character || !t) return;
  if (PlayerCharacters.first && PlayerCharacters.first->Template == t) return;
  sThreadMessage parameters;
  parameters.PutObject(character);
  parameters.PutInt(value);
  QueueCreateObject(t, ProcessChangeRequest, &parameters);
}

void CObjectManager::ProcessChangeRequest(CBaseObject* replacement, sThreadMessage& parameters) {
  CObjectManager* manager = gObjectManager;
  CBaseObject* read = nullptr;
  parameters.GetObject(read);
  const int32_t value = parameters.GetInt();
  if (!manager || !replacement) return;
  // The cast turns null into null, so a dead character and an object of another class end in the
  // same branch.
  auto* old = dynamic_cast<CListedCharacter*>(read);
  if (!old) {
    // The character died before its change ran: there is nothing to change, and the object
    // made for it would stand in the world as a stranger.
    CConsole::print(1, "Change request: the changing character no longer exists; %s deleted",
                    replacement->Name);
    manager->DeleteObject(replacement);
    return;
  }
  // The hook runs before the old character is deleted, so it can still read from it. The deletion
  // follows with or without a hook.
  if (gCharacterHooks.changeCharacter)
    gCharacterHooks.changeCharacter(*manager, old, replacement, value);
  manager->DeleteWithEvents(old, manager->Registry.GetStamp(old));
}

// Unlike CreateObject, this neither starts the object nor calls PostInit, and it fails without a
// message. In editor mode the old selection is dropped before creation and the new object is
// selected last, each under its own setting.
CBaseObject* CObjectManager::CreateObjectFromTemplateIndex(int slot, CBaseObject* parent,
                                                           bool editorMode) {
  if (editorMode && gEditFeel && gEditFeel->Unselect_before_adding_new_object && Scene)
    Scene->Select(10);
  CBaseTemplate* t = gTemplateManager ? gTemplateManager->GetTemplate(slot) : nullptr;
  if (!t) return nullptr;
  if (IsOneInstance(t) && IsTemplateUsedInTree(t)) return nullptr;
  CBaseObject* object = t->CreateObject();
  if (!object) return nullptr;
  AddObjectToScene(object, parent);
  object->Layer = CurrentLayer;
  object->CreateGroupMembers();
  if (editorMode && gEditFeel && gEditFeel->Select_created_object) object->Select(9);
  return object;
}

CBaseObject* CObjectManager::CreateObjectFromTemplateName(const char* internalName,
                                                          CBaseObject* parent, bool editorMode) {
  if (!gTemplateManager || !internalName) return nullptr;
  const int slot = gTemplateManager->FindTemplateByInternalName(internalName);
  return slot < 0 ? nullptr : CreateObjectFromTemplateIndex(slot, parent, editorMode);
}

CPathObject* CObjectManager::GetNearestPath(CBaseObject* object, const char* classWord) {
  if (!object || !classWord) return nullptr;
  const Vector& p = object->renderMatrix[3];
  // Distances are squared, so this start value of 2 to the 31st shuts out flags about 46341 units
  // away or more. With flags at squared distances 25 and 9 on one path and 16 on another, the
  // first path wins with 9. On a tie the earlier path stays.
  double best = 2147483648.0;
  CPathObject* nearest = nullptr;
  for (CPathObject* path = Paths.first; path; path = path->PathsNode.next) {
    if (!path->TestClass(classWord)) continue;
    for (CBaseObject* flag = path->objfirst; flag; flag = flag->next) {
      if (!(flag->kind & OBJ_FLAG)) continue;
      const double d = SquaredDistance(flag->renderMatrix[3], p);
      if (d < best) {
        best = d;
        nearest = path;
      }
    }
  }
  return nearest;
}

std::FILE* CObjectManager::OpenScenePakForWriting(const char* path) {
  // Without a scene there is no pak folder: the path would name a file at the data root.
  if (GetCurrentSceneFolder()[0] == '\0') {
    CConsole::print(1, "Cannot open pak file %s", path);
    return nullptr;
  }
  // Opening a file does not create missing folders, so they are made first. Mode "wb" empties a
  // file that already exists, and the caller has to close the handle.
  MakePathFolders(path);
  std::FILE* file = OpenDataFile(path, "wb");
  if (!file) CConsole::print(1, "Cannot open pak file %s", path);
  return file;
}

// The path is kept in a local string so that its characters stay valid during the call; the two
// openers below do the same. Null comes back if there is no scene folder or the file cannot be
// opened.
std::FILE* CObjectManager::OpenSceneTgaPakForWriting() {
  const std::string path = GetSceneTgaPakPath();
  return OpenScenePakForWriting(path.c_str());
}
std::FILE* CObjectManager::OpenSceneTexturePakForWriting() {
  const std::string path = GetSceneTexturePakPath();
  return OpenScenePakForWriting(path.c_str());
}
std::FILE* CObjectManager::OpenSceneColorsPakForWriting() {
  const std::string path = GetSceneColorsPakPath();
  return OpenScenePakForWriting(path.c_str());
}
