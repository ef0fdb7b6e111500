/*
 * Answers the script host's questions by passing them to the current object manager. While there
 * is no manager, checks answer false, lookups answer null or 0, and the transfer list adds
 * nothing. The class name and object name are read straight from the object, so the caller must
 * pass a live one.
 */
#include "world/manager/WorldForScripts.h"

#include <cstring>

#include "world/objects/BaseObject.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/SceneIterator.h"

const char* CWorldForScripts::GetScriptClassName(const CBaseObject* object) {
  return object->GetScriptClassName();
}

std::string_view CWorldForScripts::GetObjectName(const CBaseObject* object) {
  // The length is bounded by the array, so a name that fills it without a terminator is still read
  // correctly. The view points into the object and lasts no longer than it does.
  return std::string_view(object->Name, strnlen(object->Name, sizeof object->Name));
}

bool CWorldForScripts::IsAlive(const CBaseObject* object, uint64_t stamp) {
  return gObjectManager && gObjectManager->Registry.IsAlive(object, stamp);
}

uint64_t CWorldForScripts::GetStamp(const void* object) {
  return gObjectManager ? gObjectManager->Registry.GetStamp(static_cast<const CBaseObject*>(object))
                        : 0;
}

bool CWorldForScripts::IsObjectPointerValid(const void* pointer) {
  return gObjectManager && gObjectManager->IsObjectPointerValid(pointer);
}

CBaseObject* CWorldForScripts::FindObjectByName(const char* name) {
  return gObjectManager ? gObjectManager->FindObjectByName(name) : nullptr;
}

void* CWorldForScripts::GetManager() { return gObjectManager; }

void CWorldForScripts::ListTransferred(Dynarray<CBaseObject*>& list) {
  if (!gObjectManager || !gObjectManager->TransferList) return;
  // Entries in the transfer list may be null and are skipped.
  for (CBaseObject* o : *gObjectManager->TransferList)
    if (o) o->ListMeAndChildren(list, true);
}

void CWorldForScripts::ListSceneObjects(Dynarray<CBaseObject*>& list) {
  CSceneIterator walk(gObjectManager, GS_ALLNODES);
  while (CBaseObject* object = walk.Next()) list.Add(object, true);
}

CWorldForScripts& CWorldForScripts::Instance() {
  static CWorldForScripts* world = new CWorldForScripts;
  return *world;
}
