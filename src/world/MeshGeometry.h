// A mesh object's geometry set: the vertex data and render shaders that draw one mesh template's
// model for it. So far the fields the mesh shadow fills; building the chains comes with the mesh
// object's drawing.
#pragma once

#include "world/MathTypes.h"

class CMeshTemplate;
class CRenderShader;
class CVertexData;

struct sMeshGeometry {
  sMeshGeometry() = default;
  // Destroys the chain and the vertex data it owns.
  ~sMeshGeometry();
  sMeshGeometry(const sMeshGeometry&) = delete;
  sMeshGeometry& operator=(const sMeshGeometry&) = delete;
  void Release();

  CRenderShader* mainChain = nullptr;  // owned
  CVertexData* vertexData = nullptr;   // owned
  CMeshTemplate* meshTemplate = nullptr;
  const Matrix* matrix = nullptr;  // what the chains are drawn with
};
