// What the script host needs of the game's objects. The host sits below the world (its objects
// are script elements), so it knows them only as pointers and asks the world through this
// interface, which the world installs from its objects' own file, so that every program with game
// objects has it. Every answer is that of the current object manager and reads as "no objects"
// while there is none.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/Dynarray.h"

class CBaseObject;

class IScriptWorld {
 public:
  // The class a game object is pushed under: its own script class, its template's, or its kind's.
  virtual const char* GetScriptClassName(const CBaseObject* object) = 0;
  // The object's name, which re-links it to a saved script state.
  virtual std::string_view GetObjectName(const CBaseObject* object) = 0;
  // Whether the object (the owner of a view) still lives with the life stamp it was pushed with.
  virtual bool IsAlive(const CBaseObject* object, uint64_t stamp) = 0;
  // The life stamp of a live game object; 0 for anything else.
  virtual uint64_t GetStamp(const void* object) = 0;
  // Whether the pointer is one of the current manager's objects.
  virtual bool IsObjectPointerValid(const void* pointer) = 0;
  virtual CBaseObject* FindObjectByName(const char* name) = 0;
  // The object manager, pushed as "CObjectManager" for the scripts' GameClose; null when none.
  virtual void* GetManager() = 0;
  // Appends the scene loader's transfer list with every descendant.
  virtual void ListTransferred(Dynarray<CBaseObject*>& list) = 0;
  // Appends every object of the scene, in the scene walk's order.
  virtual void ListSceneObjects(Dynarray<CBaseObject*>& list) = 0;

  // Until one is installed the host sees no objects.
  static void Install(IScriptWorld* world);
  static IScriptWorld* Get() { return Installed; }
  // The script class of an object that may be null (null then).
  static const char* ClassOf(const CBaseObject* object) {
    return object ? Get()->GetScriptClassName(object) : nullptr;
  }

 protected:
  ~IScriptWorld() = default;

 private:
  static IScriptWorld* Installed;
};
