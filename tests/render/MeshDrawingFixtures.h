// What the mesh drawing tests build models from.
#pragma once

#include <cstdint>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"

namespace test_support {

// A material of the shader kind whose range ends at the triangle, without a texture.
inline CMeshMaterial* AddMaterial(CMeshModel& model, int32_t kind, int32_t triangleEnd) {
  CMeshMaterial* m = new CMeshMaterial;
  m->shaderKind = kind;
  m->triangleEnd = triangleEnd;
  m->boundTexture = -1;
  model.AppendMaterial(m);
  return m;
}

}  // namespace test_support
