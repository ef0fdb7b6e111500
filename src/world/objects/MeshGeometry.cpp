/*
 * Starts a geometry set with an identity projection and frees what it owns, leaving the borrowed
 * light map, template and matrix alone.
 */
#include "world/objects/MeshGeometry.h"

#include "render/RenderShader.h"
#include "render/VertexData.h"

sMeshGeometry::sMeshGeometry() : projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

sMeshGeometry::~sMeshGeometry() { ReleaseBuffers(); }

void sMeshGeometry::ReleaseBuffers() {
  delete vertexData;
  vertexData = nullptr;
  reference.reset();  // after the instance that reads its arrays
  delete mainChain;
  mainChain = nullptr;
  delete shadowChain;
  shadowChain = nullptr;
  delete zFillChain;
  zFillChain = nullptr;
}
