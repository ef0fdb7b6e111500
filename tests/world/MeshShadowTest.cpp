// The mesh shadow model: binding by template kind and file name with the template's load and
// release steps, the animation match that cuts names at "-", the per-frame pose through a
// recording model, and its save items written and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "mesh/animation/AnimationSet.h"
#include "platform/Platform.h"
#include "support/FileBytes.h"
#include "world/objects/MeshObject.h"
#include "world/objects/MeshShadow.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/WorldChunkReferences.h"
#include "world/WorldFixture.h"

namespace {

// The fake model, the fake templates and the owner append to one log, so a test can check the
// order of calls across them. It is process-wide and keeps what earlier steps logged, so a test
// clears it just before the step it checks.
std::vector<std::string> gCalls;

// Replaces the three posing calls with log entries, so a pose can be followed without vertex data.
// The set and pose pointers are borrowed from the caller and kept for comparison.
class CRecordingModel : public CMeshModel {
 public:
  void SetAnimation(float time, CAnimationSet* set, sAnimPose* pose, const Vector* nodeScales,
                    const CBoundingBox* bounds) override {
    // std::to_string prints a float with six decimals, so a time of 2 is logged as "set 2.000000".
    // Expected entries must be built with the same function.
    gCalls.push_back("set " + std::to_string(time));
    lastSet = set;
    lastPose = pose;
  }
  void ApplyAnimation(int mask, const sAnimPose* blendSource, float elapsed,
                      float interpTime) override {
    gCalls.push_back("apply " + std::to_string(mask));
  }
  int Animate(CVertexData* data, sAnimPose* pose, const Vector* nodeScales) override {
    gCalls.push_back("animate");
    return 0;
  }
  CAnimationSet* lastSet = nullptr;
  sAnimPose* lastPose = nullptr;
};

// Logs the four texture steps with the template's name, which tells two templates apart in the
// log, and hands out the recording model as the main model.
class CFakeMeshTemplate : public CMeshTemplate {
 public:
  CFakeMeshTemplate(const char* name, const char* file) : CMeshTemplate(-1, name, file) {
    SetDefaults();
    // No test here writes the template's file, so the flag is set by hand instead of by reading.
    Loaded = 1;
    // The pose made on binding has one entry for each model node; the binding test expects these
    // seven.
    model.nodes.resize(7);
  }
  void LoadTextures() override { gCalls.push_back(std::string("load ") + Name); }
  void UploadTextures() override { gCalls.push_back(std::string("upload ") + Name); }
  void ReleaseTextures() override { gCalls.push_back(std::string("release ") + Name); }
  void UnloadTextures() override { gCalls.push_back(std::string("unload ") + Name); }
  CMeshModel* GetMainModel() override { return &model; }
  // Fills or replaces a slot. The set stays the caller's; leaving it null gives a slot with just a
  // name, which is enough for the name match.
  void AddAnimation(int slot, const char* name, CAnimationSet* set = nullptr) {
    animationSlots[slot] = std::make_unique<CAnimationDefinition>();
    animationSlots[slot]->slot = slot;
    animationSlots[slot]->name = name;
    animationSlots[slot]->set = set;
  }
  CRecordingModel model;
};

class CShadowOwner : public CMeshObject {
 public:
  void Draw(int pass) override {}
  void SetupGeometry(sMeshGeometry& set, const char* name) override {
    gCalls.push_back(std::string("setup ") + name);
  }
};

class MeshShadowTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Templates.PutTemplate(Shadow, -1);
    Templates.PutTemplate(OtherShadow, -1);
    Templates.PutTemplate(OwnerTemplate, -1);
    Owner.BindTemplate(OwnerTemplate);  // loads the owner's own textures
    // Binding the owner has logged the Hero template's steps. They are dropped here so that a test
    // starts with an empty log.
    gCalls.clear();
  }
  void TearDown() override {
    // Unbinding comes before the base teardown, while the bound template still exists to receive
    // its release calls.
    Owner.shadowMesh.Bind(nullptr, nullptr);
    std::remove(Path.c_str());
    WorldFixture::TearDown();
  }

  // Writing and reading share one File member. The reference tables are cleared before opening, so
  // a fix-up count read afterwards belongs to this pass alone. EXPECT is used because ASSERT
  // cannot return from a function with a result.
  CChunkFile& Open(int mode) {
    File.References = &WorldChunkReferences();
    File.ClearReferences();
    EXPECT_TRUE(File.Open(mode, Path.c_str()));
    return File;
  }

  // Owned by the registry, which outlives the owner object.
  CFakeMeshTemplate* Shadow = new CFakeMeshTemplate("ShadowGuy", "templates\\shadow_guy.tmpdata");
  CFakeMeshTemplate* OtherShadow = new CFakeMeshTemplate("Other", "templates\\other.tmpdata");
  CFakeMeshTemplate* OwnerTemplate = new CFakeMeshTemplate("Hero", "templates\\hero.tmpdata");
  CShadowOwner Owner;
  // The process id keeps test programs running at the same time from sharing a file.
  std::string Path = Sys_GetUserFolder() + "/mesh-shadow-" + std::to_string(getpid()) + ".chk";
  CChunkFile File;
};

