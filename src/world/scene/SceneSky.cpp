// The scene root's sky: a dome drawn around the camera from the five upper faces of a cube, each
// point pushed out along its direction onto a sphere seen from an eye off its centre, so that
// texture coordinates spread like a sky seen from the ground and fade towards the horizon.
#include <algorithm>
#include <cmath>

#include "properties/SceneMainFeel.h"
#include "render/GLContext.h"
#include "render/IndexList.h"
#include "render/MaterialShader.h"
#include "render/RenderShader.h"
#include "render/ShaderLibrary.h"
#include "render/TextureManager.h"
#include "render/TextureTransform.h"
#include "render/VertexData.h"
#include "render/WaveFunction.h"
#include "world/scene/Scene.h"

namespace {

struct sSkyFace {
  float corner[3];
  float first[3];   // the edge walked by the grid's rows
  float second[3];  // the edge walked along one row
};

// The top and the four sides; the bottom is never seen above the ground.
constexpr sSkyFace kSkyFaces[5] = {
    {{-50, 50, -50}, {100, 0, 0}, {0, 0, 100}},
    {{-50, 50, 50}, {0, -100, 0}, {0, 0, -100}},
    {{50, 50, -50}, {0, -100, 0}, {0, 0, 100}},
    {{-50, 50, -50}, {0, -100, 0}, {100, 0, 0}},
    {{50, 50, 50}, {0, -100, 0}, {-100, 0, 0}},
};

sSkyShape ShapeOf(const CSceneMainFeel* settings) {
  sSkyShape shape;
  if (!settings) return shape;
  shape.eyeRadius = settings->Eye_radius;
  shape.domeRadius = settings->Dome_radius;
  shape.fogStart = settings->Fog_start;
  shape.fogEnd = settings->Fog_end;
  return shape;
}

unsigned GLNameOf(int slot) { return gTextureManager ? gTextureManager->GetGLName(slot) : 0u; }

// A layer's texture coordinates are tiled, then scrolled by its drifts (units a second).
void AddLayerTransforms(CRenderShaderStages& stage, float tiling, float uDrift, float vDrift) {
  stage.AppendNext(new CTextureScale(new CConstantValue(tiling), new CConstantValue(tiling)));
  stage.AppendNext(
      new CTextureTranslation(new CLinearValue(0, uDrift), new CLinearValue(0, vDrift)));
}

}  // namespace

void SkyPoint(const sSkyShape& shape, float x, float y, float z, float& u, float& v,
              uint8_t& alpha) {
  const float e = shape.eyeRadius;
  const float r = shape.domeRadius;
  // Where the view ray from the eye leaves the dome. A dome that does not surround the eye has
  // directions that never meet it: they meet it at the nearest point of the ray instead of a
  // square root of a negative number.
  const float radicand = std::max(0.0f, e * e * (y * y - 1.0f) + r * r);
  const float k = std::sqrt(radicand) - e * y;
  const float spread = r != 0.0f ? k / r : 0.0f;
  u = x * spread + 0.5f;
  v = z * spread + 0.5f;
  if (!std::isfinite(u)) u = 0.5f;
  if (!std::isfinite(v)) v = 0.5f;
  const float depth = shape.fogEnd - shape.fogStart;
  // A fog of no depth is a step at its start, as the fade becomes when its depth shrinks.
  float a = depth != 0.0f ? (k - shape.fogStart) / depth : (k >= shape.fogStart ? 1.0f : 0.0f);
  if (!(a > 0.0f)) a = 0.0f;  // NaN included
  if (a > 1.0f) a = 1.0f;
  alpha = uint8_t(a * 255.0f);
}

void CScene::DeleteSky() {
  delete SkyVertices;
  SkyVertices = nullptr;
  delete SkyShader;
  SkyShader = nullptr;
}

