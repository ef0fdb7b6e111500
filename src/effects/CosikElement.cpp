/*
 * Draws a still copy of the source's mesh that brightens to white, fades out and gives off rising
 * sparkles. Init gives the copy its own vertex positions and adds a texture stage to each of its
 * shaders. While the source's pose keeps changing, Draw only copies it again; after that the
 * elapsed time sets the colour of the added stages. On the first white frame the vertex positions
 * are saved, and from then on DrawSparkles puts a camera-facing quad at each. The shared position
 * array must be put back before the geometry is freed.
 */
#include "effects/CosikElement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "effects/ElementTexture.h"
#include "render/GLProjection.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/SpriteDrawing.h"
#include "render/VertexData.h"
#include "world/manager/CombatEffect.h"
#include "world/objects/BaseObject.h"
#include "world/objects/ListedCharacter.h"
#include "world/objects/MeshObject.h"

namespace {

constexpr int kSparkleCategory = 0;
// The inverse of 0.6, so the sparkles' share runs from 0 to 1 in 0.6 seconds.
constexpr float kSparkleShareScale = 1.6666666f;
constexpr float kDeterminantFloor = 1e-12f;

// The source's drawing matrix: a character's model matrix, another object's placement.
Matrix SourceMatrix(CBaseObject* source) {
  if (auto* character = dynamic_cast<CListedCharacter*>(source)) return character->GetModelMatrix();
  return source->renderMatrix;
}

CVector3 Unit(const Vector& v, const CVector3& fallback) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negated test so that a NaN length also takes the fallback.
  if (!(length > 0)) return fallback;
  return CVector3(v.x / length, v.y / length, v.z / length);
}

// The inverse by cofactors; a determinant too near 0 counts as 1.
Matrix InverseOf(const Matrix& m) {
  float det = m.Det();
  if (std::fabs(det) < kDeterminantFloor) det = 1.0f;
  return m.Adjoint() * (1.0f / det);
}

}  // namespace

CCosikElement::~CCosikElement() {
  // The shared arrays go back before the geometry frees (it owns none of an instance's).
  if (geometry.vertexData && ownPositions) geometry.vertexData->positions = sharedPositions;
}

bool CCosikElement::ParseKindParameter(CEffectParameterText& text) {
  return ParseEffectFloat(text, "toWhiteTime", toWhiteTime) ||
         ParseEffectFloat(text, "toInvisTime", toInvisTime) ||
         ParseEffectString(text, "textureName", textureName, sizeof(textureName));
}

int CCosikElement::CopiedVertexCount() const {
  return geometry.vertexData ? std::max(0, geometry.vertexData->vertexCount) : 0;
}

// Takes the source's matrix and, where both sides have them, its vertex positions. False means
// only that there is no source; a source without a usable mesh still gives its matrix and returns
// true.
bool CCosikElement::CopySource() {
  CBaseObject* source = owner ? owner->GetSource() : nullptr;
  if (!source) return false;
  drawMatrix = SourceMatrix(source);
  auto* mesh = dynamic_cast<CMeshObject*>(source);
  // What was fresh is taken now: a flag left from the source's last drawn frame would otherwise
  // move the copy after a source that has since been moved away (a teleport) without drawing.
  if (mesh) mesh->poseVerticesUpdated = 0;
  CVertexData* from = mesh ? mesh->GetPoseVertexData() : nullptr;
  CVertexData* to = geometry.vertexData;
  if (!from || !from->positions || !to || !to->positions) return true;
  // As many as both hold: a source with fewer vertices than the copy leaves the rest as they were.
  const int count = std::min(from->vertexCount, to->vertexCount);
  // A position takes four floats. With 300 vertices in the source and 200 in the copy, 200 are
  // copied.
  if (count > 0) std::memcpy(to->positions, from->positions, size_t(count) * 4 * sizeof(float));
  return true;
}

