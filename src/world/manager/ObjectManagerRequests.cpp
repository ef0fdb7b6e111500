// The object manager's deferred requests: creations, duplications and deletions that code inside
// the frame files, worked off once a frame where nothing walks the tree or the lists.
//
// Start-up calls and script events of a new object may delete objects, the new one included: the
// steps hold each object with its life stamp and pass over one that died.
#include "core/Console.h"
#include "properties/Item.h"
#include "script/LuaSystem.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/scene/SceneIterator.h"
#include "world/templates/TemplateManager.h"

namespace {

// Entries are reused, so a request filed without parameters has to clear what an earlier request
// left in the slot.
void CopyParameters(sObjectRequest& entry, const sThreadMessage* parameters) {
  if (parameters) {
    entry.parameters = *parameters;
    // The callback gets this copy and reads it from the beginning, however far the caller's own
    // message had been read.
    entry.parameters.ReadPosition = 0;
  } else {
    entry.parameters.Reset();
  }
}

}  // namespace

// A pending delete of this very object, not of a dead one whose address it took over.
bool CObjectManager::IsDeleteOf(const sObjectRequest& entry, const CBaseObject* object) const {
  return entry.kind == sObjectRequest::DELETE && entry.subject == object &&
         entry.subjectStamp == Registry.GetStamp(object);
}

// The pool has a fixed size. The lowest free index comes back, or -1 when every entry is taken;
// the queueing methods then return without filing anything.
int CObjectManager::TakeFreeRequest() {
  for (int i = 0; i < kRequestCount; ++i)
    if (Requests[i].kind == sObjectRequest::FREE) return i;
  return -1;
}

void CObjectManager::QueueCreateObject(CBaseTemplate* t, ObjectRequestCallback callback,
                                       const sThreadMessage* parameters) {
  if (!t) return;
  const int index = TakeFreeRequest();
  if (index < 0) return;
  sObjectRequest& entry = Requests[index];
  entry.kind = sObjectRequest::CREATE;
  // The slot index is kept instead of the pointer: CreateRequested looks the template up again
  // when the request runs, and a failed lookup ends the request with an error line.
  entry.templateSlot = t->SlotIndex;
  entry.subject = nullptr;
  entry.callback = callback;
  CopyParameters(entry, parameters);
  // BusyWord goes up once for each filed request and down in FinishRequest; at zero
  // ProcessRequests returns at once.
  BusyWord++;
}

// A pending delete of the same object refuses the copy, but a delete filed after the duplicate is
// accepted. The slots then decide: with the duplicate in the lower slot the copy is made first,
// otherwise its source is already dead and the request fails.
void CObjectManager::QueueDuplicateObject(CBaseObject* object, ObjectRequestCallback callback,
                                          const sThreadMessage* parameters) {
  if (!object) return;
  for (const sObjectRequest& entry : Requests) {
    if (IsDeleteOf(entry, object)) {
      CConsole::print(1, "Serious problem: attempt do duplicate object '%s' that is requested "
                         "for delete.", object->Name);
      return;
    }
  }
  const int index = TakeFreeRequest();
  if (index < 0) return;
  sObjectRequest& entry = Requests[index];
  entry.kind = sObjectRequest::DUPLICATE;
  entry.subject = object;
  entry.subjectStamp = Registry.GetStamp(object);
  entry.callback = callback;
  CopyParameters(entry, parameters);
  BusyWord++;
}

// A second delete of the same living object is dropped, so it takes one slot only. The object
// stays in the tree until ProcessRequests runs.
void CObjectManager::QueueDeleteObject(CBaseObject* object) {
  if (!object) return;
  CConsole::print("Deleting In Game: %s", object->Name);
  for (const sObjectRequest& entry : Requests) {
    if (IsDeleteOf(entry, object)) {
      CConsole::print(2, "Attempt do delete object '%s' for the 2nd time.", object->Name);
      return;
    }
  }
  const int index = TakeFreeRequest();
  if (index < 0) return;
  sObjectRequest& entry = Requests[index];
  entry.kind = sObjectRequest::DELETE;
  entry.subject = object;
  entry.subjectStamp = Registry.GetStamp(object);
  entry.callback = nullptr;
  BusyWord++;
}

// Call it once for each filed entry, as every call lowers BusyWord. The parameters may stay: the
// next create or duplicate request in this slot overwrites them.
void CObjectManager::FinishRequest(sObjectRequest& entry) {
  entry.kind = sObjectRequest::FREE;
  entry.subject = entry.result = nullptr;
  entry.subjectStamp = entry.resultStamp = 0;
  entry.callback = nullptr;
  BusyWord--;
}

bool CObjectManager::IsTemplateUsedInTree(const CBaseTemplate* t) const {
  CSceneIterator walk(const_cast<CObjectManager*>(this), GS_ALLNODES);
  while (CBaseObject* o = walk.Next())
    if (o->Template == t) return true;
  return false;
}

