// The silhouette geometry of a mesh model. The stencil shadow volume: the quads extruded from
// the silhouette edges of its lit part to infinity and its near and far caps, written into the
// per-frame pools as two passes that the render queue draws last, into the stencil buffer only
// (depth-fail counting). The glow outline: quads along the same kind of edges, pushed out along
// the triangles' normals.
#include <GL/gl.h>

#include <cmath>

#include "mesh/MeshModel.h"
#include "properties/GlobalFeel.h"
#include "render/IndexList.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/StencilState.h"
#include "render/TextureManager.h"
#include "render/VertexData.h"

namespace {

// The shadow's render class: after every other class.
constexpr int32_t kShadowRenderClass = 7;

// The stencil state of each pass; every batch takes a copy of its pass's state.
sStencilState gShadowStencil[2];

// The system texture slot of the glow.
constexpr int kGlowTextureSlot = 13;

const Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The current position of a vertex, four floats: the vertex data's deformed one when it has
// positions, else the record's; null for an index outside them.
const float* CurrentPosition(const CMeshModel& model, const CVertexData* data, int32_t index) {
  const bool fromData = data && data->positions;
  const int32_t count = fromData ? data->vertexCount : model.VertexCount();
  if (index < 0 || index >= count) return nullptr;
  return fromData ? data->positions + 4 * size_t(index) : model.vertices[size_t(index)].position;
}

// The facing value of a triangle for the last light given; -1 for none.
float Facing(const CMeshModel& model, int32_t triangle) {
  return triangle >= 0 && size_t(triangle) < model.triangleDistances.size()
             ? model.triangleDistances[size_t(triangle)]
             : -1.0f;
}

// A pool batch drawn with the vertex data's placement.
void PlaceBatch(const CVertexData* data) {
  *gNRAEffects.BatchMatrix() = data && data->transform ? *data->transform : kIdentity;
  gNRAEffects.BatchData()->transformPositions = data ? data->transformPositions : 0;
}

}  // namespace

float CMeshModel::Determinant3x3(float a0, float a1, float a2, float a3, float a4, float a5, float a6,
                                 float a7, float a8) {
  return Determinant3Values(a0, a1, a2, a3, a4, a5, a6, a7, a8);
}