TEST_F(MeshShadowTest, AnOwnerAnimationMatchesAfterCuttingItsNameAtDashes) {
  struct Case {
    std::vector<const char*> shadowNames;
    int want;  // the index in shadowNames, -1 none
  };
  // The owner's name is tried as "walk-fast-2", then "walk-fast", then "walk". In the first case
  // "walk-fast" wins although "walk" sits in an earlier slot, because the longer name is tried
  // first. In the last, "fast-2" is a tail and "walk-" keeps its dash, so neither equals a tried
  // name.
  const Case cases[] = {
      {{"walk", "walk-fast"}, 1},       // one cut
      {{"run", "walk"}, 1},             // two cuts
      {{"WALK-FAST-2", "walk"}, 0},     // the whole name, ignoring case
      {{"run", "fast-2", "walk-"}, -1}, // only cuts at the last dash count
  };
  OwnerTemplate->AddAnimation(3, "walk-fast-2");
  for (const Case& c : cases) {
    // Names left from the case before could match, so the slots are emptied first.
    for (auto& slot : Shadow->animationSlots) slot.reset();
    for (size_t i = 0; i < c.shadowNames.size(); ++i) {
      // Slots start at 10 so that a list index cannot pass for a slot number: want 1 means slot
      // 11.
      Shadow->AddAnimation(10 + int(i), c.shadowNames[i]);
    }
    Owner.shadowMesh.Bind(Shadow, &Owner);
    Owner.shadowMesh.FindAnimation(1, 3);
    EXPECT_EQ(Owner.shadowMesh.channels[1].animation, c.want < 0 ? -1 : 10 + c.want)
        << c.shadowNames[0];
    // The search was asked for channel 1, so channel 0 must stay without an animation.
    EXPECT_EQ(Owner.shadowMesh.channels[0].animation, -1);
  }
}

TEST_F(MeshShadowTest, BindingAMeshTemplateReadiesItAndANonMeshTemplateReleasesIt) {
  // The lookup goes by the file name without folder and extension: "shadow_guy" finds the template
  // whose Name is "ShadowGuy".
  Owner.UseShadow("shadow_guy");
  CMeshShadow& shadow = Owner.shadowMesh;
  EXPECT_TRUE(shadow.bound);
  EXPECT_EQ(shadow.shadowTemplate, Shadow);
  ASSERT_NE(shadow.pose, nullptr);
  EXPECT_EQ(shadow.pose->entries.size(), 7u);
  // The geometry points at the shadow's own matrix, so a matrix changed later needs no new setup.
  EXPECT_EQ(shadow.geometry.matrix, &shadow.matrix);
  const std::vector<std::string> bound = {"load ShadowGuy", "upload ShadowGuy", "setup sh:ShadowGuy"};
  EXPECT_EQ(gCalls, bound);

  gCalls.clear();
  shadow.Bind(&Box, &Owner);  // a plain template, not a mesh one
  EXPECT_FALSE(shadow.bound);
  EXPECT_EQ(shadow.shadowTemplate, nullptr);
  EXPECT_EQ(shadow.pose, nullptr);
  // The textures go in the reverse order of binding: what was uploaded last is released first,
  // then unloaded.
  const std::vector<std::string> released = {"release ShadowGuy", "unload ShadowGuy"};
  EXPECT_EQ(gCalls, released);

  gCalls.clear();
  Owner.UseShadow("no_such_template");
  EXPECT_FALSE(shadow.bound);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(MeshShadowTest, ARebindReleasesTheTemplateBoundBefore) {
  Owner.shadowMesh.Bind(Shadow, &Owner);
  gCalls.clear();
  Owner.shadowMesh.Bind(OtherShadow, &Owner);
  // The release must be the first entry: the old template is let go before the new one loads.
  EXPECT_EQ(gCalls.front(), "release ShadowGuy");
  EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "load Other"), gCalls.end());
}

