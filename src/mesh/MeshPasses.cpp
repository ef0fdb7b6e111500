/*
 * Draws mesh models through OpenGL client arrays that point straight into the vertex records,
 * mostly one indexed draw per enabled material. A typical pass sets up arrays and texture units,
 * walks the material list for triangle ranges, picks a blend preset from the shader kind and often
 * the model's render pass, and lets a helper switch material flags around the draw. The overlays
 * instead draw a prefix of the sorted triangle copy, and the sprites build quads in eye space.
 * What the functions share is the GL state itself: many end by writing fixed resting values such
 * as blend preset 0, arrays off and unit 0 active, so the order of set-up and reset matters.
 */
#include "mesh/MeshPasses.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/GLTable.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureUpload.h"

namespace {

// Positions, normals and coordinates are interleaved in one record, so each pointer into the
// records needs the whole record size as its stride.
constexpr int kRecordBytes = int(sizeof(sMeshVertex));

// GL keeps only the address, so the records must stay in place and alive until the draw has been
// issued.
void PointPositionsAt(const sMeshVertex* records) {
  GLEnableClientState(GL_VERTEX_ARRAY);
  GLVertexPointer3(kRecordBytes, records->position);
}

void PointNormalsAt(const sMeshVertex* records) {
  GLEnableClientState(GL_NORMAL_ARRAY);
  GLNormalPointer(records->normal, kRecordBytes);
}

// Texture coordinates of the records for one texture unit (0 or 1).
void PointCoordsAt(int unit, const float* coords) {
  // The enable and the pointer below act on the selected client unit. Unit 0 is not selected
  // explicitly, so it has to be the current client unit on entry; the switch back after unit 1
  // keeps that true.
  if (unit) GLClientActiveTexture(GL_TEXTURE1_ARB);
  GLEnableClientState(GL_TEXTURE_COORD_ARRAY);
  GLTexCoordPointer2(coords, kRecordBytes);
  if (unit) GLClientActiveTexture(GL_TEXTURE0_ARB);
}

void PointArraysAt(const sMeshVertex* records, bool normals) {
  PointPositionsAt(records);
  PointCoordsAt(0, records->uv);
  if (normals) PointNormalsAt(records);
}

// Every array any pass may have switched on, on both units.
void ReleaseArrays() {
  // Unit 1 goes first so that client unit 0 is selected again for the disables below. Selecting a
  // unit needs multitexture support, hence the test.
  if (GLHasMultitexture()) {
    GLClientActiveTexture(GL_TEXTURE1_ARB);
    GLDisableClientState(GL_TEXTURE_COORD_ARRAY);
    GLClientActiveTexture(GL_TEXTURE0_ARB);
  }
  GLDisableClientState(GL_COLOR_ARRAY);
  GLDisableClientState(GL_NORMAL_ARRAY);
  GLDisableClientState(GL_TEXTURE_COORD_ARRAY);
  GLDisableClientState(GL_VERTEX_ARRAY);
}

// Triangles [first, end) of the index array in one draw.
void DrawTriangleRange(const int32_t* triangles, int32_t first, int32_t end) {
  // An empty or reversed range must stop here, as the count passed to GL would otherwise be zero
  // or negative.
  if (end <= first) return;
  // Bounds count triangles, three indices each: the range [2, 5) starts at index 6 and draws 9
  // indices. The offset is widened to size_t before multiplying so that it cannot overflow 32
  // bits.
  GLDrawElements(GL_TRIANGLES, 3 * (end - first), GL_UNSIGNED_INT, triangles + 3 * size_t(first));
  gRenderStatistics.AddTriangles(end - first);
}

// Passes ask once before their material loop and hand the answer down, because the loop itself
// switches lighting for fullbright materials.
bool LightingOn() {
  GLint on = 0;
  gGL.GetIntegerv(GL_LIGHTING, &on);
  return on != 0;
}

// Which of a material's flags a pass applies around the material's draw.
enum : unsigned {
  APPLY_TEXTURE = 1,     // bind its texture on the active unit
  APPLY_FULLBRIGHT = 2,  // lighting off for a fullbright material
  APPLY_TWO_SIDED = 4,   // culling off (and the two-sided light model with lighting)
  APPLY_ALPHA_TEST = 8,
  // The sum of the four bits above (1 + 2 + 4 + 8); a new flag has to be added here too, or
  // default draws will ignore it.
  APPLY_ALL = 15,
};

// The material's flags around draw(); each is put back after the material.
template <class Draw>
void DrawMaterialRange(const CMeshMaterial& material, bool lighting, unsigned apply, Draw&& draw) {
  // A negative boundTexture binds nothing, so the draw uses whatever the active unit already has
  // bound.
  if ((apply & APPLY_TEXTURE) && material.boundTexture >= 0)
    GLBindTexture(GLuint(material.boundTexture));
  // Requiring lighting to be on means the enable after the draw cannot switch on lighting that the
  // caller had off.
  const bool unlit = (apply & APPLY_FULLBRIGHT) && material.fullbright && lighting;
  const bool twoSided = (apply & APPLY_TWO_SIDED) && material.twoSided;
  const bool alphaTest = (apply & APPLY_ALPHA_TEST) && material.alphaTest;
  if (unlit) GLDisable(GL_LIGHTING);
  if (twoSided) {
    // Culling is switched on again afterwards without being queried, so this relies on it being on
    // at entry. The two-sided light model makes back faces use the reversed normal.
    GLDisable(GL_CULL_FACE);
    if (lighting) gGL.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  }
  if (alphaTest) GLEnable(GL_ALPHA_TEST);
  draw();
  if (alphaTest) GLDisable(GL_ALPHA_TEST);
  if (twoSided) {
    GLEnable(GL_CULL_FACE);
    if (lighting) gGL.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  }
  if (unlit) GLEnable(GL_LIGHTING);
}

// Draws from the model's own index array. The callable overload serves passes that issue the draw
// themselves, such as DrawVertexColourPass.
void DrawMaterialRange(const CMeshModel& model, const CMeshMaterial& material, int32_t first,
                       int32_t end, bool lighting, unsigned apply = APPLY_ALL) {
  DrawMaterialRange(material, lighting, apply,
                    [&] { DrawTriangleRange(model.triangles.data(), first, end); });
}

// Visits every enabled material with its triangle range, clamped to the model's triangles.
template <class Visit>
void ForEachEnabledMaterial(const CMeshModel& model, Visit&& visit) {
  // Materials store only an exclusive end; each range starts where the previous one stopped, so
  // list order decides which triangles belong to which material.
  const int32_t count = model.TriangleCount();
  int32_t first = 0;
  for (const CMeshMaterial* m = model.materials; m; m = m->next) {
    // With 100 triangles and stored ends 40, 30 and 120 the ranges are [0, 40), [40, 40) and [40,
    // 100). The clamp keeps first from going backwards or past count, so visitors can get an empty
    // range but not an invalid one.
    const int32_t end = std::clamp(m->triangleEnd, first, count);
    if (m->enabled) visit(*m, first, end);
    // This advances for disabled materials as well, otherwise the next material would draw their
    // triangles.
    first = end;
  }
}

// Returns a preset to set, -1 to skip the material, or -2 to draw it without touching the blend.
// For example kind 2 in pass 1 gives 2 in blend mode 1 but 4 in blend mode 4.
int MainPassPreset(const CMeshMaterial& material, int32_t pass, int blendMode) {
  const int32_t kind = material.shaderKind;
  switch (blendMode) {
    case 0:
      return MaterialPassPreset(kind, pass);
    case 1:
      if (kind == 0 && pass == 0) return 1;
      return (kind == 2 && pass == 1) || (kind == 1 && pass == 2) ? 2 : -1;
    case 2:
      // Neither kind nor pass is looked at, so a model drawn in several render passes with this
      // mode draws its materials in each of them.
      return 2;
    case 4:
      if ((kind == 0 && pass == 0) || (kind == 2 && pass == 1)) return 4;
      return kind == 1 && pass == 2 ? 2 : -1;
    default:
      return -2;  // the current blend stays
  }
}

// A colour alpha other than 1 tints the diffuse material, and alpha-tested materials then test
// against half that alpha; EndTint puts both back.
struct sTint {
  bool tinted = false;
  bool alphaChanged = false;
};

sTint BeginTint(const CMeshModel& model, const float colour[4]) {
  sTint tint;
  // The test is for exactly 1, and the red, green and blue of the colour reach the diffuse
  // material only when it is tinted.
  tint.tinted = colour[3] != 1;
  if (!tint.tinted) return tint;
  gGL.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
  // One alpha-tested material is enough, so the walk stops at the first; disabled materials count
  // too.
  for (const CMeshMaterial* m = model.materials; m && !tint.alphaChanged; m = m->next)
    tint.alphaChanged = m->alphaTest;
  // The reference must shrink with the alpha: at colour alpha 0.5 it becomes 0.25, so a texel
  // alpha of 0.6 modulated to 0.3 still passes, where a reference of 0.5 would reject it.
  if (tint.alphaChanged) GLAlphaFunc(GL_GEQUAL, colour[3] * 0.5f);
  return tint;
}

void EndTint(const sTint& tint) {
  if (!tint.tinted) return;
  // White and 0.5 are fixed resting values, not saved ones, so a caller's own diffuse material or
  // alpha reference does not survive a tinted pass.
  const float white[4] = {1, 1, 1, 1};
  gGL.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  if (tint.alphaChanged) GLAlphaFunc(GL_GEQUAL, 0.5f);
}

// One combiner function of the colour or the alpha channel over up to three sources.
struct sCombine {
  GLint function;
  // A source of 0 marks an unused slot, and its operand is then ignored.
  GLint sources[3];
  GLint operands[3];
};

void SetCombine(const sCombine& rgb, const sCombine& alpha) {
  // Without the combiners the unit keeps plain modulation.
  if (!gGLExtensions.textureEnvCombine) return;
  GLTexEnvi(GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
  GLTexEnvi(GL_COMBINE_RGB_ARB, rgb.function);
  GLTexEnvi(GL_COMBINE_ALPHA_ARB, alpha.function);
  for (int i = 0; i < 3; ++i) {
    // Skipped slots keep older settings, which does no harm because GL_REPLACE reads only the
    // first argument and GL_MODULATE and GL_ADD_SIGNED_ARB the first two. The source and operand
    // enums are consecutive, so adding i reaches the right slot.
    if (rgb.sources[i]) {
      GLTexEnvi(GL_SOURCE0_RGB_ARB + GLenum(i), rgb.sources[i]);
      GLTexEnvi(GL_OPERAND0_RGB_ARB + GLenum(i), rgb.operands[i]);
    }
    if (alpha.sources[i]) {
      GLTexEnvi(GL_SOURCE0_ALPHA_ARB + GLenum(i), alpha.sources[i]);
      GLTexEnvi(GL_OPERAND0_ALPHA_ARB + GLenum(i), alpha.operands[i]);
    }
  }
}

// The active unit back to plain modulation without texturing.
void ResetUnit(GLenum unit) {
  // The unit stays active on return, so callers reset unit 1 first and unit 0 last to finish on
  // unit 0.
  GLActiveTexture(unit);
  // The scale is separate state from the environment mode; DrawEmbossPass raises it to 2 and later
  // draws on the unit would stay doubled.
  if (gGLExtensions.textureEnvCombine) GLTexEnvi(GL_RGB_SCALE_ARB, 1);
  GLSetTextureEnv(0);
  GLDisable(GL_TEXTURE_2D);
}

void DrawOverlay(CMeshModel& model, GLuint texture, const float colour[4], float fraction,
                 const float* fireTime) {
  const int32_t count = int32_t(model.sortedTriangles.size() / 3);
  // Written as a negated comparison so that a NaN fraction is rejected along with zero and
  // negative ones.
  if (count == 0 || model.vertices.empty() || !(fraction > 0)) return;
  // Of 1000 triangles a fraction of 0.25 draws the first 250, and 1.5 is capped at 1000. The
  // product is rounded down, so a tiny fraction can draw nothing.
  const int32_t drawn = int32_t(std::min<double>(count, double(count) * fraction));
  PointArraysAt(model.vertices.data(), false);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(texture);
  GLColor4V(colour);
  GLSetBlendMode(2);
  GLDisable(GL_CULL_FACE);
  if (fireTime) {
    GLMatrixMode(GL_TEXTURE);
    gGL.PushMatrix();
    // GL applies the last matrix call first, so coordinates are rotated and then shifted: at time
    // 2 they turn by -20 degrees and move by -0.8 in t.
    gGL.Translatef(0, -0.4f * *fireTime, 0);
    gGL.Rotatef(-10 * *fireTime, 0, 0, 1);
  }
  DrawTriangleRange(model.sortedTriangles.data(), 0, drawn);
  // The pop has to come while the texture matrix is still selected; only then does the mode return
  // to the modelview that other code expects.
  if (fireTime) {
    gGL.PopMatrix();
    GLMatrixMode(GL_MODELVIEW);
  }
  GLEnable(GL_CULL_FACE);
  GLSetBlendMode(0);
  GLDisable(GL_TEXTURE_2D);
  ReleaseArrays();
}

// The light-map texture pass, or with `projected` the planar projection of the texture.
void DrawTwoUnitPass(CMeshModel& model, GLuint texture, bool projected) {
  if (model.vertices.empty() || !GLHasMultitexture()) return;
  ++gRenderStatistics.Counters[RENDER_COUNTER_LIGHTMAPPED_DRAWS];
  const bool lighting = LightingOn();
  const sMeshVertex* records = model.vertices.data();
  PointPositionsAt(records);
  PointNormalsAt(records);
  GLActiveTexture(GL_TEXTURE0_ARB);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(texture);
  GLSetTextureEnv(1);
  // Projected coordinates are generated by GL, so unit 0 gets no coordinate array in that case.
  if (projected) {
    GLSetGroundPlaneTexGen(0.1f);
  } else {
    PointCoordsAt(0, records->lightmapUV);
  }
  PointCoordsAt(1, records->uv);
  // Unit 1 stays active through the loop, so each material's texture is bound there and the shared
  // texture on unit 0 is left alone.
  GLActiveTexture(GL_TEXTURE1_ARB);
  GLEnable(GL_TEXTURE_2D);
  if (projected) GLSetTextureEnv(2);
  ForEachEnabledMaterial(model, [&](const CMeshMaterial& m, int32_t first, int32_t end) {
    const int preset = LightmapPassPreset(m.shaderKind, model.renderPass);
    if (preset < 0) return;
    GLSetBlendMode(preset);
    if (!projected) GLSetTextureEnv(m.fullbright ? 4 : 2);
    // Fullbright is left out of the flags, so lighting stays as it was; the light-map case handles
    // such materials through the texture environment chosen above.
    DrawMaterialRange(model, m, first, end, lighting,
                      APPLY_TEXTURE | APPLY_TWO_SIDED | APPLY_ALPHA_TEST);
  });
  // Unit 0 must be reset last: the generation switches below are per unit and were set on unit 0.
  ResetUnit(GL_TEXTURE1_ARB);
  ResetUnit(GL_TEXTURE0_ARB);
  if (projected) {
    GLDisable(GL_TEXTURE_GEN_S);
    GLDisable(GL_TEXTURE_GEN_T);
  }
  ReleaseArrays();
  GLSetBlendMode(0);
}

// Quads of half-size `size` facing the camera around points given in eye space, each with its
// colour; the modelview is the identity during the draw.
template <class PointOf, class ColourOf>
void DrawEyeSpaceQuads(int count, float size, PointOf&& pointOf, ColourOf&& colourOf) {
  // In eye space x and y run parallel to the screen, so plain offsets face the camera: size 0.5
  // around (2, 3) spans 1.5 to 2.5 and 2.5 to 3.5. The modelview matrix mode must be current here.
  GLPushMatrix();
  GLLoadIdentity();
  GLBegin(GL_QUADS);
  for (int i = 0; i < count; ++i) {
    const Vector p = pointOf(i);
    const Vector colour = colourOf(i);
    GLColor4(colour.x, colour.y, colour.z, colour.w);
    GLTexCoord2(0, 0);
    GLVertex3(p.x - size, p.y - size, p.z);
    GLTexCoord2(1, 0);
    GLVertex3(p.x + size, p.y - size, p.z);
    GLTexCoord2(1, 1);
    GLVertex3(p.x + size, p.y + size, p.z);
    GLTexCoord2(0, 1);
    GLVertex3(p.x - size, p.y + size, p.z);
  }
  GLEnd();
  GLPopMatrix();
  gRenderStatistics.AddTriangles(2 * count);
}

bool DepthWritesOn() {
  GLint on = 1;
  gGL.GetIntegerv(GL_DEPTH_WRITEMASK, &on);
  return on != 0;
}

// Sprites blend over what is drawn without hiding each other: texturing on, depth writes off
// for the draw, both put back after.
template <class Draw>
void DrawSprites(GLuint texture, int blendPreset, Draw&& draw) {
  // The caller may already have depth writes off, so the mask is read and restored; texturing and
  // blending go back to fixed values instead.
  const bool depthWrites = DepthWritesOn();
  GLDepthMask(false);
  GLSetBlendMode(blendPreset);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(texture);
  draw();
  GLDisable(GL_TEXTURE_2D);
  GLSetBlendMode(0);
  GLDepthMask(depthWrites);
}

}  // namespace

int MaterialPassPreset(int32_t shaderKind, int32_t renderPass) {
  if (shaderKind == 0 && renderPass == 0) return 0;
  if (shaderKind == 2 && renderPass == 1) return 4;
  if (shaderKind == 1 && renderPass == 2) return 2;
  return -1;
}

int LightmapPassPreset(int32_t shaderKind, int32_t renderPass) {
  // Kinds 3 to 5 get -1 from MaterialPassPreset in pass 0, but here they are drawn opaque like
  // kind 0. Other pairs fall through to the common rule.
  const bool firstPassKind = shaderKind == 0 || (shaderKind >= 3 && shaderKind <= 5);
  if (firstPassKind && renderPass == 0) return 0;
  return MaterialPassPreset(shaderKind, renderPass);
}

void RenderMeshMainPass(CMeshModel& model, const float colour[4], int blendMode) {
  if (model.vertices.empty()) return;
  const sTint tint = BeginTint(model, colour);
  const bool lighting = LightingOn();
  GLColor4V(colour);
  GLEnable(GL_TEXTURE_2D);
  PointArraysAt(model.vertices.data(), true);
  // The arrays stay the same for every material's draw, so the driver may transform the
  // vertices once.
  const bool locked = gGLExtensions.compiledVertexArray && gGLEntryPoints.lockArraysEXT &&
                      gGLEntryPoints.unlockArraysEXT;
  // The lock covers the arrays as they are now, so it comes after the pointers are set and is
  // released before the arrays are switched off.
  if (locked) gGLEntryPoints.lockArraysEXT(0, GLsizei(model.vertices.size()));
  ForEachEnabledMaterial(model, [&](const CMeshMaterial& m, int32_t first, int32_t end) {
    const int preset = MainPassPreset(m, model.renderPass, blendMode);
    // This leaves only the visitor, so the walk goes on to the next material. The value -2 passes
    // on and draws with the blend already set.
    if (preset == -1) return;
    if (preset >= 0) GLSetBlendMode(preset);
    DrawMaterialRange(model, m, first, end, lighting);
  });
  if (locked) gGLEntryPoints.unlockArraysEXT();
  ReleaseArrays();
  GLDisable(GL_TEXTURE_2D);
  GLSetBlendMode(0);
  EndTint(tint);
}

void DrawEnvironmentPass(CMeshModel& model, GLuint environmentTexture, const float colour[4]) {
  if (model.vertices.empty()) return;
  const sTint tint = BeginTint(model, colour);
  if (GLHasMultitexture()) {
    const bool lighting = LightingOn();
    const sMeshVertex* records = model.vertices.data();
    GLColor4V(colour);
    PointPositionsAt(records);
    if (lighting) PointNormalsAt(records);
    PointCoordsAt(0, records->uv);
    // Unit 1: the environment over the material by the material's alpha; the alpha is the
    // primary colour's.
    GLActiveTexture(GL_TEXTURE1_ARB);
    GLEnable(GL_TEXTURE_2D);
    GLBindTexture(environmentTexture);
    // Interpolation weighs the previous unit's colour by its alpha and the environment by the
    // rest: a material alpha of 0.25 gives a quarter material and three quarters environment.
    SetCombine({GL_INTERPOLATE_ARB,
                {GL_PREVIOUS_ARB, GL_TEXTURE, GL_PREVIOUS_ARB},
                {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA}},
               {GL_REPLACE, {GL_PRIMARY_COLOR_ARB, 0, 0}, {GL_SRC_ALPHA, 0, 0}});
    const bool reflection = gGLExtensions.texgenReflection;
    if (reflection) {
      for (GLenum coord : {GL_S, GL_T, GL_R}) gGL.TexGeni(coord, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
      GLEnable(GL_TEXTURE_GEN_S);
      GLEnable(GL_TEXTURE_GEN_T);
      GLEnable(GL_TEXTURE_GEN_R);
      GLMatrixMode(GL_TEXTURE);
      // Texture matrices belong to the active unit, so this saves the one of unit 1.
      gGL.PushMatrix();
      gGL.LoadIdentity();
      // Scaling applies first, then the shift: reflection components from -1 to 1 land between
      // 0.25 and 0.75.
      gGL.Translatef(0.5f, 0.5f, 0.5f);
      gGL.Scalef(0.25f, 0.25f, 0.25f);
      GLMatrixMode(GL_MODELVIEW);
    } else {
      GLSetSphereMapTexGen(1);
    }
    // Unit 0: the material texture lit by the primary colour, keeping the texture's alpha.
    GLActiveTexture(GL_TEXTURE0_ARB);
    GLEnable(GL_TEXTURE_2D);
    SetCombine({GL_MODULATE, {GL_TEXTURE, GL_PRIMARY_COLOR_ARB, 0}, {GL_SRC_COLOR, GL_SRC_COLOR, 0}},
               {GL_REPLACE, {GL_TEXTURE, 0, 0}, {GL_SRC_ALPHA, 0, 0}});
    ForEachEnabledMaterial(model, [&](const CMeshMaterial& m, int32_t first, int32_t end) {
      // The kind alone decides; the model's render pass is not consulted here.
      if (m.shaderKind != 3 && m.shaderKind != 4) return;
      GLSetBlendMode(m.shaderKind == 3 ? 4 : 1);
      DrawMaterialRange(model, m, first, end, lighting);
    });
    // The generation switches and the saved texture matrix belong to unit 1, so it has to be
    // selected again before they are undone.
    GLActiveTexture(GL_TEXTURE1_ARB);
    if (reflection) {
      GLDisable(GL_TEXTURE_GEN_R);
      GLMatrixMode(GL_TEXTURE);
      gGL.PopMatrix();
      GLMatrixMode(GL_MODELVIEW);
    }
    GLSetSphereMapTexGen(0);
    ResetUnit(GL_TEXTURE1_ARB);
    ResetUnit(GL_TEXTURE0_ARB);
    ReleaseArrays();
    GLSetBlendMode(0);
  }
  EndTint(tint);
}

void DrawEmbossPass(CMeshModel& model) {
  if (model.vertices.empty() || !GLHasMultitexture()) return;
  const sMeshVertex* records = model.vertices.data();
  GLSetBlendMode(6);
  PointPositionsAt(records);
  PointCoordsAt(0, records->uv);
  // Without emboss generation (no driver here has it) the second unit reads the same
  // coordinates, so the relief cancels and the pass only darkens by half.
  PointCoordsAt(1, records->uv);
  GLActiveTexture(GL_TEXTURE0_ARB);
  GLEnable(GL_TEXTURE_2D);
  SetCombine({GL_MODULATE, {GL_PRIMARY_COLOR_ARB, GL_TEXTURE, 0}, {GL_SRC_COLOR, GL_SRC_COLOR, 0}},
             {GL_REPLACE, {GL_TEXTURE, 0, 0}, {GL_SRC_ALPHA, 0, 0}});
  // The doubling affects colour only: a primary colour of 1 and a texel of 0.5 give 1, with larger
  // results clamped.
  if (gGLExtensions.textureEnvCombine) GLTexEnvi(GL_RGB_SCALE_ARB, 2);
  GLActiveTexture(GL_TEXTURE1_ARB);
  GLEnable(GL_TEXTURE_2D);
  // The signed add yields the inverted texel alpha plus the previous alpha minus 0.5; with both
  // alphas at 0.7 that is 0.3 + 0.7 - 0.5 = 0.5.
  SetCombine({GL_REPLACE, {GL_PREVIOUS_ARB, 0, 0}, {GL_SRC_COLOR, 0, 0}},
             {GL_ADD_SIGNED_ARB,
              {GL_TEXTURE, GL_PREVIOUS_ARB, 0},
              {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, 0}});
  ForEachEnabledMaterial(model, [&](const CMeshMaterial& m, int32_t first, int32_t end) {
    if (m.shaderKind != 5) return;
    if (m.boundTexture >= 0) {
      GLActiveTexture(GL_TEXTURE0_ARB);
      GLBindTexture(GLuint(m.boundTexture));
      GLActiveTexture(GL_TEXTURE1_ARB);
      GLBindTexture(GLuint(m.boundTexture));
    }
    // Both units already have the texture bound, so only the two-sided flag is applied; passing
    // lighting as false leaves the light model untouched.
    DrawMaterialRange(model, m, first, end, false, APPLY_TWO_SIDED);
  });
  ResetUnit(GL_TEXTURE1_ARB);
  ResetUnit(GL_TEXTURE0_ARB);
  ReleaseArrays();
  GLSetBlendMode(0);
}

void DrawLightmapTexturePass(CMeshModel& model, GLuint lightmapTexture) {
  DrawTwoUnitPass(model, lightmapTexture, false);
}

void DrawProjectedTexturePass(CMeshModel& model, GLuint texture) {
  DrawTwoUnitPass(model, texture, true);
}

void DrawVertexColourPass(CMeshModel& model, const uint8_t* colours) {
  if (model.vertices.empty() || !colours) return;
  const bool lighting = LightingOn();
  GLEnable(GL_TEXTURE_2D);
  ForEachEnabledMaterial(model, [&](const CMeshMaterial& m, int32_t first, int32_t end) {
    const int preset = MaterialPassPreset(m.shaderKind, model.renderPass);
    // An empty range is dropped before any blend or material state is changed.
    if (preset < 0 || end <= first) return;
    GLSetBlendMode(preset);
    DrawMaterialRange(m, lighting, APPLY_ALL, [&] {
      DrawVertexColoured(model.vertices.data(), colours, model.triangles.data() + 3 * size_t(first),
                         3 * (end - first));
    });
  });
  GLDisable(GL_TEXTURE_2D);
  GLSetBlendMode(0);
}

void DrawVertexColoured(const sMeshVertex* records, const uint8_t* colours,
                        const int32_t* indices, int count) {
  if (!records || !colours || !indices || count <= 0) return;
  // The colour array leaves the current colour undefined, so it is saved with the lighting.
  GLPushAttrib(GL_LIGHTING_BIT | GL_CURRENT_BIT);
  // The tracked property is chosen before tracking is enabled, since enabling first would let the
  // current colour overwrite the default ambient and diffuse material.
  gGL.ColorMaterial(GL_FRONT_AND_BACK, GL_EMISSION);
  GLEnable(GL_COLOR_MATERIAL);
  PointArraysAt(records, true);
  GLEnableClientState(GL_COLOR_ARRAY);
  GLColorPointerRGBA(colours, 4);
  GLDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, indices);
  // The count is in indices, so 9 of them make 3 triangles.
  gRenderStatistics.AddTriangles(count / 3);
  // The attribute stack saved above holds server state only; client arrays have to be switched off
  // by hand.
  ReleaseArrays();
  GLPopAttrib();
}

void DrawLightmapLayer(CMeshModel& model) {
  if (model.vertices.empty()) return;
  const sMeshVertex* records = model.vertices.data();
  PointPositionsAt(records);
  PointCoordsAt(0, records->lightmapUV);
  // Shader kind and render pass are not consulted, so each enabled material is drawn; blending and
  // culling stay as the caller set them.
  ForEachEnabledMaterial(model, [&](const CMeshMaterial& m, int32_t first, int32_t end) {
    if (m.fullbright) {
      GLDisable(GL_TEXTURE_2D);
    } else {
      GLEnable(GL_TEXTURE_2D);
    }
    DrawTriangleRange(model.triangles.data(), first, end);
  });
  ReleaseArrays();
}

void DrawFrozenOverlay(CMeshModel& model, GLuint texture, const float colour[4], float fraction) {
  DrawOverlay(model, texture, colour, fraction, nullptr);
}

void DrawFireOverlay(CMeshModel& model, GLuint texture, const float colour[4], float fraction,
                     float time) {
  // A non-null pointer is what turns on the moving texture, so a time of 0 still takes that path.
  DrawOverlay(model, texture, colour, fraction, &time);
}

void DrawLitTriangles(const sMeshVertex* records, const int32_t* indices, int count) {
  if (!records || !indices || count <= 0) return;
  GLDisable(GL_CULL_FACE);
  PointPositionsAt(records);
  PointNormalsAt(records);
  GLDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, indices);
  gRenderStatistics.AddTriangles(count / 3);
  ReleaseArrays();
  GLEnable(GL_CULL_FACE);
}

