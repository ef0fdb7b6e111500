#include "world/MeshGeometry.h"

#include "mesh/VertexData.h"
#include "render/RenderShader.h"

sMeshGeometry::~sMeshGeometry() { Release(); }

// The pointers are nulled after deletion, so the destructor can follow an explicit Release.
void sMeshGeometry::Release() {
  delete mainChain;
  mainChain = nullptr;
  delete vertexData;
  vertexData = nullptr;
}
