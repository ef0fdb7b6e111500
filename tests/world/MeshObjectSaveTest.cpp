// The mesh object's saved items: the "mo_1" block field by field, the pending script call, the
// shadow model, the riders of platforms, and what a crafted file may not do to the object.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "platform/Platform.h"
#include "support/FileBytes.h"
#include "world/MeshObjectFixture.h"
#include "world/manager/WorldChunkReferences.h"

namespace {

using test_support::CTestMesh;

// Saves a mesh object to a real chunk file, then checks either the raw bytes or a second object
// loaded from them. Save and Load run the same Serialize call, with the file's open mode deciding
// the direction. Find, ItemSize and Patch work on the closed file between the two, so a test can
// read or alter single fields. Each test starts with one idle mesh whose template has a 4 second
// "swing" in slot 1 and a 2 second "open" in slot 2.
class MeshObjectSaveTest : public test_support::MeshObjectFixture {
 protected:
  void SetUp() override {
    MeshObjectFixture::SetUp();
    Door.AddAnimation(1, "swing", 4);
    Door.AddAnimation(2, "open", 2);
    Mesh = MakeMesh(Door);
  }
  void TearDown() override {
    std::remove(Path.c_str());
    MeshObjectFixture::TearDown();
  }

  void Save(CMeshObject& o) {
    File.References = &WorldChunkReferences();
    File.ClearReferences();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(File.Open(CChunkFile::MODE_WRITE, Path.c_str()));
    o.Serialize(File);
    ASSERT_TRUE(File.Close());
  }
  void Load(CMeshObject& o) {
    File.References = &WorldChunkReferences();
    File.ClearReferences();
    ASSERT_TRUE(File.Open(CChunkFile::MODE_READ, Path.c_str()));
    o.Serialize(File);
    File.Close();
  }
  // Where the item's bytes start in the saved file; npos when it is not there.
  size_t Find(const char* tag) {
    const std::vector<uint8_t> bytes = test_support::FileBytes(Path);
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(tag);
    // Skips the four tag letters and the 32-bit size after them. The search is over plain bytes,
    // so the first match anywhere in the file counts.
    return at == std::string::npos ? at : at + 8;
  }
  uint32_t ItemSize(const char* tag) {
    const std::vector<uint8_t> bytes = test_support::FileBytes(Path);
    const size_t at = Find(tag);
    // The size sits directly before the item's bytes, hence four back from what Find returns.
    return at == std::string::npos ? 0 : LoadU32(bytes.data() + at - 4);
  }
  // Overwrites a 32-bit value inside the saved "mo_1".
  void Patch(size_t offset, int32_t value) {
    std::vector<uint8_t> bytes = test_support::FileBytes(Path);
    // Needs a saved file that contains "mo_1", as the result of Find is used unchecked.
    StoreI32(bytes.data() + Find("mo_1") + offset, value);
    test_support::WriteFileBytes(Path, bytes);
  }

