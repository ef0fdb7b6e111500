/*
 * Draws two animated shapes through the effect batch: squares strung along a Lissajous curve, and
 * a star of triangles around the local origin. Both Draw methods first drop an invisible
 * primitive, leaving its world box as it was, then build the world matrix, describe the draw state
 * and emit one element. The Lissajou takes its box from the vertices it passes to the batch, while
 * the star uses a fixed box and discards the batch's. SquareCount and SpikeCount limit the loops
 * to what one batch can hold.
 */
#include "visuals/Efx3dLissajou.h"

#include <algorithm>
#include <cmath>

#include "render/GLProjection.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "visuals/Efx3dDrawBatch.h"

namespace {

constexpr float kRadians = 3.14159265358979f / 180;
constexpr float kAlphaReference = 0.01171875f;
// One batch of the effect pools holds this many vertices.
constexpr int kBatchVertices = CNRAEffects::kMaxVertices;

void SetDefault(CEfx3dFloatParameter& parameter, float value) {
  parameter.value = parameter.constant = value;
}

void SetDefault(CEfx3dIntParameter& parameter, int32_t value) {
  parameter.value = parameter.constant = value;
}

void SetDefault(CEfx3dFlagParameter& parameter, uint8_t value) {
  parameter.flag = parameter.constant = value;
}

// Looked up by the same index as GetParameter, so the order of the two must change together.
const char* const kLissajouNames[] = {
    "Number of primitives", "X radius",    "Y radius",  "Z radius",      "X step",
    "Y step",               "Z step",      "X slide",   "Y slide",       "Z slide",
    "X offset",             "Y offset",    "Z offset",  "Primitive size", "BlendFunc",
    "Begin color",          "End color",   "Position",  "Rotation",      "Scale",
    "Texture",              "Alpha test",  "Alpha Intensity", "Additive color"};

const char* const kStarNames[] = {"BlendFunc",        "Color",     "Additive color",
                                  "Texture",          "Alpha Intensity", "Number of spikes",
                                  "Radius",           "Spike size", "Spike distance Dist.",
                                  "Position",         "Rotation",  "Scale"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lissajou

CEfx3dLissajou::CEfx3dLissajou() {
  // With these defaults 30 squares stand 12 degrees apart, which makes one full turn of 360. The y
  // axis is 90 degrees ahead, so at time 0 x and z follow a sine and y a cosine; afterwards x
  // alone slides, by 20 degrees a second.
  SetDefault(NumberOfPrimitives, 30);
  for (int axis = 0; axis < 3; ++axis) {
    SetDefault(Radius[axis], 10);
    SetDefault(Step[axis], 12);
    SetDefault(Slide[axis], axis == 0 ? 20 : 0);
    SetDefault(Offset[axis], axis == 1 ? 90 : 0);
  }
  SetDefault(PrimitiveSize, 1);
  BeginColor.SetConstant(1, 1, 1, 0.5f);
  EndColor.SetConstant(1, 0, 0, 0.5f);
  SetDefault(AlphaTest, 1);
  SetDefault(AlphaIntensity, 1);
  AlphaIntensity.clamp = 1;
}

const char* CEfx3dLissajou::GetParameterName(int index) const {
  return index >= 0 && index < 24 ? kLissajouNames[index] : nullptr;
}

CEfx3dParameter* CEfx3dLissajou::GetParameter(int index) {
  if (index == 0) return &NumberOfPrimitives;
  if (index >= 1 && index <= 12) {
    // Indices 1 to 12 run through four groups of three axes. Index 5 gives group (5 - 1) / 3 = 1
    // and axis (5 - 1) % 3 = 1, which is Step[1], listed as "Y step".
    CEfx3dFloatParameter* groups[4] = {Radius, Step, Slide, Offset};
    return &groups[(index - 1) / 3][(index - 1) % 3];
  }
  switch (index) {
    case 13: return &PrimitiveSize;
    case 14: return &BlendFunc;
    case 15: return &BeginColor;
    case 16: return &EndColor;
    case 17: return &Position;
    case 18: return &Rotation;
    case 19: return &Scale;
    case 20: return &Texture;
    case 21: return &AlphaTest;
    case 22: return &AlphaIntensity;
    case 23: return &AdditiveColor;
    default: return nullptr;
  }
}

void CEfx3dLissajou::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"nOfP", &NumberOfPrimitives}, {"xRad", &Radius[0]}, {"yRad", &Radius[1]},
                      {"zRad", &Radius[2]}, {"xAdd", &Step[0]}, {"yAdd", &Step[1]},
                      {"zAdd", &Step[2]}, {"xInc", &Slide[0]}, {"yInc", &Slide[1]},
                      {"zInc", &Slide[2]}, {"xPrS", &Offset[0]}, {"yPrS", &Offset[1]},
                      {"zPrS", &Offset[2]}, {"ptSi", &PrimitiveSize}, {"blen", &BlendFunc},
                      {"bClr", &BeginColor}, {"eClr", &EndColor}, {"text", &Texture},
                      {"alTe", &AlphaTest}, {"alIn", &AlphaIntensity}, {"effE", nullptr},
                      {"posi", &Position}, {"rota", &Rotation}, {"scal", &Scale},
                      {"addC", &AdditiveColor}});
}

