#include "world/objects/SoundKeyEvents.h"

#include <string>

#include "core/Stopwatch.h"
#include "mesh/animation/EventNames.h"
#include "script/LuaSystem.h"
#include "sound/SoundKeyBlock.h"
#include "world/objects/BaseObject.h"
#include "world/objects/EValue.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/TimedEventManager.h"

namespace {

// Fires keys on one object, as long as the object lives: a handler may delete it.
class CObjectKeyFiring final : public CSoundKeyFiring {
 public:
  explicit CObjectKeyFiring(CBaseObject* target)
      : object(target), manager(gObjectManager),
        stamp(manager ? manager->Registry.GetStamp(target) : 0) {}

  bool FireKey(const CSoundKey& key) override {
    // The event's handler may change the keys: the script is taken before it runs.
    const std::string script = key.script;
    if (key.event != gEventNone) {
      const sEValue self = sEValue::FromObject(object, nullptr);
      NotifyObject(eventtype{key.event, 0}, object, self, self);
      if (!Alive()) return false;
    }
    if (!script.empty()) {
      CStopwatch* watch = gLua.GetStopwatch();
      if (watch) watch->Start();
      gLua.CallMethod(object, script.c_str());
      if (watch) watch->Stop();
      if (!Alive()) return false;
    }
    return true;
  }

 private:
  bool Alive() const { return !stamp || manager->Registry.IsAlive(object, stamp); }

  CBaseObject* object;
  CObjectManager* manager;
  uint64_t stamp;
};

}  // namespace

bool FireKeys(const CSoundKeyBlockList& keys, CBaseObject* object, int64_t from, int64_t to) {
  if (!object) return true;
  CObjectKeyFiring firing(object);
  return keys.FireKeys(firing, from, to);
}