void CScene::PostInitHook() {
  DeleteSky();
  const CSceneMainFeel* settings = gSceneMainFeel;
  const sSkyShape shape = ShapeOf(settings);

  SkyVertices = new CVertexData;
  SkyVertices->Begin(kSkyStrips * kSkyStripLength,
                     VERTEX_POSITIONS | VERTEX_TEXCOORDS0 | VERTEX_COLORS);
  CIndexList* last = nullptr;
  int first = 0;
  for (const sSkyFace& face : kSkyFaces) {
    auto point = [&face](int row, int column, int axis) {
      return face.corner[axis] + face.first[axis] * float(row) / kSkySegments +
             face.second[axis] * float(column) / kSkySegments;
    };
    for (int row = 0; row < kSkySegments; ++row) {
      for (int column = 0; column <= kSkySegments; ++column) {
        for (int side = 0; side < 2; ++side) {
          const float p[3] = {point(row + side, column, 0), point(row + side, column, 1),
                              point(row + side, column, 2)};
          const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
          float u, v;
          uint8_t alpha;
          SkyPoint(shape, p[0] / length, p[1] / length, p[2] / length, u, v, alpha);
          SkyVertices->SetTexCoord0UV(u, v);
          SkyVertices->SetColor(255, 255, 255, alpha);
          SkyVertices->AddPositionXYZW(p[0], p[1], p[2], 1.0f);
        }
      }
      auto* strip = new CIndexList(SkyVertices);
      strip->kind = PRIMITIVE_TRIANGLE_STRIP;
      strip->SetVertexRange(first, first + kSkyStripLength);
      first += kSkyStripLength;
      // One chain, drawn by one shader and owned by the vertex data.
      if (last) {
        last->next = strip;
      } else {
        SkyVertices->AddIndexGroup(strip);
      }
      last = strip;
    }
  }
  SkyVertices->Prepare(true);

  const CMaterialShader* material =
      settings && settings->Sky_shader_name[0] != '\0'
          ? gShaderLibrary.FindShader(settings->Sky_shader_name)
          : nullptr;
  if (material) {
    SkyShader = CMaterialShader::Apply(*material, SkyVertices->indexGroups,
                                       GLNameOf(Textures[0].slot), GLNameOf(Textures[1].slot), 0);
  } else {
    SkyShader = MakeOwnSkyShader(settings);
  }
  // The dome moves with the camera's eye and only turns with it.
  for (CRenderShader* shader = SkyShader; shader; shader = shader->alternate)
    shader->cameraAttached = 1;
}

CRenderShader* CScene::MakeOwnSkyShader(const CSceneMainFeel* settings) {
  auto* shader = new CRenderShader(SkyVertices->indexGroups);
  shader->cameraAttached = 1;
  shader->twoSided = 1;
  // Behind everything: drawn first, and it leaves the depth buffer to the world.
  shader->depthWrite = 0;
  shader->renderClassOverride = 1;
  shader->UpdateRenderClass();
  shader->rgbgenType = RGBGEN_RGBA_ARRAY;

  auto* lower = new CRenderShaderStages(SkyVertices);
  lower->texture0 = GLNameOf(Textures[0].slot);
  if (settings) {
    AddLayerTransforms(*lower, settings->Sky0_texture_tiling, settings->Sky0_u_drift,
                       settings->Sky0_v_drift);
  }
  shader->AddStages(lower);

  // The upper layer over the lower one by the vertex alpha: previous x (1 - a) + texture x a.
  if (CRenderShader::MaxStages() < 2 || !(gRendererCaps.combinerBits & COMBINER_ENV_COMBINE))
    return shader;
  auto* upper = new CRenderShaderStages(SkyVertices);
  upper->texture0 = GLNameOf(Textures[1].slot);
  upper->mode = GL_COMBINE_EXT;
  upper->combiner = GL_INTERPOLATE_EXT;
  upper->source[0] = GL_TEXTURE;
  upper->source[1] = GL_PREVIOUS_EXT;
  upper->source[2] = GL_PRIMARY_COLOR_EXT;
  upper->operand[0] = GL_SRC_COLOR;
  upper->operand[1] = GL_SRC_COLOR;
  upper->operand[2] = GL_SRC_ALPHA;
  upper->alphacombiner = GL_REPLACE;
  upper->alphasource[0] = GL_PREVIOUS_EXT;
  upper->alphaoperand[0] = GL_SRC_ALPHA;
  if (settings) {
    AddLayerTransforms(*upper, settings->Sky1_texture_tiling, settings->Sky1_u_drift,
                       settings->Sky1_v_drift);
  }
  shader->AddStages(upper);
  return shader;
}
