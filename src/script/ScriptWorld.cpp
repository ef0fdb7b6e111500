/*
 * Holds the world the script host queries and a fallback that answers "no objects". Install swaps
 * the pointer Get() hands out, and a null argument brings the fallback back, so that pointer is
 * never null.
 */
#include "script/ScriptWorld.h"

namespace {

// The answers of a world without an object manager.
class CNoScriptWorld : public IScriptWorld {
 public:
  const char* GetScriptClassName(const CBaseObject*) override { return nullptr; }
  std::string_view GetObjectName(const CBaseObject*) override { return {}; }
  bool IsAlive(const CBaseObject*, uint64_t) override { return false; }
  uint64_t GetStamp(const void*) override { return 0; }
  bool IsObjectPointerValid(const void*) override { return false; }
  CBaseObject* FindObjectByName(const char*) override { return nullptr; }
  void* GetManager() override { return nullptr; }
  void ListTransferred(Dynarray<CBaseObject*>&) override {}
  void ListSceneObjects(Dynarray<CBaseObject*>&) override {}
};

CNoScriptWorld gNoScriptWorld;

}  // namespace

// Set at compile time, so Get() already works while static objects in other files are being
// constructed.
IScriptWorld* IScriptWorld::Installed = &gNoScriptWorld;

void IScriptWorld::Install(IScriptWorld* world) { Installed = world ? world : &gNoScriptWorld; }
