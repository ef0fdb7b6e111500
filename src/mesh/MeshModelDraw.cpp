// The mesh model's drawing operations, which a mesh object's draw routine chooses among: the
// render-pass choice, the lit and coloured passes with the common effect, and the wireframe and
// debug views. The OpenGL passes themselves are in MeshPasses.
#include <GL/gl.h>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshPasses.h"
#include "properties/GlobalFeel.h"
#include "render/GLTable.h"
#include "render/RenderState.h"
#include "render/TextureManager.h"
#include "world/MeshTemplate.h"

namespace {

// The system texture slots of the two common effects.
constexpr int kFrozenEffectSlot = 10;
constexpr int kSetOnFireEffectSlot = 12;

GLuint SystemTexture(int slot) { return gTextureManager ? gTextureManager->GetGLName(slot) : 0; }

}  // namespace

bool CMeshModel::SelectMeshRenderPass(int32_t pass) {
  const CMeshModel* model = owner ? owner->GetMainModel() : this;
  const uint32_t mask = model ? model->shaderKindMask : 0;
  const uint32_t wanted = pass == 0 ? 0x39u : pass == 1 ? 4u : pass == 2 ? 2u : 0u;
  if ((mask & wanted) == 0) return false;
  renderPass = pass;
  return true;
}

void CMeshModel::RenderColored(const float colour[4], int blendMode) {
  if (TriangleCount() == 0) return;
  RenderMeshMainPass(*this, colour, blendMode);
}

int CMeshModel::RenderLit() {
  if (TriangleCount() == 0) return 0;
  GLEnable(GL_LIGHTING);
  const float white[4] = {1, 1, 1, 1};
  RenderMeshMainPass(*this, white, 0);
  GLDisable(GL_LIGHTING);
  if ((effectMode != 1 && effectMode != 2) || !gGlobalFeel) return 0;
  const Vector& setting =
      effectMode == 1 ? gGlobalFeel->Frozen_effect_color : gGlobalFeel->Set_on_fire_effect_color;
  float colour[4] = {setting.x, setting.y, setting.z, setting.w};
  if (effectEnd - effectTime <= 0.8f) colour[3] *= (effectEnd - effectTime) * 1.25f;
  const float fraction = (effectTime - effectStart) * 1.6666666f;
  if (effectMode == 1) {
    DrawFrozenOverlay(*this, SystemTexture(kFrozenEffectSlot), colour, fraction);
  } else {
    DrawFireOverlay(*this, SystemTexture(kSetOnFireEffectSlot), colour, fraction,
                    effectTime - effectStart);
  }
  return 0;
}

void CMeshModel::DrawLit() {
  GLEnable(GL_LIGHTING);
  DrawTriangles();
  GLDisable(GL_LIGHTING);
}

void CMeshModel::DrawTriangles() {
  if (TriangleCount() == 0 || vertices.empty()) return;
  DrawLitTriangles(vertices.data(), triangles.data(), int(triangles.size()));
}

void CMeshModel::DrawNormals() {
  GLColor4(1, 1, 1, 1);
  GLBegin(GL_LINES);
  for (const sMeshVertex& v : vertices) {
    GLVertex3V(v.position);
    GLVertex3(v.position[0] + v.normal[0], v.position[1] + v.normal[1],
              v.position[2] + v.normal[2]);
  }
  GLEnd();
}

void CMeshModel::DrawWireframe() {
  if (TriangleCount() == 0) return;
  if (wireIndices.empty()) {
    GLPolygonMode(GL_LINE);
    DrawTriangles();
    GLPolygonMode(GL_FILL);
    return;
  }
  // A wire index outside the vectors (a text model is not checked when read) draws nothing
  // rather than reading past them.
  for (int32_t index : wireIndices) {
    if (uint32_t(index) >= vectors.size()) return;
  }
  static_assert(sizeof(Vector) == 4 * sizeof(float), "vectors are four floats each");
  DrawIndexedLines(&vectors[0].x, wireIndices.data(), int(wireIndices.size() & ~size_t(1)));
}

bool CMeshModel::IsNamedNode(int32_t index) const {
  for (int i = 0; i <= NODE_RIGHT_EYELID_DOWN; ++i) {
    if (namedNodes[i] == index) return true;
  }
  return false;
}
