// The mesh model's drawing operations, which a mesh object's draw routine chooses among: the
// render-pass choice, the lit and coloured passes with the common effect, the light-mapped and
// textured draws, and the wireframe and debug views. The OpenGL passes themselves are in
// MeshPasses.
#include <GL/gl.h>

#include "mesh/animation/AnimPose.h"
#include "mesh/MeshLightmapLayer.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshPasses.h"
#include "mesh/ModelOwner.h"
#include "properties/GlobalFeel.h"
#include "properties/RenderingFeel.h"
#include "render/GLProjection.h"
#include "render/GLTable.h"
#include "render/Gizmos.h"
#include "render/RenderState.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"

namespace {

// The system texture slots of the two common effects.
constexpr int kFrozenEffectSlot = 10;
constexpr int kSetOnFireEffectSlot = 12;

// Without a texture manager this yields 0, OpenGL's name for the default texture, so the overlay
// passes still get a value to bind.
GLuint SystemTexture(int slot) { return gTextureManager ? gTextureManager->GetGLName(slot) : 0; }

// The environment-map and emboss passes the model's materials ask for.
void DrawExtraPasses(CMeshModel& model, const float colour[4]) {
  // The environment pass runs once however many kinds are reported, and a model without an owner
  // hands it texture 0.
  if (model.GetEnvMapShaderKinds()) {
    DrawEnvironmentPass(model, model.owner ? model.owner->GetEnvironmentTexture() : 0, colour);
  }
  if (model.HasShaderKind(5)) DrawEmbossPass(model);
}

// The vertex-colour pass when the light map's colours fit the model and it is near enough;
// false when they do not apply.
bool DrawVertexLighting(CMeshModel& model, const CMeshLightmapLayer& lightmap) {
  // With no rendering settings loaded, the distance limit falls back to 1.
  const float threshold = gRenderingFeel ? gRenderingFeel->Lightmapped_objects_threshold : 1;
  const uint8_t* colours = lightmap.Colours();
  // The negated comparison also refuses a NaN distance, which a plain "greater than" test would
  // let through.
  if (lightmap.vertexCount != model.VertexCount() || !colours ||
      !(model.lightmapDistance <= threshold)) {
    return false;
  }
  GLEnable(GL_LIGHTING);
  DrawVertexColourPass(model, colours);
  GLDisable(GL_LIGHTING);
  return true;
}

}  // namespace

// The kinds are looked up in the owner's main model, but the chosen pass is stored in this one. On
// false, renderPass keeps its former value, so the caller must not draw on that result.
bool CMeshModel::SelectMeshRenderPass(int32_t pass) {
  const CMeshModel* model = owner ? owner->GetMainModel() : this;
  const uint32_t mask = model ? model->shaderKindMask : 0;
  // Each pass accepts a set of shader-kind bits. A mask of 0x06 fails pass 0 (0x06 & 0x39 is 0)
  // but passes 1 and 2; any other pass number wants no bits and is refused.
  const uint32_t wanted = pass == 0 ? 0x39u : pass == 1 ? 4u : pass == 2 ? 2u : 0u;
  if ((mask & wanted) == 0) return false;
  renderPass = pass;
  return true;
}

// Leaves GL_LIGHTING as the caller set it, unlike RenderLit, which runs the same two steps in
// white between enabling and disabling it.
void CMeshModel::RenderColored(const float colour[4], int blendMode) {
  if (TriangleCount() == 0) return;
  DrawExtraPasses(*this, colour);
  RenderMeshMainPass(*this, colour, blendMode);
}

