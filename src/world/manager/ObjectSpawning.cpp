/*
 * Spawns an object from a template given by name, by slot or directly, each form resolving its
 * argument and handing on to the next. A lookup that fails gives null all the way up, and only the
 * last form creates the object and passes it to AddObjectToScene.
 */
#include "world/templates/BaseTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/templates/TemplateManager.h"

CBaseObject* CObjectManager::SpawnObjectByTemplateIndex(int slot, CBaseObject* parent) {
  return SpawnObjectByTemplate(gTemplateManager ? gTemplateManager->GetTemplate(slot) : nullptr,
                               parent);
}

CBaseObject* CObjectManager::SpawnObjectByTemplateName(const char* internalName,
                                                       CBaseObject* parent) {
  const int slot =
      gTemplateManager ? gTemplateManager->FindTemplateByInternalName(internalName) : -1;
  return slot < 0 ? nullptr : SpawnObjectByTemplateIndex(slot, parent);
}

// The single-instance test comes before CreateObject, so a refused spawn leaves no object to clean
// up.
CBaseObject* CObjectManager::SpawnObjectByTemplate(CBaseTemplate* t, CBaseObject* parent) {
  if (!t) return nullptr;
  // Only objects in the tree count: one taken out of it no longer holds the single place.
  if (t->Unique == CBaseTemplate::UNIQUE_ONE_INSTANCE && IsTemplateUsedInTree(t)) return nullptr;
  CBaseObject* object = t->CreateObject();
  if (!object) return nullptr;
  return AddObjectToScene(object, parent);
}