void DrawIndexedLines(const float* positions, const int32_t* indices, int count) {
  if (!positions || !indices || count <= 0) return;
  GLDisable(GL_CULL_FACE);
  GLEnableClientState(GL_VERTEX_ARRAY);
  // The 16-byte stride steps over the fourth float of each position.
  GLVertexPointer3(4 * sizeof(float), positions);
  GLDrawElements(GL_LINES, count, GL_UNSIGNED_INT, indices);
  GLDisableClientState(GL_VERTEX_ARRAY);
  GLEnable(GL_CULL_FACE);
}

void DrawTexturedLitTriangles(const sMeshVertex* records, const int32_t* indices, int count) {
  if (!records || !indices || count <= 0) return;
  PointArraysAt(records, true);
  GLDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, indices);
  gRenderStatistics.AddTriangles(count / 3);
  ReleaseArrays();
}

void DrawVertexSprites(GLuint texture, const sMeshVertex* records, int count,
                       const float colour[4], float size, float phase) {
  if (!records || count <= 0) return;
  Matrix modelview;
  // Read before the quads are drawn, because the identity is loaded there and the model transform
  // would be lost.
  GLGetModelview(modelview);
  // Keeps only the fraction, so 2.25 becomes 0.25 and -0.25 becomes 0.75; the pulse repeats for
  // each whole step of phase.
  const float cycle = phase - std::floor(phase);
  DrawSprites(texture, 2, [&] {
    DrawEyeSpaceQuads(
        count, size,
        [&](int i) {
          const float* p = records[i].position;
          return modelview * Vector(p[0], p[1], p[2], 1);
        },
        [&](int i) {
          // One full wave spans the array: four vertices at cycle 0 add about 0, 0.15, 0 and -0.15
          // to the alpha, which is then clamped to 0 to 1.
          const float wave = 0.15f * std::sin(6.2831855f * (float(i) / float(count) + cycle));
          return Vector(colour[0], colour[1], colour[2],
                        std::clamp(colour[3] + wave, 0.0f, 1.0f));
        });
  });
}