int CMeshModel::RenderLit() {
  if (TriangleCount() == 0) return 0;
  GLEnable(GL_LIGHTING);
  const float white[4] = {1, 1, 1, 1};
  GLColor4V(white);
  DrawExtraPasses(*this, white);
  RenderMeshMainPass(*this, white, 0);
  // Lighting goes off before the early return below, so it is off on either path and the overlays
  // start unlit.
  GLDisable(GL_LIGHTING);
  if ((effectMode != 1 && effectMode != 2) || !gGlobalFeel) return 0;
  const Vector& setting =
      effectMode == 1 ? gGlobalFeel->Frozen_effect_color : gGlobalFeel->Set_on_fire_effect_color;
  // A copy, because the fade below changes the alpha and the setting is shared by every model.
  float colour[4] = {setting.x, setting.y, setting.z, setting.w};
  // The overlay fades out over the last 0.8 of the effect's time. With 0.4 left the alpha is
  // multiplied by 0.5, and at exactly 0.8 the factor is 1, so the fade starts without a jump.
  if (effectEnd - effectTime <= 0.8f) colour[3] *= (effectEnd - effectTime) * 1.25f;
  // The factor is 1 / 0.6: the fraction is 0.5 after 0.3 and 1 after 0.6. It is not clamped here
  // and goes on growing past 1.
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

// Vertex colours are tried first; the texture pass is the fallback when they do not fit the model
// or it is too far away. That fallback runs without enabling lighting, over a current colour of
// opaque black.
void CMeshModel::DrawLightmapped(const CMeshLightmapLayer& lightmap) {
  if (TriangleCount() == 0 || DrawVertexLighting(*this, lightmap)) return;
  GLColor4(0, 0, 0, 1);
  DrawLightmapTexturePass(*this, lightmap.GetLayerTexture());
}

// Differs from DrawLightmapped only in the fallback, which runs with lighting on and keeps the
// caller's current colour.
void CMeshModel::DrawLitOrLightmapped(const CMeshLightmapLayer& lightmap) {
  if (TriangleCount() == 0 || DrawVertexLighting(*this, lightmap)) return;
  GLEnable(GL_LIGHTING);
  DrawLightmapTexturePass(*this, lightmap.GetLayerTexture());
  GLDisable(GL_LIGHTING);
}

void CMeshModel::DrawTextured(GLuint texture) {
  GLColor4(1, 1, 1, 1);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(texture);
  DrawLightmapLayer(*this);
  GLDisable(GL_TEXTURE_2D);
}

void CMeshModel::DrawProjected(const CMeshLightmapLayer& lightmap) {
  if (TriangleCount() == 0) return;
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(lightmap.GetLayerTexture());
  DrawProjectedTexturePass(*this, lightmap.GetLayerTexture());
  GLDisable(GL_TEXTURE_2D);
}

void CMeshModel::DrawNormals() {
  GLColor4(1, 1, 1, 1);
  GLBegin(GL_LINES);
  for (const sMeshVertex& v : vertices) {
    // Each line runs from the vertex to the vertex plus its normal, so its length shows the
    // normal's length: position (2, 0, 0) with normal (0, 1, 0) ends at (2, 1, 0).
    GLVertex3V(v.position);
    GLVertex3(v.position[0] + v.normal[0], v.position[1] + v.normal[1],
              v.position[2] + v.normal[2]);
  }
  GLEnd();
}

void CMeshModel::DrawWireframe() {
  if (TriangleCount() == 0) return;
  const bool markers = gRenderingFeel && gRenderingFeel->Draw_all_subobjects_in_wireframe;
  if (wireIndices.empty()) {
    // Without wire indices the filled triangles are drawn as outlines. The polygon mode is global
    // GL state, so it must return to GL_FILL before leaving or later draws would be outlines too.
    GLPolygonMode(GL_LINE);
    DrawTriangles();
    if (markers) DrawMountMarkers();
    GLPolygonMode(GL_FILL);
    return;
  }
  // A wire index outside the vectors (a text model is not checked when read) draws no lines
  // rather than reading past them.
  bool inside = true;
  // The unsigned cast covers negative indices as well: -1 becomes 4294967295, which is never below
  // the vector count here.
  for (int32_t index : wireIndices) inside = inside && uint32_t(index) < vectors.size();
  static_assert(sizeof(Vector) == 4 * sizeof(float), "vectors are four floats each");
  // Lines take indices in pairs, so clearing the lowest bit drops an odd last one: 7 indices draw
  // 3 lines. Since the list is not empty, passing the check also proves that vectors[0] exists.
  if (inside) DrawIndexedLines(&vectors[0].x, wireIndices.data(), int(wireIndices.size() & ~size_t(1)));
  if (markers) DrawMountMarkers();
}

bool CMeshModel::IsNamedNode(int32_t index) const {
  for (int i = 0; i <= NODE_RIGHT_EYELID_DOWN; ++i) {
    if (namedNodes[i] == index) return true;
  }
  return false;
}

// ---- hierarchy, markers and boxes ----

void CMeshModel::DrawHierarchy(const sAnimPose* pose) {
  if (nodes.empty()) return;
  GLPushMatrix();
  // The walk's placements are relative to the model, so the owner's matrix has to be on the stack
  // before it starts.
  GLMultMatrix(GetOwnerMatrix());
  DrawHierarchyNode(0, pose);
  GLPopMatrix();
}

// Returns the node index at which the walk ended, or NodeCount() when the start index is out of
// range.
int32_t CMeshModel::DrawHierarchyNode(int32_t node, const sAnimPose* pose) {
  if (node < 0 || node >= NodeCount()) return NodeCount();
  // The walk keeps each node's placement below the current matrix, so the GL's matrix stack
  // never grows with the depth of a file-given tree: every gizmo is drawn under one push.
  struct sPlaced {
    Matrix matrix;
    int32_t kind;
    // True only for the made-up parent of the start node.
    bool root;
  };
  const sHierarchyNode* first = nodes.data() + node;
  const sHierarchyNode* end = nodes.data() + nodes.size();
  const sPlaced start{Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0, true};
  bool whole = true;
  const sHierarchyNode* after = WalkHierarchy(
      first, end, start,
      [&](const sHierarchyNode& child, const sPlaced& parent) {
        Matrix local;
        child.GetLocalMatrix(local, pose, nullptr);
        // The start node takes its local matrix alone, and each deeper node multiplies its own
        // onto its parent's: a parent moved 2 along x and a child moved 3 end up at 5.
        const sPlaced placed{parent.root ? local : parent.matrix * local, child.kind, false};
        // The start node draws no gizmo; it only passes its placement down.
        if (parent.root) return placed;
        // A link is drawn when either end is a bone, in the parent's frame. Its vector is the
        // translation of the child's rest matrix, so it shows the rest offset even when a pose is
        // given.
        if (child.kind == sHierarchyNode::KIND_BONE || parent.kind == sHierarchyNode::KIND_BONE) {
          GLPushMatrix();
          GLMultMatrix(parent.matrix);
          const Matrix& rest = child.restMatrix;
          DrawVectorGizmo(Vector(rest.m[12], rest.m[13], rest.m[14], 0));
          GLPopMatrix();
        }
        // Independent of the bone test, so one node can get both gizmos. This one sits in the
        // node's own frame.
        if (child.kind == sHierarchyNode::KIND_TRACKED_BONE || IsNamedNode(child.index)) {
          GLPushMatrix();
          GLMultMatrix(placed.matrix);
          DrawEmitterGizmo();
          GLPopMatrix();
        }
        return placed;
      },
      &whole);
  return int32_t(after - nodes.data());
}

void CMeshModel::DrawMountMarkers() {
  for (const Matrix* matrix : mountMatrices) {
    // Entries may be null, and those are skipped.
    if (matrix) DrawMarkerAt(*matrix);
  }
}

void CMeshModel::DrawMarkerAt(const Matrix& matrix) {
  GLPushMatrix();
  GLMultMatrix(matrix);
  DrawEmitterGizmo();
  GLPopMatrix();
}

void CMeshModel::DrawMarker() {
  if (TriangleCount() == 0) return;
  GLPushMatrix();
  // The marker is scaled to a tenth of the model's animated width along x: a model 5 wide gets a
  // scale of 0.5.
  GLScaleUniform(0.1f * (animatedBounds.max.x - animatedBounds.min.x));
  DrawEmitterGizmo();
  GLPopMatrix();
}

void CMeshModel::DrawBoundingBox() {
  if (TriangleCount() == 0) return;
  ::DrawBoundingBox(animatedBounds);
}

// The vertex count is tested first, so the bounds of an empty model are not consulted. The answer
// is only as current as animatedBounds.
bool CMeshModel::IsVisible() const { return VertexCount() > 0 && animatedBounds.IsInFrustum(); }
