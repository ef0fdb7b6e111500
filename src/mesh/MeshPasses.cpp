#include "mesh/MeshPasses.h"

#include <algorithm>
#include <cstddef>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "render/GLTable.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureUpload.h"

namespace {

constexpr int kRecordBytes = int(sizeof(sMeshVertex));

void PointArraysAt(const sMeshVertex* records, bool normals) {
  GLEnableClientState(GL_VERTEX_ARRAY);
  GLVertexPointer3(kRecordBytes, records->position);
  GLEnableClientState(GL_TEXTURE_COORD_ARRAY);
  GLTexCoordPointer2(records->uv, kRecordBytes);
  if (normals) {
    GLEnableClientState(GL_NORMAL_ARRAY);
    GLNormalPointer(records->normal, kRecordBytes);
  }
}

void ReleaseArrays() {
  GLDisableClientState(GL_NORMAL_ARRAY);
  GLDisableClientState(GL_TEXTURE_COORD_ARRAY);
  GLDisableClientState(GL_VERTEX_ARRAY);
}

// Triangles [first, end) of the index array in one draw.
void DrawTriangleRange(const int32_t* triangles, int32_t first, int32_t end) {
  if (end <= first) return;
  GLDrawElements(GL_TRIANGLES, 3 * (end - first), GL_UNSIGNED_INT, triangles + 3 * size_t(first));
  gRenderStatistics.AddTriangles(end - first);
}

bool LightingOn() {
  GLint on = 0;
  gGL.GetIntegerv(GL_LIGHTING, &on);
  return on != 0;
}

// The material's texture, lighting, culling and alpha test around its range's draw.
void DrawMaterialRange(const CMeshModel& model, const CMeshMaterial& material, int32_t first,
                       int32_t end, bool lighting) {
  if (material.boundTexture >= 0) GLBindTexture(GLuint(material.boundTexture));
  const bool unlit = material.fullbright && lighting;
  if (unlit) GLDisable(GL_LIGHTING);
  if (material.twoSided) {
    GLDisable(GL_CULL_FACE);
    if (lighting) gGL.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  }
  if (material.alphaTest) GLEnable(GL_ALPHA_TEST);
  DrawTriangleRange(model.triangles.data(), first, end);
  if (material.alphaTest) GLDisable(GL_ALPHA_TEST);
  if (material.twoSided) {
    GLEnable(GL_CULL_FACE);
    if (lighting) gGL.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  }
  if (unlit) GLEnable(GL_LIGHTING);
}

// Visits every enabled material with its triangle range, clamped to the model's triangles.
template <class Visit>
void ForEachEnabledMaterial(const CMeshModel& model, Visit&& visit) {
  const int32_t count = model.TriangleCount();
  int32_t first = 0;
  for (const CMeshMaterial* m = model.materials; m; m = m->next) {
    const int32_t end = std::clamp(m->triangleEnd, first, count);
    if (m->enabled) visit(*m, first, end);
    first = end;
  }
}

int MainPassPreset(const CMeshMaterial& material, int32_t pass, int blendMode) {
  const int32_t kind = material.shaderKind;
  switch (blendMode) {
    case 0:
      return MaterialPassPreset(kind, pass);
    case 1:
      if (kind == 0 && pass == 0) return 1;
      return (kind == 2 && pass == 1) || (kind == 1 && pass == 2) ? 2 : -1;
    case 2:
      return 2;
    case 4:
      if ((kind == 0 && pass == 0) || (kind == 2 && pass == 1)) return 4;
      return kind == 1 && pass == 2 ? 2 : -1;
    default:
      return -2;  // the current blend stays
  }
}

void DrawOverlay(CMeshModel& model, GLuint texture, const float colour[4], float fraction,
                 const float* fireTime) {
  const int32_t count = int32_t(model.sortedTriangles.size() / 3);
  if (count == 0 || model.vertices.empty() || !(fraction > 0)) return;
  const int32_t drawn = int32_t(std::min<double>(count, double(count) * fraction));
  PointArraysAt(model.vertices.data(), false);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(texture);
  GLColor4V(colour);
  GLSetBlendMode(2);
  GLDisable(GL_CULL_FACE);
  if (fireTime) {
    gGL.MatrixMode(GL_TEXTURE);
    gGL.PushMatrix();
    gGL.Translatef(0, -0.4f * *fireTime, 0);
    gGL.Rotatef(-10 * *fireTime, 0, 0, 1);
  }
  DrawTriangleRange(model.sortedTriangles.data(), 0, drawn);
  if (fireTime) {
    gGL.PopMatrix();
    gGL.MatrixMode(GL_MODELVIEW);
  }
  GLEnable(GL_CULL_FACE);
  GLSetBlendMode(0);
  GLDisable(GL_TEXTURE_2D);
  ReleaseArrays();
}

}  // namespace