float CMeshModel::Determinant3x3Array(const float v[9]) {
  return Determinant3Values(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

void CMeshModel::BuildShadowVolume(const float light[4], const CVertexData* vertexData) {
  gShadowStencil[0].depthFailOperation = GL_INCR;
  gShadowStencil[1].depthFailOperation = GL_DECR;
  ComputeTriangleNormals(vertexData);
  ComputeTriangleDistances(light);
  auto position = [&](int32_t index) { return CurrentPosition(*this, vertexData, index); };
  auto facing = [&](int32_t triangle) { return Facing(*this, triangle); };
  // A corner pushed away from the light to infinity (w 0): for a directional light every corner
  // goes the one way, and with w 1 the volume would close at a single point.
  auto extruded = [&](const float* v) {
    gNRAEffects.AddPosition(v[0] * light[3] - v[3] * light[0], v[1] * light[3] - v[3] * light[1],
                            v[2] * light[3] - v[3] * light[2], 0.0f);
  };
  gShadowStencil[0].depthClamp = gShadowStencil[1].depthClamp = 1;
  auto lit = [&](int32_t t, const float* c[3]) {
    if (facing(t) < 0) return false;
    bool inside = true;
    for (int k = 0; k < 3; ++k) inside = (c[k] = position(triangles[size_t(3 * t + k)])) && inside;
    return inside;
  };
  // Each pass is two batches. The sides and the far cap reach the far plane, where depth
  // clamping lays them on the cleared depth: they must pass there (less or equal), or every
  // background pixel behind a volume would count as shadowed. The near cap lies on the caster's
  // own lit faces: it must fail against them (less), or those faces would count as shadowed.
  auto beginBatch = [&](int pass, GLenum depthFunc) {
    if (!gNRAEffects.BeginBatch()) return false;
    CRenderShader* shader = gNRAEffects.Shader();
    PlaceBatch(vertexData);
    gNRAEffects.BatchData()->positionComponents = 4;
    shader->stages = nullptr;  // positions only: no texture stage
    shader->depthWrite = 0;
    shader->colorWrite = 0;
    shader->depthFunc = depthFunc;
    shader->renderClass = kShadowRenderClass;
    shader->twoSided = 0;
    shader->backFaceCulling = pass == 0 ? 0 : 1;  // the front faces culled in pass 0
    shader->SetExtraData(gShadowStencil[pass]);
    return true;
  };
  for (int pass = 0; pass < 2; ++pass) {
    if (!beginBatch(pass, GL_LEQUAL)) return;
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
      const float* c[3];
      for (int32_t t = 0; t < TriangleCount(); ++t) {
        if (!lit(t, c)) continue;
        // The far cap: the lit triangle at infinity, in reversed order.
        extruded(c[1]);
        extruded(c[0]);
        extruded(c[2]);
        written += 3;
      }
      gNRAEffects.AddSequentialIndices(written);
      gNRAEffects.EndElement();
    }
    gNRAEffects.EndBatch();

    if (!beginBatch(pass, GL_LESS)) return;
    written = 0;
    if (gNRAEffects.BeginElement(PRIMITIVE_TRIANGLES)) {
      const float* c[3];
      for (int32_t t = 0; t < TriangleCount(); ++t) {
        if (!lit(t, c)) continue;
        for (const float* v : c) gNRAEffects.AddPosition(v[0], v[1], v[2]);
        written += 3;
      }
      gNRAEffects.AddSequentialIndices(written);
      gNRAEffects.EndElement();
    }
    gNRAEffects.EndBatch();
  }
}

void CMeshModel::BuildGlowOutline(const float colour[4], const CVertexData* vertexData,
                                  bool depthTested) {
  // The light into the model's space.
  const Matrix toModel = gRenderState.objectMatrix.InverseMatrix();
  const Vector light = toModel * gRenderState.lightVector;
  const float lightInModel[4] = {light.x, light.y, light.z, light.w};
  ComputeTriangleNormals(vertexData);
  ComputeTriangleDistances(lightInModel);
  const float size = gGlobalFeel ? gGlobalFeel->Glow_size : 2.0f;

  if (!gNRAEffects.BeginBatch()) return;
  CRenderShader* shader = gNRAEffects.Shader();
  PlaceBatch(vertexData);
  if (CRenderShaderStages* stage = gNRAEffects.Stager())
    stage->texture0 = gTextureManager ? gTextureManager->GetGLName(kGlowTextureSlot) : 0;
  shader->SetBlendKind(4);
  shader->rgbgenType = RGBGEN_CONSTANT;
  shader->SetConstantColor(colour);
  shader->depthWrite = 0;
  if (!depthTested) shader->depthFunc = GL_ALWAYS;
  int written = 0;
  if (gNRAEffects.BeginElement(PRIMITIVE_QUADS)) {
    int segments = 0;
    for (const sMeshEdge& edge : edges) {
      const int32_t first = edge.triangles[0], second = edge.triangles[1];
      const bool firstLit = first >= 0 && Facing(*this, first) > 0;
      const bool secondLit = second >= 0 && Facing(*this, second) > 0;
      if (firstLit == secondLit) continue;
      const float* p = CurrentPosition(*this, vertexData, edge.vertexIndices[0]);
      const float* q = CurrentPosition(*this, vertexData, edge.vertexIndices[1]);
      if (!p || !q) continue;
      for (int32_t triangle : edge.triangles) {
        if (triangle < 0 || size_t(triangle) >= triangleNormals.size()) continue;
        // The table of segments is full: the rest of the outline is left out.
        if (segments == kMaxGlowSegments) break;
        ++segments;
        CVector3 n = triangleNormals[size_t(triangle)];
        const float length = std::sqrt(n.dot(n));
        n = length > 0 ? n * (size / length) : CVector3(0, 0, 0);
        const float corners[4][5] = {{p[0], p[1], p[2], 0, 0},
                                     {q[0], q[1], q[2], 1, 0},
                                     {q[0] + n.x, q[1] + n.y, q[2] + n.z, 1, 1},
                                     {p[0] + n.x, p[1] + n.y, p[2] + n.z, 0, 1}};
        for (const auto& c : corners) {
          gNRAEffects.SetTexCoord0(c[3], c[4]);
          gNRAEffects.AddPosition(c[0], c[1], c[2]);
        }
        written += 4;
      }
    }
    gNRAEffects.AddSequentialIndices(written);
    gNRAEffects.EndElement();
  }
  gNRAEffects.EndBatch();
}