// A square takes four vertices, hence the division. A negative number of primitives gives 0.
int CEfx3dLissajou::SquareCount() const {
  return std::clamp(NumberOfPrimitives.value, 0, kBatchVertices / 4);
}

// Each axis is a sine of its own angle in degrees. With the defaults, square 2 at one second has x
// = sin(24 + 20) * 10, about 6.9, y = sin(24 + 90) * 10, about 9.1, and z = sin(24) * 10, about
// 4.1.
Vector CEfx3dLissajou::Centre(int k, float seconds) const {
  float p[3];
  for (int axis = 0; axis < 3; ++axis) {
    const float phase = seconds * Slide[axis].Get() + Offset[axis].Get();
    p[axis] = std::sin((Step[axis].Get() * float(k) + phase) * kRadians) * Radius[axis].Get();
  }
  return Vector(p[0], p[1], p[2], 1);
}

void CEfx3dLissajou::SquareColor(int k, int n, float out[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = BeginColor.color[i];
  if (EndColor.isEnabled && n > 0) {
    // The weight rises to 1 at the middle and falls again, so the last squares come back near the
    // begin colour. For n = 30, k = 15 gives 1, k = 20 gives 1.33 folded to 0.67, and k = 29 gives
    // 0.07.
    float f = 2.0f * float(k) / float(n);
    if (f >= 1) f = 2 - f;
    for (int i = 0; i < 4; ++i) out[i] += (EndColor.color[i] - BeginColor.color[i]) * f;
  }
  // Applied after the blend, so the intensity scales the mixed alpha whichever colours went into
  // it.
  out[3] *= AlphaIntensity.Get();
}

void CEfx3dLissajou::Draw(const Matrix& parent, bool draw) {
  float alpha = BeginColor.color[3];
  // The larger alpha decides, so a chain that is transparent at one end only is still drawn.
  if (EndColor.isEnabled) alpha = std::max(alpha, EndColor.color[3]);
  if (IsEfx3dInvisible(BlendFunc.value, alpha * AlphaIntensity.Get())) return;
  Matrix world;
  GetWorldMatrix(parent, world);
  sEfx3dDrawState state;
  state.twoSided = true;
  state.blend = BlendFunc.value;
  state.texture = Texture.glName;
  state.additive = &AdditiveColor;
  CEfx3dDrawBatch batch(world, draw, state);
  Vector a(0, 0, 0, 0), b(0, 0, 0, 0);
  // The shader and the camera axes matter only when squares are emitted; otherwise a and b stay
  // zero and are not used.
  if (batch.IsEmitting()) {
    CRenderShader* shader = gNRAEffects.Shader();
    // Overrides what the batch set from the state, which left the alpha test off.
    shader->alphaTest = AlphaTest.flag;
    shader->alphaTestClampRef = kAlphaReference;
    // The camera's right and up in the primitive's own space, once for every square.
    Matrix modelview;
    GLGetModelview(modelview);
    const Matrix inverse = (modelview * world).InverseMatrix();
    const Vector right = inverse[0], up = inverse[1];
    // These are two neighbouring corners of the square, lower left and lower right as the camera
    // sees it; the other two are their negatives. With h as half the size, a size of 1 reaches 0.5
    // from the centre along right and along up.
    a = Vector(-right.x - up.x, -right.y - up.y, -right.z - up.z, 0);
    b = Vector(right.x - up.x, right.y - up.y, right.z - up.z, 0);
  }
  const float seconds = CEfx3dParameter::Seconds(localTime);
  const float h = PrimitiveSize.Get() * 0.5f;
  const int n = SquareCount();
  // This may switch emitting off when the element pool is exhausted, which is why the loop asks
  // again instead of relying on the earlier test.
  batch.BeginElement(PRIMITIVE_QUADS);
  for (int k = 0; k < n; ++k) {
    const Vector p = Centre(k, seconds);
    float color[4];
    SquareColor(k, n, color);
    if (!batch.IsEmitting()) {
      // The box is of the centres alone.
      batch.Vertex(p.x, p.y, p.z, 0, 0);
      continue;
    }
    // The corners go round the square in the order a, b, -a, -b, with texture coordinates running
    // round in step.
    batch.Vertex(p.x + h * a.x, p.y + h * a.y, p.z + h * a.z, 0, 0, color);
    batch.Vertex(p.x + h * b.x, p.y + h * b.y, p.z + h * b.z, 1, 0, color);
    batch.Vertex(p.x - h * a.x, p.y - h * a.y, p.z - h * a.z, 1, 1, color);
    batch.Vertex(p.x - h * b.x, p.y - h * b.y, p.z - h * b.z, 0, 1, color);
  }
  batch.EndElement();
  // Also needed when nothing was emitted, since it sets the world box. With no squares that box
  // ends up reset.
  batch.End(worldBox);
}

// ---------------------------------------------------------------------------------------------
// Fantasy star

CEfx3dFantasyStar::CEfx3dFantasyStar() {
  SetDefault(BlendFunc, 3);
  Color.SetConstant(0, 1, 1, 1);
  AdditiveColor.SetConstant(1, 1, 0, 1);
  // Together with blend 3 this makes a new star count as invisible, so Draw returns early until
  // the intensity is raised.
  SetDefault(AlphaIntensity, 0);
  SetDefault(NumberOfSpikes, 4);
  SetDefault(Radius, 20);
  SetDefault(SpikeSize, 0.3f);
  SetDefault(SpikeDistance, 1);
}

const char* CEfx3dFantasyStar::GetParameterName(int index) const {
  return index >= 0 && index < 12 ? kStarNames[index] : nullptr;
}

CEfx3dParameter* CEfx3dFantasyStar::GetParameter(int index) {
  switch (index) {
    case 0: return &BlendFunc;
    case 1: return &Color;
    case 2: return &AdditiveColor;
    case 3: return &Texture;
    case 4: return &AlphaIntensity;
    case 5: return &NumberOfSpikes;
    case 6: return &Radius;
    case 7: return &SpikeSize;
    case 8: return &SpikeDistance;
    // Indices from 9 on are handed to the common parameters starting at 0; a negative index gives
    // null.
    default: return index >= 9 ? GetCommonParameter(index - 9, false) : nullptr;
  }
}

void CEfx3dFantasyStar::Transfer(CChunkFile& file) {
  TransferKeys(file, {{"blen", &BlendFunc}, {"colr", &Color}, {"addC", &AdditiveColor},
                      {"text", &Texture}, {"alIn", &AlphaIntensity}, {"nuOS", &NumberOfSpikes},
                      {"radi", &Radius}, {"spik", &SpikeSize}, {"sdDi", &SpikeDistance},
                      {"posi", &Position}, {"rota", &Rotation}, {"scal", &Scale},
                      {"effE", nullptr}});
}

// Counts the steps that fit in one turn, starting at 0. Four spikes at distance 1 step by 0.25 and
// give 4 triangles; at distance 0.5 the step is 0.125 and gives 8. A fractional count works too:
// 2.5 spikes step by 0.4 and give 3.
int CEfx3dFantasyStar::SpikeCount() const {
  const float spikes = NumberOfSpikes.Get(), distance = SpikeDistance.Get();
  // Without a positive count and distance the loop would never end.
  if (!(spikes > 0) || !(distance > 0)) return 0;
  const float step = distance / spikes;
  int count = 0;
  // A triangle takes three vertices, and the cap also ends the loop when the step is too small to
  // advance a.
  for (float a = 0; a < 1 && count < kBatchVertices / 3; a += step) ++count;
  return count;
}

void CEfx3dFantasyStar::Draw(const Matrix& parent, bool draw) {
  const float alpha = Color.color[3] * AlphaIntensity.Get();
  if (IsEfx3dInvisible(BlendFunc.value, alpha)) return;
  Matrix world;
  GetWorldMatrix(parent, world);
  // The box is the same whatever the radius.
  const CBoundingBox fixed(CVector3(-10, -10, -10), CVector3(10, 10, 10));
  worldBox.Reset();
  // Set before the draw test, so a pass that only wants bounds still gets them.
  worldBox.Expand(fixed, world);
  if (!draw) return;
  sEfx3dDrawState state;
  state.twoSided = true;  // a turning star shows from behind too
  state.vertexColors = false;
  for (int i = 0; i < 3; ++i) state.constantColor[i] = Color.color[i];
  state.constantColor[3] = alpha;
  state.blend = BlendFunc.value;
  state.texture = Texture.glName;
  state.additive = &AdditiveColor;
  CEfx3dDrawBatch batch(world, true, state);
  if (!batch.IsEmitting()) return;
  // With a spike count of 0 this is not finite, but SpikeCount then returns 0 and the loop never
  // uses the values derived from it.
  const float s = 1.0f / NumberOfSpikes.Get();
  // Half a spike's width as a fraction of a turn. The defaults give 0.3 * 0.25 * 0.5 = 0.0375, or
  // 13.5 degrees to either side, so a spike spans 27 degrees of the 90 between neighbours.
  const float w = SpikeSize.Get() * s * 0.5f;
  const float step = SpikeDistance.Get() * s;
  const float radius = Radius.Get();
  const int count = SpikeCount();
  batch.BeginElement(PRIMITIVE_TRIANGLES);
  float a = 0;
  for (int i = 0; i < count; ++i, a += step) {
    // Here a is in turns and becomes radians. With sine for x and cosine for y, the first spike
    // lies along local +y and a quarter turn leads to +x.
    const float left = (a - w) * 360 * kRadians, right = (a + w) * 360 * kRadians;
    // The triangle has its point at the origin and its wide edge at the radius.
    batch.Vertex(0, 0, 0, 0.5f, 0);
    batch.Vertex(std::sin(right) * radius, std::cos(right) * radius, 0, 0, 1);
    batch.Vertex(std::sin(left) * radius, std::cos(left) * radius, 0, 1, 1);
  }
  batch.EndElement();
  // The batch would report the box of the spikes themselves; it goes to a throwaway so that the
  // fixed world box stands.
  CBoundingBox ignored;
  batch.End(ignored);
}