void CCosikElement::Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrierElement) {
  // The defaults are set before the base Init because that call receives the parameters; set
  // afterwards, they would overwrite parsed values.
  toWhiteTime = 0.4f;
  toInvisTime = 0.2f;
  std::snprintf(textureName, sizeof(textureName), "%s", kDefaultTexture);
  CMeshElement::Init(effect, parameters, carrierElement);
  CVertexData* data = geometry.vertexData;
  if (data && data->positions && data->vertexCount > 0) {
    // The copy writes its own positions; the arrays it shared stay the template's.
    ownPositions.reset(new Vector[size_t(data->vertexCount)]);
    // Filling the new array from the template first gives a sensible position to each vertex the
    // source does not supply.
    std::memcpy(static_cast<void*>(ownPositions.get()), data->positions,
                size_t(data->vertexCount) * 4 * sizeof(float));
    sharedPositions = data->positions;
    data->positions = &ownPositions[0].x;
  }
  // Must follow the swap of arrays above, or the source's pose would be written into the positions
  // shared with the template.
  CopySource();
  sparkleTexture = HoldElementTexture(textureName, kSparkleCategory, false);
  for (CRenderShader* shader = geometry.mainChain; shader; shader = shader->next) {
    auto* stage = new CRenderShaderStages(data);
    stage->enabled = 1;
    // The combiner reads no texel, but a unit without a whole texture passes its input on
    // untouched: a shader that has no texture of its own (a mesh coloured by its material alone)
    // lends the stage the sparkles' texture, or the copy would never brighten or turn white.
    const unsigned own = shader->stages ? shader->stages->texture0 : 0;
    stage->texture0 = own ? own : ElementTextureName(sparkleTexture);
    stage->mode = GL_COMBINE_EXT;
    // Adds the constant to the colour and alpha of the stages before it. The constant starts at 0,
    // so the copy first looks like the source.
    stage->combiner = GL_ADD;
    stage->source[0] = GL_PREVIOUS_EXT;
    stage->source[1] = GL_CONSTANT_EXT;
    stage->operand[0] = stage->operand[1] = GL_SRC_COLOR;
    stage->alphacombiner = GL_ADD;
    stage->alphasource[0] = GL_PREVIOUS_EXT;
    stage->alphasource[1] = GL_CONSTANT_EXT;
    stage->alphaoperand[0] = stage->alphaoperand[1] = GL_SRC_ALPHA;
    stage->constantColor.Set(0, 0, 0, 0);
    shader->AddStages(stage);
    // The list keeps plain pointers to stages handed to the shader, so that Draw can change them;
    // clearing it in Remove deletes nothing.
    addedStages.push_back(stage);
  }
}

void CCosikElement::Remove(CCombatEffect* effect) {
  DropElementTexture(sparkleTexture);
  sparkleTexture = -1;
  // The pointer goes back before the array is freed, or the vertex data would point at released
  // memory. Once ownPositions is empty, the destructor skips the same step.
  if (geometry.vertexData && ownPositions) geometry.vertexData->positions = sharedPositions;
  ownPositions.reset();
  addedStages.clear();
  CMeshElement::Remove(effect);
}

CBoundingBox& CCosikElement::GetWorldBounds(CBoundingBox& out) {
  if (!meshTemplate || fixedBounds) return CMeshElement::GetWorldBounds(out);
  CBoundingBox local;
  GetLocalBounds(local);
  // The box grows on all sides by the full rise plus one sparkle size, so it also covers sparkles
  // at the end of their way. It is placed by drawMatrix, the matrix the sparkles are drawn with.
  const float reach = kSparkleRise + sparkleSize;
  local.Expand(local.min.x - reach, local.min.y - reach, local.min.z - reach);
  local.Expand(local.max.x + reach, local.max.y + reach, local.max.z + reach);
  worldBounds.Reset();
  worldBounds.Expand(local, drawMatrix);
  out = worldBounds;
  return out;
}

// Gives the added stages' constant for the elapsed time e. With toWhite 0.4 and toInvis 0.2, e =
// 0.1 gives 0.25 in all four channels; e = 0.5 gives white with alpha 0.5; from 0.6 on alpha is 0.
// A time of 0 or less for either phase skips it and avoids the division.
void CCosikElement::ConstantAt(float e, float toWhite, float toInvis, float out[4], bool& white) {
  white = !(e < toWhite);
  if (!white) {
    const float k = toWhite > 0 ? e / toWhite : 1.0f;
    out[0] = out[1] = out[2] = out[3] = k;
    return;
  }
  float u = toInvis > 0 ? (e - toWhite) / toInvis : 1.0f;
  u = std::min(u, 1.0f);
  out[0] = out[1] = out[2] = 1;
  out[3] = 1 - u;
}

// With toWhite 0.4, e = 0.7 gives a share of 0.5 and e = 1.0 gives 1. With the default times the
// sparkles thus outlast the copy, which is invisible from 0.6.
float CCosikElement::SparkleShare(float e, float toWhite) { return (e - toWhite) * kSparkleShareScale; }

// Full for the first half of the share, then linear to 0: a share of 0.75 gives 0.5.
float CCosikElement::SparkleAlpha(float share) {
  return share <= 0.5f ? 1.0f : 1.0f - (share - 0.5f) * 2.0f;
}

