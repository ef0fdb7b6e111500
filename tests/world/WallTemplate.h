// A mesh template of one wall for light-map and optimiser tests.
#pragma once

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"

namespace test_support {

// A wall of 20 by 10 units in the object's x-y plane facing +z: two triangles sharing the
// diagonal, laid out as one pair filling an 8-texel light map.
class CWallTemplate : public CMeshTemplate {
 public:
  explicit CWallTemplate(const char* name) : CMeshTemplate(-1, name, nullptr) {
    SetDefaults();
    Loaded = 1;
    for (int& n : model.namedNodes) n = -1;
    const float corners[4][2] = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    for (const auto& c : corners) {
      sMeshVertex v;
      v.position[0] = c[0];
      v.position[1] = c[1];
      v.normal[0] = v.normal[1] = 0;
      v.normal[2] = 1;
      model.vertices.push_back(v);
    }
    model.triangles = {0, 1, 2, 0, 2, 3};
    material = new CMeshMaterial("wall.tga");
    material->triangleEnd = 2;
    model.AppendMaterial(material);
    model.ComputeBounds(nullptr, model.bounds);
    model.animatedBounds = model.bounds;
  }
  CMeshModel* GetMainModel() override { return &model; }
  CBaseObject* CreateObject() override {
    auto* object = new CMeshObject;
    object->BindTemplate(this);
    return object;
  }
  CMeshModel model;
  CMeshMaterial* material = nullptr;
};

}  // namespace test_support