// Pairs each object of the subtree with its stamp before any start-up call runs. The callers rely
// on the object itself coming first, as objects[0].
Dynarray<sHeldObject> CObjectManager::HoldSubtree(CBaseObject* object) {
  Dynarray<CBaseObject*> tree;
  object->ListMeAndChildren(tree, false);
  Dynarray<sHeldObject> held;
  for (CBaseObject* o : tree) held.Add(sHeldObject{o, Registry.GetStamp(o)}, true);
  return held;
}

// Brings new objects to life in fixed steps: status -3, statuses -2 to 1, the callback, the script
// events, then status 2. Status -3 goes to any living object, the later statuses and the events
// only to those on the update list. That is tested before each call, since the call before may
// have deleted the object or taken it off.
void CObjectManager::StartNewObjects(Dynarray<sHeldObject>& objects,
                                     ObjectRequestCallback callback, sThreadMessage* parameters,
                                     const CGameTime& time, bool gated) {
  auto alive = [this](const sHeldObject& o) { return Registry.IsAlive(o.object, o.stamp); };
  auto updated = [&](const sHeldObject& o) { return alive(o) && IsOnUpdateList(o.object); };
  for (const sHeldObject& o : objects)
    if (alive(o)) o.object->OnStatus(time.Value, -3, 0);
  // A gated start ends here when the first object is not on the update list, so neither the
  // callback nor the events run for it.
  if (gated && !updated(objects[0])) return;
  // The status is the outer loop, so all objects finish one stage before any enters the next: A
  // and B get -2, -2, then -1, -1.
  for (int status = -2; status <= 1; ++status) {
    for (const sHeldObject& o : objects)
      if (updated(o)) o.object->OnStatus(time.Value, status, 0);
  }
  // The callback needs a living first object, not one on the update list. It comes before OnInit,
  // so the scripts see what it has set up.
  if (callback && parameters && alive(objects[0])) callback(objects[0].object, *parameters);
  static const char* const kInitEvents[] = {"OnInit", "OnInitLevel", "OnLevelReloaded"};
  // Here the object is the outer loop: one object gets all three events before the next gets its
  // first.
  for (const sHeldObject& o : objects) {
    for (const char* event : kInitEvents) {
      if (!updated(o)) break;
      CObjectManager::StartStatRow(STAT_ROW_LUA1);
      if (ScriptHost) ScriptHost->CallMethod(o.object, event);
      CObjectManager::StopStatRow(STAT_ROW_LUA1);
    }
  }
  for (const sHeldObject& o : objects)
    if (updated(o)) o.object->OnStatus(time.Value, 2, 0);
}

bool CObjectManager::CreateRequested(sObjectRequest& entry, const CGameTime& time) {
  CBaseTemplate* t = gTemplateManager ? gTemplateManager->GetTemplate(entry.templateSlot) : nullptr;
  if (!t) return false;
  // This test must come before AddObjectToScene, or the walk would find the new object itself.
  if (t->Unique == CBaseTemplate::UNIQUE_ONE_INSTANCE && IsTemplateUsedInTree(t)) return false;
  CBaseObject* object = t->CreateObject();
  if (!object) return false;
  AddObjectToScene(object, nullptr);
  object->UpdateProperties();
  object->CreateGroupMembers();
  // Taken after CreateGroupMembers, so members attached below the object get the start-up calls
  // too.
  Dynarray<sHeldObject> objects = HoldSubtree(object);
  StartNewObjects(objects, entry.callback, &entry.parameters, time, false);
  entry.result = object;
  // The stamp held from before the start-up calls, not a fresh one: the object may have died in
  // them, and PostInitCreated must be able to tell.
  entry.resultStamp = objects[0].stamp;
  entry.kind = sObjectRequest::CREATED;
  return true;
}

bool CObjectManager::DuplicateRequested(sObjectRequest& entry, const CGameTime& time) {
  CBaseObject* source = entry.subject;
  // Deleted at once after the request was filed: there is nothing to copy.
  if (!Registry.IsAlive(source, entry.subjectStamp)) return false;
  CBaseTemplate* t = source->Template && gTemplateManager
                         ? gTemplateManager->GetTemplate(source->Template->SlotIndex)
                         : nullptr;
  if (!t) return false;
  // A source that stands in the tree counts as the one instance, so duplicating it is refused.
  if (t->Unique == CBaseTemplate::UNIQUE_ONE_INSTANCE && IsTemplateUsedInTree(t)) return false;
  CBaseObject* copy = t->CreateObject();
  if (!copy) return false;
  AddObjectToScene(copy, nullptr);
  copy->CreateGroupMembers();
  CopyItemProperties(copy, source);
  // Both updates follow the property copy, so that they work on the source's values.
  copy->UpdateLocation();
  copy->UpdateProperties();
  Dynarray<sHeldObject> objects;
  // Only the copy is held, not its subtree, and the start is gated, unlike in CreateRequested.
  objects.Add(sHeldObject{copy, Registry.GetStamp(copy)});
  StartNewObjects(objects, entry.callback, &entry.parameters, time, true);
  entry.result = copy;
  entry.resultStamp = objects[0].stamp;
  entry.kind = sObjectRequest::CREATED;
  return true;
}

