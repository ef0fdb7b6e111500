// CMeshObject's members as scripts see them, over a mesh object that records what reaches it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/WorldScriptFixture.h"

namespace {

// Checks which script calls on a mesh object get through to its virtual methods, and with what
// arguments. A recording subclass writes a line to this log where an engine mesh would do the
// work; a probe template creates it, and SetUp spawns one and hands it to Lua as m. The log and
// the start time are globals shared by the overrides and the tests, so SetUp clears the log before
// each test. The last test runs the demo's own global script on the same object.
std::vector<std::string> gCalls;
// Holds the start time of the latest ActivateAnimation. SetUp leaves it alone, so read it only
// after a call that sets it.
int64_t gStart = 0;

class CRecordingMesh : public CMeshObject {
 public:
  void Draw(int) override {}
  int ActivateAnimation(const char* name, int flags, const char* second,
                        const CGameTime& start) override {
    // A null second name is logged as a dash, because adding a null pointer to a std::string is
    // undefined. The first name has no such check and must not be null.
    gCalls.push_back(std::string("animate ") + name + " " + std::to_string(flags) + " " +
                     (second ? second : "-"));
    gStart = start.Value;
    // An arbitrary number that the script must get back unchanged.
    return 4;
  }
  // Just the fact of the call is logged, which is enough for the test that expects a nil file to
  // be stopped before this point.
  void UseShadow(const char* file) override { gCalls.push_back("shadow"); }
  void SetShaderByRange(const char* shader, int first, int last, bool flag) override {
    gCalls.push_back("shader " + std::to_string(first) + " " + std::to_string(last));
  }
  void DisableMaterial(int material, bool disable) override {
    gCalls.push_back("disable " + std::to_string(material));
  }
  // Makes 0 and 1 the valid materials, so 2 is the first index out of range.
  int GetMaterialCount() const override { return 2; }
};

class CMeshProbeTemplate : public CMeshTemplate {
 public:
  CMeshProbeTemplate() : CMeshTemplate(-1, "Crate", nullptr) {
    Loaded = 1;
    // The spawned object takes this over; a test below reads it back as 2.
    DC_behaviour = DC_IGNORES;
  }
  CBaseObject* CreateObject() override {
    auto* object = new CRecordingMesh;
    object->BindTemplate(this);
    return object;
  }
};

class MeshObjectBindingsTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    gCalls.clear();
    // The cast is unchecked and holds because the probe template creates nothing but
    // CRecordingMesh.
    Mesh = static_cast<CMeshObject*>(
        Manager->SpawnObjectByTemplate(&Keep(new CMeshProbeTemplate), nullptr));
    Hand("m", Mesh, "CMeshObject");
    // Moves the mesh off the origin, so its location matrix differs from the identity and the
    // mount tests can tell the two apart. The log was cleared before the spawn, so neither
    // spawning nor this call may record anything.
    ASSERT_EQ(Run("m:TeleportV(Vector:instance(1, 2, 3, 1), Vector:instance(0, 0, 0, 1))"), "");
  }
  CMeshObject* Mesh = nullptr;
};

TEST_F(MeshObjectBindingsTest, DefaultsAndGuardsReachTheEngine) {
  // With no start given, the binding must fill in the current time, which has to lie between the
  // two clock readings.
  const int64_t before = gGlobalTimer.GetTime().Value;
  EXPECT_EQ(Eval("m:ActivateAnimation('walk')"), "4");
  const int64_t after = gGlobalTimer.GetTime().Value;
  EXPECT_TRUE(gStart >= before && gStart <= after) << gStart;
  // Four kinds of call must be dropped: a range whose first is above its last, a nil shader, a nil
  // shadow file, and a material outside 0 and 1. What remains is in the expected list, along with
  // the defaults for the animation: flags 2 and no second name.
  ASSERT_EQ(Run("m:SetShaderByRange('s', 5, 3)  m:SetShaderByRange(nil, 1, 2)  m:UseShadow(nil)"
                "  m:DisableMaterial(2)  m:DisableMaterial(-1)  m:DisableMaterial(1)"
                "  m:SetShaderByRange('s', 0, 1)"),
            "");
  EXPECT_EQ(gCalls, (std::vector<std::string>{"animate walk 2 -", "disable 1", "shader 0 1"}));
}

