// A world with a running script host for mesh-object tests: a mesh template whose model records
// what the object asks of it, animation slots filled directly, and objects of the script class
// "Door".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mesh/animation/AnimationDefinition.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "support/FakeCounter.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/WorldScriptFixture.h"

namespace test_support {

// What reached the model, in order.
inline std::vector<std::string> gModelCalls;

// Stands in for a real mesh so that tests can see what a mesh object asks of its model. The
// recording model appends a line to the shared gModelCalls on each override, and the template
// hands that model out as its main one. Spawned objects are bound to the template, and their
// notifications go to gLife before the normal handling. The fixture clears gModelCalls and defines
// the script class after the base set-up, so animations, floors and objects are added after that.
class CRecordingMeshModel : public CMeshModel {
 public:
  void SetAnimation(float time, CAnimationSet* set, sAnimPose* pose, const Vector* scales,
                    const CBoundingBox* bounds) override {
    gModelCalls.push_back(std::string("set ") + (set ? set->name : "-"));
    lastTime = time;
    animationSet = set;
  }
  void ApplyAnimation(int mask, const sAnimPose* blendSource, float elapsed,
                      float interpTime) override {
    gModelCalls.push_back("apply " + std::to_string(mask) + (blendSource ? " blend" : ""));
    lastElapsed = elapsed;
    lastInterp = interpTime;
  }
  // Only the call is recorded; no vertices are written and the result is 0.
  int Animate(CVertexData* data, sAnimPose* pose, const Vector* scales) override {
    gModelCalls.push_back("vertices");
    return 0;
  }
  float lastTime = 0, lastElapsed = 0, lastInterp = 0;
};

class CTestMesh : public CMeshObject {
 public:
  void Draw(int) override {}
  bool OnNotify(const eventtype& event, const sEValue& source, const sEValue& object) override {
    gLife.push_back(std::string("event ") + gEventNames.GetName(event.code));
    return CMeshObject::OnNotify(event, source, object);
  }
};

class CTestMeshTemplate : public CMeshTemplate {
 public:
  // Setting Loaded by hand and filling the model here lets the template serve objects without a
  // mesh file. Every named node starts at -1, and the model has four nodes.
  explicit CTestMeshTemplate(const char* name) : CMeshTemplate(-1, name, nullptr) {
    SetDefaults();
    Loaded = 1;
    LUA_class = "Door";
    for (int& n : model.namedNodes) n = -1;
    model.nodes.resize(4);
  }
  CMeshModel* GetMainModel() override { return &model; }
  CBaseObject* CreateObject() override {
    auto* object = new CTestMesh;
    object->BindTemplate(this);
    return object;
  }
  // An animation of the set's length (seconds) in the slot, played in that time.
  CAnimationDefinition& AddAnimation(int slot, const char* name, float length) {
    // The definition keeps a bare pointer to the set, while the sets vector owns it. Moving the
    // unique_ptr leaves the set's address unchanged, so d->set stays valid as long as the template
    // lives.
    auto set = std::make_unique<CAnimationSet>();
    set->SetName(name);
    set->length = length;
    auto& d = animationSlots[slot];
    d = std::make_unique<CAnimationDefinition>(slot);
    d->name = name;
    d->set = set.get();
    d->time = length;
    sets.push_back(std::move(set));
    return *d;
  }
  // A quad (two triangles) at height y spanning [x0, x1] x [z0, z1], in one material of the
  // obstacle value.
  void AddFloor(float x0, float x1, float z0, float z1, float y, int32_t obstacle = 1) {
    // Indices are offset by the vertices already present, so a second floor adds 4, 5, 6, 4, 6, 7.
    const int32_t first = model.VertexCount();
    const float corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    for (const auto& c : corners) {
      sMeshVertex v;
      v.position[0] = c[0];
      v.position[1] = y;
      v.position[2] = c[1];
      v.position[3] = 1;
      model.vertices.push_back(v);
    }
    for (int32_t i : {0, 1, 2, 0, 2, 3}) model.triangles.push_back(first + i);
    auto* material = new CMeshMaterial;
    material->obstacle = obstacle;
    // The end is a running total over the whole model, taken after this quad's triangles are in;
    // materials must therefore be appended in triangle order.
    material->triangleEnd = model.TriangleCount();
    model.AppendMaterial(material);
  }
  CRecordingMeshModel model;
  std::vector<std::unique_ptr<CAnimationSet>> sets;
};

class MeshObjectFixture : public WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    gModelCalls.clear();
    gLua.DoString(
        "Door = {}"
        " function Door:Opened() Record('Opened') end"
        " function Door:Vanish() Record('Vanish') DeleteObject(self) end"
        " function Door:OnNotify(name) Record('OnNotify ' .. name) end");
    Lines();
  }

  CTestMesh* MakeMesh(CTestMeshTemplate& t, const char* name = "Door1") {
    // The unchecked cast relies on the template's CreateObject making a CTestMesh.
    auto* o = static_cast<CTestMesh*>(Spawn(t, name));
    return o;
  }
  static CGameTime At(double seconds) { return Seconds(seconds); }
  // The raw value of the same conversion as At, so start times and Animate times share one scale.
  static int64_t Ticks(double seconds) { return Seconds(seconds).Value; }

  CTestMeshTemplate& Door = Keep(new CTestMeshTemplate("Door"));
};

}  // namespace test_support
