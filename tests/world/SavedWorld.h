// A scratch chunk file holding the object manager's "OBJM": the world saved whole, then loaded
// into a new manager holding only its root as the saved-game driver loads, with the fix-ups and
// each loaded object's settling.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/ChunkFile.h"
#include "platform/Platform.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/WorldChunkReferences.h"

namespace test_support {

class CSavedWorld {
 public:
  explicit CSavedWorld(const char* prefix)
      : Path(Sys_GetUserFolder() + "/" + prefix + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
             std::to_string(getpid()) + ".chk") {}
  ~CSavedWorld() { std::remove(Path.c_str()); }
  CSavedWorld(const CSavedWorld&) = delete;
  CSavedWorld& operator=(const CSavedWorld&) = delete;

  void Save(CObjectManager& manager) {
    File.References = &WorldChunkReferences();
    File.ClearReferences();
    ASSERT_TRUE(File.Open(CChunkFile::MODE_WRITE, Path.c_str()));
    File.BeginChunk("OBJM");
    manager.Serialize(File);
    File.EndChunk("OBJM");
    ASSERT_TRUE(File.Close());
  }

  // The old manager is deleted and `manager` becomes the new one.
  void Load(CObjectManager*& manager) {
    delete manager;
    manager = new CObjectManager;
    manager->Init();
    File.References = &WorldChunkReferences();
    File.ClearReferences();
    ASSERT_TRUE(File.Open(CChunkFile::MODE_READ, Path.c_str()));
    File.BeginChunk("OBJM");
    manager->Serialize(File);
    File.EndChunk("OBJM");
    File.Close();
    manager->ResetObjectIDCounter();
    File.ResolveFixups();
    manager->RelinkLoadedTree(File.LoadedObjects);
    for (void* loaded : File.LoadedObjects) static_cast<CBaseObject*>(loaded)->ResetForActivation();
    File.ClearReferences();
  }

  std::string Path;
  CChunkFile File;
};

}  // namespace test_support
