/*
 * Switches the spawning flag first, so a script handler already finds the new state, then raises
 * the event if both manager and script host exist.
 */
#include "world/ParticleSystemObject.h"

#include "script/LuaSystem.h"
#include "world/ObjectManager.h"

namespace {

void RaiseSpawningEvent(CBaseObject* object, const char* event) {
  CObjectManager* manager = gObjectManager;
  if (manager && manager->ScriptHost) manager->ScriptHost->CallMethod(object, event);
}

}  // namespace

void CParticleSystemObject::StartSpawning() {
  isSpawning = 1;
  RaiseSpawningEvent(this, "OnStart");
}

void CParticleSystemObject::StopSpawning() {
  isSpawning = 0;
  RaiseSpawningEvent(this, "OnStop");
}
