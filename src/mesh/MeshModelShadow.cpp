// The stencil shadow volume of a mesh model: the quads extruded from the silhouette edges of
// its lit part and its front and back caps, written into the per-frame pools as two batches
// that the render queue draws last, into the stencil buffer only (depth-fail counting).
#include <GL/gl.h>

#include "mesh/MeshModel.h"
#include "mesh/VertexData.h"
#include "render/IndexList.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "world/StencilState.h"

namespace {

// The shadow's render class: after every other class.
constexpr int32_t kShadowRenderClass = 7;

// The stencil state of each pass; every batch takes a copy of its pass's state.
sStencilState gShadowStencil[2];

}  // namespace

void CMeshModel::BuildShadowVolume(const float light[4], const CVertexData* vertexData) {
  gShadowStencil[0].depthFailOperation = GL_INCR;
  gShadowStencil[1].depthFailOperation = GL_DECR;
  ComputeTriangleNormals(vertexData);
  ComputeTriangleDistances(light);
  const bool fromData = vertexData && vertexData->positions;
  const int32_t positionCount = fromData ? vertexData->vertexCount : VertexCount();
  auto position = [&](int32_t index) -> const float* {
    if (index < 0 || index >= positionCount) return nullptr;
    return fromData ? vertexData->positions + 4 * size_t(index) : vertices[size_t(index)].position;
  };
  auto facing = [&](int32_t triangle) {
    return triangle >= 0 && size_t(triangle) < triangleDistances.size()
               ? triangleDistances[size_t(triangle)]
               : -1.0f;
  };
  auto extruded = [&](const float* v) {
    gNRAEffects.AddPosition(v[0] * light[3] - v[3] * light[0], v[1] * light[3] - v[3] * light[1],
                            v[2] * light[3] - v[3] * light[2]);
  };
  const Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int pass = 0; pass < 2; ++pass) {
    if (!gNRAEffects.BeginBatch()) return;
    CRenderShader* shader = gNRAEffects.Shader();
    *gNRAEffects.BatchMatrix() = vertexData && vertexData->transform ? *vertexData->transform
                                                                      : identity;
    gNRAEffects.BatchData()->transformPositions = vertexData ? vertexData->transformPositions : 0;
    shader->stages = nullptr;  // positions only: no texture stage
    shader->depthWrite = 0;
    shader->colorWrite = 0;
    shader->depthFunc = GL_LESS;
    shader->renderClass = kShadowRenderClass;
    shader->twoSided = 0;
    shader->backFaceCulling = pass == 0 ? 0 : 1;  // the front faces culled in pass 0
    shader->SetExtraData(gShadowStencil[pass]);

    int written = 0;
    if (gNRAEffects.BeginElement(PRIMITIVE_QUADS)) {
      for (const sMeshEdge& edge : edges) {
        const int32_t first = edge.triangles[0], second = edge.triangles[1];
        const bool firstLit = first >= 0 && facing(first) >= 0;
        const bool secondLit = second >= 0 && facing(second) >= 0;
        int32_t p, q;
        if (firstLit && (second < 0 || !secondLit)) {
          p = edge.vertexIndices[0];
          q = edge.vertexIndices[1];
        } else if (secondLit && (first < 0 || !firstLit)) {
          p = edge.vertexIndices[1];
          q = edge.vertexIndices[0];
        } else {
          continue;
        }
        const float* pp = position(p);
        const float* qp = position(q);
        if (!pp || !qp) continue;
        gNRAEffects.AddPosition(qp[0], qp[1], qp[2]);
        gNRAEffects.AddPosition(pp[0], pp[1], pp[2]);
        extruded(pp);
        extruded(qp);
        written += 4;
      }
      gNRAEffects.AddSequentialIndices(written);
      gNRAEffects.EndElement();
    }
    written = 0;
    if (gNRAEffects.BeginElement(PRIMITIVE_TRIANGLES)) {
      for (int32_t t = 0; t < TriangleCount(); ++t) {
        if (facing(t) < 0) continue;
        const float* c[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) inside = (c[k] = position(triangles[size_t(3 * t + k)])) && inside;
        if (!inside) continue;
        for (const float* v : c) gNRAEffects.AddPosition(v[0], v[1], v[2]);
        // The far cap, in reversed order.
        extruded(c[1]);
        extruded(c[0]);
        extruded(c[2]);
        written += 6;
      }
      gNRAEffects.AddSequentialIndices(written);
      gNRAEffects.EndElement();
    }
    gNRAEffects.EndBatch();
  }
}