TEST_F(MeshShadowTest, UpdateFollowsTheOwnerAndPosesEachAnimatedChannel) {
  CAnimationSet set;
  set.length = 4;
  Shadow->AddAnimation(2, "idle", &set);
  Owner.shadowMesh.Bind(Shadow, &Owner);
  Owner.renderMatrix = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1);
  // The channel plays slot 2 at 0.5, a fraction of the set's length: 0.5 x 4 gives the time 2 in
  // the log. Channel 1 has no animation and so adds no "set" entry.
  Owner.shadowMesh.channels[0] = {2, 0.5f};
  gCalls.clear();
  Owner.shadowMesh.Update();
  EXPECT_FLOAT_EQ(Owner.shadowMesh.matrix.m[12], 7);
  EXPECT_FLOAT_EQ(Owner.shadowMesh.matrix.m[14], 9);
  const std::vector<std::string> posed = {"set " + std::to_string(2.0f), "apply 3", "animate"};
  EXPECT_EQ(gCalls, posed);
  EXPECT_EQ(Shadow->model.lastSet, &set);
  EXPECT_EQ(Shadow->model.lastPose, Owner.shadowMesh.pose.get());
}

TEST_F(MeshShadowTest, AnUnboundShadowSavesOnlyItsFlag) {
  CChunkFile& out = Open(CChunkFile::MODE_WRITE);
  Owner.shadowMesh.Transfer(out, &Owner);
  ASSERT_TRUE(out.Close());
  const std::vector<uint8_t> bytes = test_support::FileBytes(Path);
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find("SHAc");
  ASSERT_NE(at, std::string::npos);
  // An item is a four-letter tag, a four-byte size with the low byte first, then its data. The one
  // data byte is thus at offset 8, and nine bytes must be there before they are indexed.
  ASSERT_GE(bytes.size(), at + 9);
  EXPECT_EQ(bytes[at + 4], 1);  // a 32-bit size of 1
  EXPECT_EQ(bytes[at + 5] | bytes[at + 6] | bytes[at + 7], 0);
  EXPECT_EQ(bytes[at + 8], 0);
  EXPECT_EQ(text.find("SHtm"), std::string::npos);
  EXPECT_EQ(text.find("SHow"), std::string::npos);
}

TEST_F(MeshShadowTest, ABoundShadowSavesAndReloadsItsTemplateAndOwner) {
  Owner.shadowMesh.Bind(Shadow, &Owner);
  CChunkFile& out = Open(CChunkFile::MODE_WRITE);
  Owner.shadowMesh.Transfer(out, &Owner);
  ASSERT_TRUE(out.Close());

  CShadowOwner reloaded;
  gCalls.clear();
  CChunkFile& in = Open(CChunkFile::MODE_READ);
  reloaded.shadowMesh.Transfer(in, &reloaded);
  in.Close();
  EXPECT_TRUE(reloaded.shadowMesh.bound);
  EXPECT_EQ(reloaded.shadowMesh.shadowTemplate, Shadow);
  // The owner is the object passed to Transfer, although the file was saved from another one.
  EXPECT_EQ(reloaded.shadowMesh.owner, &reloaded);
  EXPECT_NE(std::find(gCalls.begin(), gCalls.end(), "setup sh:ShadowGuy"), gCalls.end());
  // The saved owner was an object reference, left for the driver's fix-ups.
  EXPECT_EQ(in.Fixups.count, 1);
  // No driver runs here to resolve the fix-up, so it is dropped unresolved.
  in.ClearReferences();
  // TearDown unbinds the fixture's Owner, not this local object, which must therefore let go of
  // the template itself.
  reloaded.shadowMesh.Bind(nullptr, nullptr);
}

}  // namespace
