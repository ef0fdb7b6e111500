// The world's answers to the script host: the current object manager's objects, their names,
// script classes and lives. BaseObject.cpp installs it when the program starts, so the answers
// are there wherever game objects are.
#pragma once

#include "script/ScriptWorld.h"

class CWorldForScripts : public IScriptWorld {
 public:
  const char* GetScriptClassName(const CBaseObject* object) override;
  std::string_view GetObjectName(const CBaseObject* object) override;
  bool IsAlive(const CBaseObject* object, uint64_t stamp) override;
  uint64_t GetStamp(const void* object) override;
  bool IsObjectPointerValid(const void* pointer) override;
  CBaseObject* FindObjectByName(const char* name) override;
  void* GetManager() override;
  void ListTransferred(Dynarray<CBaseObject*>& list) override;
  void ListSceneObjects(Dynarray<CBaseObject*>& list) override;

  // The one instance, never destroyed: script values may be collected while statics go away.
  static CWorldForScripts& Instance();
};
