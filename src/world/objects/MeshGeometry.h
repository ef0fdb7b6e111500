// A mesh object's geometry set: the vertex data and render shaders that draw one mesh template's
// model for it (the mesh passes call the same record CMeshRenderData). The mesh object's
// geometry set-up fills it; the set owns its chains and its vertex data.
#pragma once

#include <cstdint>
#include <memory>

#include "world/math/MathTypes.h"

class CMeshLightmap;
class CMeshTemplate;
class CRenderShader;
class CVertexData;

struct sMeshGeometry {
  sMeshGeometry();
  // Releases the buffers.
  ~sMeshGeometry();
  sMeshGeometry(const sMeshGeometry&) = delete;
  sMeshGeometry& operator=(const sMeshGeometry&) = delete;
  // Deletes the vertex data and the three chains. The pointers are cleared as well, so a second
  // release (the destructor after an explicit one) deletes nothing twice.
  void ReleaseBuffers();

  CRenderShader* mainChain = nullptr;    // owned: one shader per active material
  CRenderShader* shadowChain = nullptr;  // owned: the projected shadow
  CRenderShader* zFillChain = nullptr;   // owned: the depth pre-pass of a faded set
  CVertexData* vertexData = nullptr;     // owned
  // The template's reference vertex data that vertexData is an instance of (none for a unique
  // set). Held here as well, so that the template dropping its hold (its update at game start)
  // never frees arrays this set still draws from.
  std::shared_ptr<CVertexData> reference;
  CMeshLightmap* lightmap = nullptr;     // not owned: the light map the stages read
  CMeshTemplate* meshTemplate = nullptr;  // not owned
  int32_t kindBits = 0;
  uint8_t fogEnabled = 1;
  uint8_t transformAtDraw = 1;
  uint8_t castsProjectedShadow = 1;
  uint8_t translucent = 0;
  Matrix projection;
  const Matrix* matrix = nullptr;  // not owned: what the chains are drawn with
};

using CMeshRenderData = sMeshGeometry;