void CObjectManager::DeleteRequested(sObjectRequest& entry) {
  DeleteWithEvents(entry.subject, entry.subjectStamp);
}

// The children get their delete events first, then the object; after that the children are removed
// and the object is freed. An object that no longer matches its stamp is passed over.
void CObjectManager::DeleteWithEvents(CBaseObject* object, uint64_t stamp) {
  // The delete events run scripts, which may delete the object or its children themselves.
  for (CBaseObject* child = Registry.IsAlive(object, stamp) ? object->objfirst : nullptr; child;) {
    // Both stamps are read before OnDelete, because afterwards the child or its sibling may be
    // freed memory.
    const uint64_t childStamp = Registry.GetStamp(child);
    CBaseObject* following = child->next;
    const uint64_t followingStamp = following ? Registry.GetStamp(following) : 0;
    child->OnDelete();
    if (!Registry.IsAlive(object, stamp)) break;
    // A child that stayed in place gives its current next link, which takes in changes the event
    // made to the list. Otherwise the remembered sibling is used: with children A, B and C, if A's
    // event deletes A, the walk goes on at B; if it deletes B as well, the walk ends.
    if (Registry.IsAlive(child, childStamp) && child->belongsTo == object) {
      child = child->next;
    } else {
      child = following && Registry.IsAlive(following, followingStamp) &&
                      following->belongsTo == object
                  ? following
                  : nullptr;
    }
  }
  if (Registry.IsAlive(object, stamp)) object->OnDelete();
  if (Registry.IsAlive(object, stamp)) {
    object->DeleteChildrenAndDetach();
    delete object;
  }
}

void CObjectManager::PostInitCreated(sObjectRequest& entry, const CGameTime& time) {
  CBaseObject* result = entry.result;
  if (!Registry.IsAlive(result, entry.resultStamp)) return;
  result->PostInit(time.Value);
  if (!Registry.IsAlive(result, entry.resultStamp) || !result->groupMembersCreated) return;
  Dynarray<CBaseObject*> tree;
  // Listed after the object's own PostInit, so the list shows the subtree as that call left it.
  result->ListMeAndChildren(tree, false);
  for (CBaseObject* o : tree) {
    if (o != result && o->groupMember) o->PostInit(time.Value);
  }
}

void CObjectManager::ProcessRequests(const CGameTime& time) {
  if (BusyWord == 0) return;
  // Requests run in slot order, not in the order of filing. One filed by a script while slot 2 is
  // worked on runs in this same pass if it lands in slot 3, but waits for the next call if it
  // lands in slot 0.
  for (sObjectRequest& entry : Requests) {
    switch (entry.kind) {
      case sObjectRequest::CREATE:
        if (!CreateRequested(entry, time)) {
          CTemplatePlug* slot =
              gTemplateManager ? gTemplateManager->GetSlot(entry.templateSlot) : nullptr;
          CConsole::print(1, "Error: Cannot create object in game (probable reasons: duplicated "
                             "unique object or template not found).");
          CConsole::print(1, "Template %s", slot ? slot->Name : "(none)");
          FinishRequest(entry);
        }
        break;
      case sObjectRequest::DUPLICATE: {
        // Read before the attempt, so the error line can tell a deleted source from one without a
        // template.
        const bool alive = Registry.IsAlive(entry.subject, entry.subjectStamp);
        const CBaseTemplate* t = alive ? entry.subject->Template : nullptr;
        if (!DuplicateRequested(entry, time)) {
          CConsole::print(1, "Error: Cannot duplicate object in game (probable reasons: "
                             "duplicated unique object or template not found).");
          CConsole::print(1, "Template %s", t ? t->Name : alive ? "(none)" : "(object deleted)");
          FinishRequest(entry);
        }
        break;
      }
      case sObjectRequest::DELETE:
        DeleteRequested(entry);
        // Freed only after the delete, so a request filed by the delete events cannot take over
        // this entry while it is in use.
        FinishRequest(entry);
        break;
      default: break;
    }
  }
  // PostInit waits until the whole pass is done, so a new object finds the others created in the
  // same pass already started.
  for (sObjectRequest& entry : Requests) {
    if (entry.kind != sObjectRequest::CREATED) continue;
    PostInitCreated(entry, time);
    FinishRequest(entry);
  }
  // Taken off one at a time: an object's PostInit may take others off the list or delete them.
  while (CBaseObject* temporary = Temporary.first) {
    // Unlinked before the call, because the loop takes the first entry each time and would
    // otherwise meet the same object again.
    RemoveObjectFromTemporaryList(temporary);
    temporary->PostInit(time.Value);
  }
}