int MaterialPassPreset(int32_t shaderKind, int32_t renderPass) {
  if (shaderKind == 0 && renderPass == 0) return 0;
  if (shaderKind == 2 && renderPass == 1) return 4;
  if (shaderKind == 1 && renderPass == 2) return 2;
  return -1;
}

void RenderMeshMainPass(CMeshModel& model, const float colour[4], int blendMode) {
  if (model.vertices.empty()) return;
  const bool tinted = colour[3] != 1;
  bool alphaChanged = false;
  if (tinted) {
    gGL.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    for (const CMeshMaterial* m = model.materials; m && !alphaChanged; m = m->next)
      alphaChanged = m->alphaTest;
    if (alphaChanged) GLAlphaFunc(GL_GEQUAL, colour[3] * 0.5f);
  }
  const bool lighting = LightingOn();
  GLColor4V(colour);
  GLEnable(GL_TEXTURE_2D);
  PointArraysAt(model.vertices.data(), true);
  ForEachEnabledMaterial(model, [&](const CMeshMaterial& m, int32_t first, int32_t end) {
    const int preset = MainPassPreset(m, model.renderPass, blendMode);
    if (preset == -1) return;
    if (preset >= 0) GLSetBlendMode(preset);
    DrawMaterialRange(model, m, first, end, lighting);
  });
  ReleaseArrays();
  GLDisable(GL_TEXTURE_2D);
  GLSetBlendMode(0);
  if (tinted) {
    const float white[4] = {1, 1, 1, 1};
    gGL.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    if (alphaChanged) GLAlphaFunc(GL_GEQUAL, 0.5f);
  }
}

void DrawFrozenOverlay(CMeshModel& model, GLuint texture, const float colour[4], float fraction) {
  DrawOverlay(model, texture, colour, fraction, nullptr);
}

void DrawFireOverlay(CMeshModel& model, GLuint texture, const float colour[4], float fraction,
                     float time) {
  DrawOverlay(model, texture, colour, fraction, &time);
}

void DrawLitTriangles(const sMeshVertex* records, const int32_t* indices, int count) {
  if (!records || !indices || count <= 0) return;
  GLDisable(GL_CULL_FACE);
  GLEnableClientState(GL_VERTEX_ARRAY);
  GLVertexPointer3(kRecordBytes, records->position);
  GLEnableClientState(GL_NORMAL_ARRAY);
  GLNormalPointer(records->normal, kRecordBytes);
  GLDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, indices);
  gRenderStatistics.AddTriangles(count / 3);
  GLDisableClientState(GL_NORMAL_ARRAY);
  GLDisableClientState(GL_VERTEX_ARRAY);
  GLEnable(GL_CULL_FACE);
}

void DrawIndexedLines(const float* positions, const int32_t* indices, int count) {
  if (!positions || !indices || count <= 0) return;
  GLDisable(GL_CULL_FACE);
  GLEnableClientState(GL_VERTEX_ARRAY);
  gGL.VertexPointer(3, GL_FLOAT, 4 * sizeof(float), positions);
  GLDrawElements(GL_LINES, count, GL_UNSIGNED_INT, indices);
  GLDisableClientState(GL_VERTEX_ARRAY);
  GLEnable(GL_CULL_FACE);
}