  CTestMesh* Mesh = nullptr;
  // The process id keeps test processes running side by side from sharing a file.
  std::string Path = Sys_GetUserFolder() + "/mesh-object-" + std::to_string(getpid()) + ".chk";
  CChunkFile File;
};

TEST_F(MeshObjectSaveTest, TheStateBlockHoldsItsFieldsAtTheirOffsets) {
  Save(*Mesh);
  // The two channel records start at 92 and 148, 56 bytes each, and the event code at 204 takes
  // the last four: 204 + 4 = 208.
  ASSERT_EQ(ItemSize("mo_1"), 208u);
  std::vector<uint8_t> bytes = test_support::FileBytes(Path);
  const uint8_t* block = bytes.data() + Find("mo_1");
  EXPECT_EQ(LoadI32(block + 92), -1);  // an idle object: no slot in either channel
  EXPECT_EQ(LoadI32(block + 148), -1);

  Mesh->Pak_colors_offset = 12345;
  Mesh->lodIndex = 3;
  Mesh->DCBehaviour = 2;
  // The fifth argument is a mask of channels: 1 plays on channel 0, 2 on channel 1, and 3, as used
  // in later tests, on both.
  Mesh->PlayAnimation(1, At(1.5), 1, gEventNone, 1, nullptr);
  Mesh->PlayAnimation(2, At(2), 0, GetEventCode("DOOR_OPEN"), 2, nullptr);
  Mesh->ReverseAnimation(true);
  Mesh->channels[1].paused = 1;
  Save(*Mesh);
  bytes = test_support::FileBytes(Path);
  // The vector was assigned anew, so the old block pointer must not be used any more.
  block = bytes.data() + Find("mo_1");
  EXPECT_EQ(LoadI32(block + 12), 12345);
  EXPECT_EQ(LoadI32(block + 16), 1);
  EXPECT_EQ(LoadI32(block + 20), 3);
  // The box starts at 24 and its max corner follows a 16-byte min corner.
  EXPECT_EQ(LoadF32(block + 24 + 16), Mesh->animatedBox.max.x);
  EXPECT_EQ(LoadI32(block + 88), 2);
  EXPECT_EQ(LoadI32(block + 92), 1);
  EXPECT_EQ(block[92 + 20], 1);  // looped
  EXPECT_EQ(int64_t(LoadU64(block + 92 + 32)), Ticks(1.5));
  EXPECT_EQ(LoadI32(block + 148), 2);
  EXPECT_EQ(LoadF32(block + 148 + 8), 2.0f);
  EXPECT_EQ(block[148 + 22], 1);  // paused
  EXPECT_EQ(int64_t(LoadU64(block + 148 + 48)), Ticks(2));
  EXPECT_EQ(LoadI32(block + 204), GetEventCode("DOOR_OPEN"));
}

TEST_F(MeshObjectSaveTest, AnAnimationResumesAtItsSavedPhase) {
  Mesh->PlayAnimation(1, At(0), 1, gEventNone, 3, "Opened");
  // Advances the object to one second before saving, so the file holds an animation in progress.
  Mesh->Animate(Ticks(1), 0.1f, 1);
  Save(*Mesh);
  CTestMesh* loaded = MakeMesh(Door, "Loaded");
  Load(*loaded);
  EXPECT_EQ(loaded->pendingScriptCall, "Opened");
  loaded->Animate(Ticks(2.5), 0.1f, 1);
  // The start time of 0 is saved, so at 2.5 seconds the loaded object stands at 2.5, as if never
  // interrupted. That is short of the 4 second length, so the loop has not wrapped.
  EXPECT_NEAR(loaded->channels[0].time, 2.5f, 1e-4);
  EXPECT_NEAR(loaded->channels[1].time, 2.5f, 1e-4);
}

TEST_F(MeshObjectSaveTest, CraftedValuesReadIntoRange) {
  Mesh->PlayAnimation(1, At(0), 1, gEventNone, 3, nullptr);
  Save(*Mesh);
  struct Case {
    size_t offset;
    int32_t value;
  };
  // The offsets reach channel 0's slot and definitionSlot, channel 1's previousSlot, then lodIndex
  // and eventCode.
  for (const Case& c : {Case{92, 600}, Case{92 + 4, -2}, Case{148 + 12, 1 << 30}, Case{20, 5},
                        Case{20, -1}, Case{204, 1 << 24}, Case{204, -7}})
    Patch(c.offset, c.value);
  CTestMesh* loaded = MakeMesh(Door, "Loaded");
  Load(*loaded);
  EXPECT_EQ(loaded->channels[0].slot, -1);
  EXPECT_EQ(loaded->channels[0].definitionSlot, -1);
  // Channel 1's own slot was not patched and must survive; only its previousSlot falls back to -1.
  EXPECT_EQ(loaded->channels[1].slot, 1);
  EXPECT_EQ(loaded->channels[1].previousSlot, -1);
  EXPECT_EQ(loaded->lodIndex, 0);
  EXPECT_EQ(loaded->eventCode, gEventNone);
  // Animating after the load shows that the corrected channels can be used, with channel 1 still
  // counting from its start at 0.
  loaded->Animate(Ticks(1), 0.1f, 1);  // plays on what it read
  EXPECT_NEAR(loaded->channels[1].time, 1.0f, 1e-4);
}

TEST_F(MeshObjectSaveTest, PlatformsAloneSaveTheirRidersWithinTheirChunk) {
  Save(*Mesh);
  EXPECT_EQ(Find("char"), std::string::npos);

  Door.Has_dynamic_collisions = 1;
  Door.Is_platform = 1;
  Save(*Mesh);
  ASSERT_NE(Find("char"), std::string::npos);
  std::vector<uint8_t> bytes = test_support::FileBytes(Path);
  // A platform without riders still writes the item, holding just a zero count.
  EXPECT_EQ(LoadU32(bytes.data() + Find("char")), 0u);

  CTestMesh* rider = MakeMesh(Door, "Rider");
  // The same object is listed twice on purpose of the count alone: both entries are written,
  // giving 2.
  Mesh->riders = {rider, rider};
  Save(*Mesh);
  bytes = test_support::FileBytes(Path);
  const size_t count = Find("char");
  EXPECT_EQ(LoadU32(bytes.data() + count), 2u);
  StoreU32(bytes.data() + count, 20);  // more riders than the chunk holds
  test_support::WriteFileBytes(Path, bytes);
  CTestMesh* loaded = MakeMesh(Door, "Loaded");
  Load(*loaded);
  // The count claims 20, but the chunk has bytes for two entries, so reading stops at two.
  EXPECT_EQ(loaded->riders.size(), 2u);
  // Load clears references only before it reads, so what this read gathered is dropped here, ahead
  // of TearDown.
  File.ClearReferences();
}

TEST_F(MeshObjectSaveTest, TheShadowModelComesBackWithItsTemplate) {
  auto& shadow = Keep(new test_support::CTestMeshTemplate("DoorShadow"));
  Mesh->shadowMesh.Bind(&shadow, Mesh);
  Save(*Mesh);
  CTestMesh* loaded = MakeMesh(Door, "Loaded");
  Load(*loaded);
  File.ClearReferences();
  EXPECT_EQ(loaded->shadowMesh.shadowTemplate, &shadow);
  // The owner must be the object that was loaded, not the Mesh that was bound when saving.
  EXPECT_EQ(loaded->shadowMesh.owner, loaded);
}

}  // namespace