void CCosikElement::Draw() {
  if (!meshTemplate) return;
  CBaseObject* source = owner ? owner->GetSource() : nullptr;
  auto* mesh = dynamic_cast<CMeshObject*>(source);
  // CopySource clears the flag, so the copy appears at the first draw that finds no new pose. The
  // time spent waiting still counts, because e is measured from startTime.
  if (mesh && mesh->poseVerticesUpdated) {
    // The source still moves: the copy follows it and waits.
    CopySource();
    return;
  }
  const float e = float(lastUpdate.TimeDifference(startTime));
  float constant[4];
  bool white = false;
  ConstantAt(e, toWhiteTime, toInvisTime, constant, white);
  // Done once, when the copy first turns white. Each record has five floats: the four of the
  // position and a fifth left at 0.
  if (white && sparklesPending) {
    const int count = CopiedVertexCount();
    const float* positions = geometry.vertexData ? geometry.vertexData->positions : nullptr;
    sparkleVertices.assign(size_t(count) * 5, 0.0f);
    for (int i = 0; positions && i < count; ++i)
      std::memcpy(&sparkleVertices[size_t(i) * 5], positions + size_t(i) * 4, 4 * sizeof(float));
    sparklesPending = 0;
  }
  for (CRenderShaderStages* stage : addedStages) {
    stage->constantColor.Set(constant[0], constant[1], constant[2], constant[3]);
    if (white) {
      // Flat white: the constant replaces what came before.
      stage->combiner = GL_REPLACE;
      stage->source[0] = GL_CONSTANT_EXT;
      stage->alphacombiner = GL_REPLACE;
      stage->alphasource[0] = GL_CONSTANT_EXT;
    }
  }
  if (white) {
    // A shader with a GL_ZERO destination factor covers what lies behind it, so the falling alpha
    // would not show. Shaders that already blend keep their own kind.
    for (CRenderShader* shader = geometry.mainChain; shader; shader = shader->next)
      if (shader->destBlend == GL_ZERO) shader->SetBlendKind(5);
  }
  if (geometry.mainChain) gRenderQueue.AddList(geometry.mainChain, false);
  if (!sparklesPending) DrawSparkles(e);
}

// Draws nothing once the share passes 1. The quads are built in the copy's own space, and the
// batch matrix carries them into the world.
void CCosikElement::DrawSparkles(float e) {
  const float share = SparkleShare(e, toWhiteTime);
  if (share > 1 || sparkleVertices.empty()) return;
  const float base = SparkleAlpha(share);
  const Matrix inverse = InverseOf(drawMatrix);
  // The inverse's second axis is the world's y axis seen from the copy, so the sparkles rise the
  // same way however the copy is turned.
  const CVector3 up = Unit(inverse[1], CVector3(1, 0, 0));
  const CVector3 rise = up * (kSparkleRise * std::max(share, 0.0f));
  Matrix modelview;
  GLGetModelview(modelview);
  // The first two axes of this inverse are the view's right and up in the copy's space, which
  // turns each quad towards the camera.
  const Matrix toCopy = CofactorInverse(modelview * drawMatrix);
  const CVector3 r = Unit(toCopy[0], CVector3(1, 0, 0));
  const CVector3 w = Unit(toCopy[1], CVector3(0, 1, 0));
  const float h = sparkleSize * 0.5f;
  // The early returns all come before a batch has begun; from here on the code must reach
  // EndBatch.
  if (!gNRAEffects.IsAllocated() || !gNRAEffects.BeginBatch()) return;
  *gNRAEffects.BatchMatrix() = drawMatrix;
  CRenderShader* shader = gNRAEffects.Shader();
  shader->twoSided = 1;
  shader->backFaceCulling = 0;
  shader->rgbgenType = RGBGEN_RGBA_ARRAY;
  shader->SetBlendKind(kSparkleBlend);
  if (CRenderShaderStages* stage = gNRAEffects.Stager()) {
    stage->enabled = 1;
    stage->texture0 = ElementTextureName(sparkleTexture);
  }
  // The corners run lower left, lower right, upper right, upper left, matching the texture
  // coordinates below. Half a size each way makes the side equal to sparkleSize.
  const CVector3 corners[4] = {(r + w) * -h, (r - w) * h, (r + w) * h, (r - w) * -h};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const size_t count = sparkleVertices.size() / 5;
  for (size_t i = 0; i < count; ++i) {
    // Leaves the loop instead of the function, so the batch is still closed and the quads already
    // added are kept.
    if (!gNRAEffects.BeginElement(PRIMITIVE_QUADS)) break;
    const float* v = &sparkleVertices[i * 5];
    // Each sparkle gets a new random offset between -0.4 and 0.4 on each draw, which makes it
    // twinkle. A base of 0.5 ranges from 0.1 to 0.9; a base of 1 can reach 1.4 and is clamped.
    float a = base + 0.8f * float(std::rand() % 32768) / 32767.0f - 0.4f;
    a = std::min(std::max(a, 0.0f), 1.0f);
    // Rounds alpha down to a step of 1/255: 1 stays 1, and 0.5 gives 127/255.
    const float alpha = float(int(a * 255.5f)) / 255.0f;
    for (int c = 0; c < 4; ++c) {
      gNRAEffects.SetColor(1, 1, 1, alpha);
      gNRAEffects.SetTexCoord0(uv[c][0], uv[c][1]);
      gNRAEffects.AddPosition(v[0] + rise.x + corners[c].x, v[1] + rise.y + corners[c].y,
                              v[2] + rise.z + corners[c].z);
    }
    gNRAEffects.AddSequentialIndices(4);
    gNRAEffects.EndElement();
  }
  gNRAEffects.EndBatch();
}