void DrawGlowSprites(CMeshModel& model, GLuint texture) {
  const int count = model.VertexCount();
  if (count <= 0) return;
  // From the last vertex back: starting one past it would read outside the array.
  const int step = std::max(1, count / 12);
  Vector points[6];
  int used = 0;
  Matrix modelview;
  GLGetModelview(modelview);
  for (int index = count - 1; index >= 0 && used < 6; index -= step) {
    const float* p = model.vertices[size_t(index)].position;
    points[used++] = modelview * Vector(p[0], p[1], p[2], 1);
  }
  GLfloat current[4] = {1, 1, 1, 1};
  // The glows take the colour current at the call, so the caller sets it beforehand.
  gGL.GetFloatv(GL_CURRENT_COLOR, current);
  const Vector colour(current[0], current[1], current[2], current[3]);
  DrawSprites(texture, 1, [&] {
    DrawEyeSpaceQuads(used, 0.5f, [&](int i) { return points[i]; }, [&](int) { return colour; });
  });
}

void DrawSphereMappedQuads(const float* records, const int32_t* indices, int count,
                           GLuint texture, float alpha) {
  if (!records || !indices || count <= 0) return;
  constexpr int kStride = 6 * sizeof(float);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(texture);
  GLSetSphereMapTexGen(1);
  GLColor4(1, 1, 1, alpha);
  GLEnableClientState(GL_VERTEX_ARRAY);
  GLVertexPointer3(kStride, records);
  GLEnableClientState(GL_NORMAL_ARRAY);
  // The normal follows three position floats, 12 bytes into each 24-byte record.
  GLNormalPointer(records + 3, kStride);
  GLDrawElements(GL_QUADS, count, GL_UNSIGNED_INT, indices);
  // Four indices make a quad of two triangles, so half the index count is added.
  gRenderStatistics.AddTriangles(count / 2);
  ReleaseArrays();
  GLSetSphereMapTexGen(0);
  GLDisable(GL_TEXTURE_2D);
}

void DrawDualTextureRect(float x0, float y0, float x1, float y1, GLuint texture2,
                         GLuint texture1, bool flag) {
  if (!GLHasMultitexture()) return;
  GLActiveTexture(GL_TEXTURE0_ARB);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(texture1);
  GLSetTextureEnv(4);
  GLActiveTexture(GL_TEXTURE1_ARB);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(texture2);
  GLSetTextureEnv(flag ? 5 : 2);
  // Each row holds x, y, s and t, so c + 2 below feeds the same coordinates to both units.
  // Swapping the ends of one axis reverses the winding, which matters while culling is on.
  const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
  GLBegin(GL_QUADS);
  for (const auto& c : corners) {
    GLMultiTexCoord2V(GL_TEXTURE0_ARB, c + 2);
    GLMultiTexCoord2V(GL_TEXTURE1_ARB, c + 2);
    GLVertex2(c[0], c[1]);
  }
  GLEnd();
  gRenderStatistics.AddTriangles(2);
  ResetUnit(GL_TEXTURE1_ARB);
  ResetUnit(GL_TEXTURE0_ARB);
}