TEST_F(MeshObjectBindingsTest, MountPositionsAndCopies) {
  // Neither marker is a mount of this mesh, so the object's own location is the answer.
  for (const char* marker : {"25", "-1"}) {
    const Matrix* mount = ValueOf<const Matrix>(std::string("m:GetMountPosition(") + marker + ")");
    ASSERT_NE(mount, nullptr);
    // Scripts get a copy; the address of the object's own matrix would let them change it.
    EXPECT_NE(mount, &Mesh->locationMatrix);
    for (int i = 0; i < 16; i++) EXPECT_EQ(mount->m[i], Mesh->locationMatrix.m[i]) << marker;
    const Matrix* pure = ValueOf<const Matrix>(std::string("m:GetPureMountPosition(") + marker + ")");
    ASSERT_NE(pure, nullptr);
    // Cells 0, 5, 10 and 15 form the diagonal, so the pure form answers with the identity here.
    for (int i = 0; i < 16; i++) EXPECT_EQ(pure->m[i], i % 5 == 0 ? 1.0f : 0.0f);
  }
  auto* box = ValueOf<CBoundingBox>("m:GetMyBoundingBox()");
  ASSERT_NE(box, nullptr);
  // Writes to the script's box, then asks the object again to show that its own box hasn't moved.
  box->max.x = 9;
  CBoundingBox own;
  Mesh->GetMyBoundingBox(own);
  EXPECT_NE(own.max.x, 9);
}

TEST_F(MeshObjectBindingsTest, DCBehaviourTakesIntegers) {
  EXPECT_EQ(Eval("m.DCBehaviour"), "2");  // the template's
  // The fraction is cut off, not rounded: 7.8 is stored as 7.
  EXPECT_EQ(Run("m.DCBehaviour = 7.8"), "");
  EXPECT_EQ(Mesh->DCBehaviour, 7);
  ExpectRaises("m.DCBehaviour = 'x'", "invalid type in variable assignment.");
  ExpectRaises("CMeshObject.ActivateAnimation(nil, 'walk')",
               "invalid 'self' in function 'ActivateAnimation'");
  ExpectRaises("m:ActivateAnimation(1, 2, 3, 4)", "error in function 'ActivateAnimation'.");
  EXPECT_EQ(Eval("m:GetMeshTriangleMaterial(3)"), "-1");
  // Compares with the object's own list node, so it holds whether or not the mesh is on the list.
  // A true flag reads as 1 and a false one as nil.
  EXPECT_EQ(Eval("m.IsOnDCMeshesList"), Mesh->DCMeshesNode.member ? "1" : "nil");
}

}  // namespace

namespace {

// The demo's global script: its gate and ferry calls run on real objects without a script error.
TEST_F(MeshObjectBindingsTest, TheDemoScriptsCallsRun) {
  const char* source = std::getenv("DUNVARROW_SOURCE");
  // Must stop the test here, as building a std::string from a null pointer is undefined.
  ASSERT_NE(source, nullptr);
  const std::string script = std::string(source) + "/data/globals/scripts/global.lua";
  // Running the file defines GateTrigger and FerryToJetty, so it has to come before the calls to
  // them.
  ASSERT_EQ(RunFile(script), "");
  EXPECT_EQ(Run("GateTrigger.OnInit(m)  lantern = FerryToJetty(m)"), "");
  // SetUp placed the mesh at z = 3, so 4 shows that the script's calls moved it.
  EXPECT_EQ(Mesh->GetPosition().z, 4);
  EXPECT_EQ(Eval("lantern ~= nil"), "true");
}

}  // namespace
