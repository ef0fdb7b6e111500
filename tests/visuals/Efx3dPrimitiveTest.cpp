// Visualisation primitives: the element matrix against a step-by-step oracle, the parameter kinds
// as the primitives use them (evaluation in counter ticks, triggers, switches, saturating
// integers, chunks by key), the factory, and the drawing conventions through the effect pools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/GlobalTimer.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/GLWindowFixture.h"
#include "visuals/Efx3dDrawBatch.h"
#include "visuals/Efx3dPrimitive.h"

namespace {

// The cast truncates toward zero, and negative seconds are allowed: the evaluation test uses -1 to
// ask for a time before the first key.
CGameTime Ticks(double seconds) {
  return CGameTime(int64_t(seconds * CGlobalTimer::GetFrequency()));
}

// A point as a row vector times the matrix.
Vector Transform(const Matrix& m, float x, float y, float z) { return m * Vector(x, y, z, 1); }

// Scale, then each turn in the order the element matrix applies it, one axis at a time.
Vector Oracle(const float scale[3], const float degrees[3], const float position[3], Vector p) {
  // The oracle works in double, so that its own rounding stays far below the 1e-5 tolerance of the
  // comparison.
  double v[3] = {p.x * scale[0], p.y * scale[1], p.z * scale[2]};
  // Axis 2 is z, so the turns go z, y, x; turns about different axes do not commute, and another
  // order gives other points.
  const int order[3] = {2, 1, 0};
  for (int axis : order) {
    const double a = degrees[axis] * M_PI / 180, c = std::cos(a), s = std::sin(a);
    // The modulo keeps the turn's direction the same for each axis: z turns x toward y, y turns z
    // toward x, x turns y toward z. That is why 90 degrees about y takes (1, 0, 0) to (0, 0, -1).
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;  // the plane the turn moves in
    // Both coordinates are read before either is written, since each new value needs the two old
    // ones.
    const double vi = v[i], vj = v[j];
    v[i] = vi * c - vj * s;
    v[j] = vi * s + vj * c;
  }
  return Vector(float(v[0] + position[0]), float(v[1] + position[1]), float(v[2] + position[2]), 1);
}

void ExpectNear(const Vector& got, float x, float y, float z) {
  EXPECT_NEAR(got.x, x, 1e-5);
  EXPECT_NEAR(got.y, y, 1e-5);
  EXPECT_NEAR(got.z, z, 1e-5);
}

// The envelope index picks the component: in a vector parameter, envelope 1 is y. Keys are
// appended unsorted, so callers add them by rising time.
void AddKey(CEfx3dParameter& p, int envelope, float time, float value) {
  sEfx3dKey key;
  key.time = time;
  key.value = value;
  p.envelopes[envelope].push_back(key);
}

// Two cases worked by hand pin down the direction of the turns and the place of the scale, then
// the table compares combined scales, turns and moves with the oracle. The hand cases matter
// because an oracle with the same mistake as the code would agree with it.
TEST(Efx3dPrimitiveTest, TheElementMatrixScalesTurnsAboutZYXAndMoves) {
  std::unique_ptr<CEfx3dPrimitive> p(CreateEfx3dPrimitive(EFX3D_SPHERE));
  ASSERT_NE(p, nullptr);
  Matrix m;
  p->Rotation.SetConstant(0, 90, 0);
  p->GetLocalMatrix(m);
  ExpectNear(Transform(m, 1, 0, 0), 0, 0, -1);
  p->Scale.SetConstant(2, 1, 1);
  p->Rotation.SetConstant(0, 0, 90);
  p->GetLocalMatrix(m);
  // (1, 0, 0) is scaled to (2, 0, 0) and then turned to (0, 2, 0). Turning first would leave y at
  // 1, since only x is scaled.
  ExpectNear(Transform(m, 1, 0, 0), 0, 2, 0);

  // Uneven scales and turns about more than one axis, so that a wrong order of steps cannot cancel
  // out.
  const struct {
    float scale[3], degrees[3], position[3];
  } cases[] = {
      {{1, 2, 3}, {30, 45, 60}, {4, -5, 6}},
      {{0.5f, 1, 2}, {90, 90, 0}, {0, 0, 0}},
      {{1, 1, 1}, {-20, 170, 95}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    p->Scale.SetConstant(c.scale[0], c.scale[1], c.scale[2]);
    p->Rotation.SetConstant(c.degrees[0], c.degrees[1], c.degrees[2]);
    p->Position.SetConstant(c.position[0], c.position[1], c.position[2]);
    p->GetLocalMatrix(m);
    // The first two points test single axes; the last mixes all three coordinates with different
    // sizes and signs.
    for (const Vector& point : {Vector(1, 0, 0, 1), Vector(0, 1, 0, 1), Vector(0.3f, -2, 5, 1)}) {
      const Vector want = Oracle(c.scale, c.degrees, c.position, point);
      ExpectNear(Transform(m, point.x, point.y, point.z), want.x, want.y, want.z);
    }
  }

  // The world matrix is local x parent: the parent's turn applies after the local move.
  p->Scale.SetConstant(1, 1, 1);
  p->Rotation.SetConstant(0, 0, 0);
  p->Position.SetConstant(1, 0, 0);
  // The parent turns by 90 degrees about z and then moves by 10 in x.
  Matrix parent(Vector(0, 1, 0, 0), Vector(-1, 0, 0, 0), Vector(0, 0, 1, 0), Vector(10, 0, 0, 1));
  Matrix world;
  p->GetWorldMatrix(parent, world);
  // The local move takes (1, 0, 0) to (2, 0, 0), the parent turns that to (0, 2, 0) and moves it
  // to (10, 2, 0). With the factors swapped the point would end at (11, 1, 0).
  ExpectNear(Transform(world, 1, 0, 0), 10, 2, 0);
}

TEST(Efx3dPrimitiveTest, TheFactoryKnowsFourteenKindsWithTheirDefaults) {
  // The index in this table is the type number, so the order has to follow the type constants.
  const char* const names[] = {"Cylinder", "Sphere",        "Rectangle",
                               "Flat torus", "Lissajou",    "Particle",
                               "Mesh object", "Sound",      "Torus",
                               "Light",    "Plasma",        "GenerateEvent",
                               "Fantasy Star (not ready)",  "SpotLight"};
  for (int type = 0; type < 14; ++type) {
    EXPECT_STREQ(GetEfx3dPrimitiveTypeName(type), names[type]);
    std::unique_ptr<CEfx3dPrimitive> p(CreateEfx3dPrimitive(type));
    ASSERT_NE(p, nullptr) << type;
    EXPECT_EQ(p->type, type);
    EXPECT_EQ(p->enabled, 1);
    // Every new primitive starts with a box reaching 50 each way, which other tests use to tell
    // that a draw left the box untouched.
    EXPECT_FLOAT_EQ(p->worldBox.min.x, -50);
    EXPECT_FLOAT_EQ(p->worldBox.max.z, 50);
    EXPECT_FLOAT_EQ(p->Scale.vector[1], 1);
    // The star's own Additive color has a default of its own.
    EXPECT_FLOAT_EQ(p->AdditiveColor.color[0], type == EFX3D_FANTASY_STAR ? 1.0f : 0.5f);
    EXPECT_EQ(p->AdditiveColor.isEnabled, 0);
  }
  // The values just outside the range at either end: both the name and the primitive come back
  // null, so a caller has to check before using them.
  for (int type : {-1, 14}) {
    EXPECT_EQ(GetEfx3dPrimitiveTypeName(type), nullptr);
    EXPECT_EQ(CreateEfx3dPrimitive(type), nullptr);
  }
  // What each kind lists: of the common four, and its own after them.
  const struct {
    int type;
    const char* last;
    int count;
  } listed[] = {{EFX3D_CYLINDER, "Event for PC collision", 18},
                {EFX3D_SOUND, "Sound small range", 7},
                {EFX3D_SPOT_LIGHT, "Spot exponent", 10},
                {EFX3D_GENERATE_EVENT, "Generate event", 2}};
  for (const auto& l : listed) {
    std::unique_ptr<CEfx3dPrimitive> p(CreateEfx3dPrimitive(l.type));
    // The list is indexed from 0 without gaps, so the index equal to the count is the first one
    // past the end. Both lookups answer null there, which lets a caller walk the list until null.
    EXPECT_EQ(p->GetParameter(l.count), nullptr) << l.type;
    EXPECT_EQ(p->GetParameterName(l.count), nullptr) << l.type;
    // Keeps the lookup from asking for index -1 if a kind that lists nothing is added to the
    // table.
    if (l.count) {
      EXPECT_STREQ(p->GetParameterName(l.count - 1), l.last);
    }
  }
}

TEST(Efx3dPrimitiveTest, CopyTakesTheEnabledFlagAndEveryListedParameter) {
  std::unique_ptr<CEfx3dPrimitive> source(CreateEfx3dPrimitive(EFX3D_TORUS));
  // New primitives are enabled, so the copy can only have 0 here by taking it from the source.
  source->enabled = 0;
  source->Position.mode = EFX3D_ENVELOPED;
  AddKey(source->Position, 1, 2, 7);
  source->AdditiveColor.isEnabled = 1;
  std::unique_ptr<CEfx3dPrimitive> copy(CreateEfx3dPrimitive(EFX3D_TORUS));
  copy->CopyFrom(*source);
  EXPECT_EQ(copy->enabled, 0);
  ASSERT_EQ(copy->Position.envelopes[1].size(), 1u);
  // The keys must be copies at addresses of their own: with shared storage, editing or destroying
  // one primitive would change the other.
  EXPECT_NE(&copy->Position.envelopes[1][0], &source->Position.envelopes[1][0]);
  EXPECT_EQ(copy->AdditiveColor.isEnabled, 1);
  // A light lists no Additive color: a copy from one leaves its own alone.
  std::unique_ptr<CEfx3dPrimitive> light(CreateEfx3dPrimitive(EFX3D_LIGHT));
  light->AdditiveColor.isEnabled = 1;
  std::unique_ptr<CEfx3dPrimitive> lit(CreateEfx3dPrimitive(EFX3D_LIGHT));
  lit->CopyFrom(*light);
  // CopyFrom goes by the listed parameters and not by the members: the light has the Additive
  // color member, but the flag set on the source does not arrive.
  EXPECT_EQ(lit->AdditiveColor.isEnabled, 0);
}

TEST(Efx3dPrimitiveTest, ParametersEvaluateAtCounterTicks) {
  CEfx3dFloatParameter linear;
  linear.mode = EFX3D_ENVELOPED;
  AddKey(linear, 0, 0, 0);
  AddKey(linear, 0, 1, 10);
  // Its first key lies at 1 s, so at 0.5 s there is nothing to interpolate from and the first
  // key's value, 3, holds.
  CEfx3dFloatParameter late;
  late.mode = EFX3D_ENVELOPED;
  AddKey(late, 0, 1, 3);
  AddKey(late, 0, 2, 9);
  // The loop runs from 1 s to 3 s on a ramp of 10 per second. At 4 s the time wraps to 1 + (4 - 1)
  // mod 2 = 2 s, which gives 20; without the loop it would be 40.
  CEfx3dFloatParameter looped;
  looped.mode = EFX3D_ENVELOPED;
  AddKey(looped, 0, 0, 0);
  AddKey(looped, 0, 5, 50);
  looped.loop = 1;
  looped.loopBegin = 1;
  looped.loopEnd = 3;
  // An enveloped parameter without keys evaluates to 0 and loses the 4 set here, rather than
  // keeping its last value.
  CEfx3dFloatParameter empty;
  empty.mode = EFX3D_ENVELOPED;
  empty.value = 4;
  const struct {
    CEfx3dFloatParameter* parameter;
    double seconds;
    float expected;
  } cases[] = {{&linear, 0.5, 5}, {&linear, 2, 10},  {&linear, 0, 0},   {&linear, -1, 0},
               {&late, 0.5, 3},   {&looped, 2, 20},  {&looped, 4, 20},  {&empty, 1, 0}};
  for (const auto& c : cases) {
    // The parameters are shared between rows, and each Evaluate overwrites the value, so a row is
    // read before the next one runs.
    c.parameter->Evaluate(Ticks(c.seconds));
    EXPECT_NEAR(c.parameter->value, c.expected, 1e-4) << c.seconds;
  }
  // Clamped floats read within 0..1; the value itself is kept.
  linear.clamp = 1;
  linear.Evaluate(Ticks(0.5));
  // The clamp is applied on reading: the evaluated 5 stays in the value, and only Get limits it to
  // 1.
  EXPECT_FLOAT_EQ(linear.Get(), 1);
  EXPECT_FLOAT_EQ(linear.value, 5);
}

TEST(Efx3dPrimitiveTest, ATriggerFiresOnceInTheFrameThatPassesItsKey) {
  // Each Evaluate tests the span from the previous call's time up to the present one and then
  // remembers the present one. The result therefore depends on the calls before it, and the frames
  // have to run in rising order on one object.
  CEfx3dEventParameter trigger;
  trigger.mode = EFX3D_ENVELOPED;
  trigger.loop = 1;
  trigger.loopBegin = 0;
  trigger.loopEnd = 2;
  AddKey(trigger, 0, 1.0f, 1);
  // Frames at 0.6 s steps from 0: [0.6, 1.2) holds the key, then the loop brings it back in
  // [3.0, 3.6), which wraps to [1.0, 1.6).
  const struct {
    double seconds;
    int fired;
  } frames[] = {{0, 0}, {0.6, 0}, {1.2, 1}, {1.8, 0}, {2.4, 0}, {3.0, 0}, {3.6, 1}};
  // The span includes its start and leaves out its end. At 3.0 the frame covers [2.4, 3.0), which
  // wraps to [0.4, 1.0) and just misses the key at 1.0; the next frame starts exactly on it and
  // fires. Counting both ends would fire twice.
  for (const auto& f : frames) {
    trigger.Evaluate(Ticks(f.seconds));
    EXPECT_EQ(trigger.flag, f.fired) << f.seconds;
    trigger.flag = 0;  // the owner clears it after acting
  }
  // Reset: back to the constant, and checks count from the game's current time.
  trigger.constant = 1;
  trigger.ReleaseResources();
  EXPECT_EQ(trigger.flag, 1);
  // The last frame was at 3.6 s, so a value still standing there would show that the span was not
  // started afresh.
  EXPECT_FLOAT_EQ(trigger.previousSeconds, CEfx3dParameter::Seconds(gGlobalTimer.GetTime()));
  // A constant trigger keeps its current value.
  CEfx3dEventParameter constant;
  // The mode is left at its default here, so Evaluate has no envelope to consult and must not
  // clear the flag.
  constant.flag = 1;
  constant.Evaluate(Ticks(5));
  EXPECT_EQ(constant.flag, 1);
}

TEST(Efx3dPrimitiveTest, KindsSetTheirValuesByTheirOwnRules) {
  CEfx3dFlagParameter flag;
  // A switch goes by the sign: zero and above is on, and anything below zero is off. A key of 0
  // therefore switches on; switching off takes a negative value.
  const struct {
    float value;
    int flag;
  } switches[] = {{-0.1f, 0}, {0, 1}, {0.5f, 1}, {-100, 0}};
  for (const auto& s : switches) {
    flag.SetFromFloat(s.value);
    EXPECT_EQ(flag.flag, s.flag) << s.value;
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Fractions are cut toward zero, so -2.9 gives -2 and not -3. Converting a float outside the
  // integer's range is undefined in C++, so such values have to be held at the limits before the
  // cast, and NaN, which no comparison with a limit catches, needs its own answer of 0. 2147483520
  // is the largest float below 2^31 and must pass through unchanged.
  const struct {
    float value;
    int32_t expected;
  } integers[] = {{2.9f, 2},         {-2.9f, -2},       {3e9f, INT32_MAX},
                  {-3e9f, INT32_MIN}, {inf, INT32_MAX},  {-inf, INT32_MIN},
                  {nan, 0},           {2147483520.0f, 2147483520}};
  CEfx3dIntParameter integer;
  // The blend function is checked beside the plain integer because it follows the same conversion,
  // although it cannot be animated.
  CEfx3dBlendFunctionParameter blend;
  for (const auto& c : integers) {
    integer.SetFromFloat(c.value);
    blend.SetFromFloat(c.value);
    EXPECT_EQ(integer.value, c.expected) << c.value;
    EXPECT_EQ(blend.value, c.expected) << c.value;
  }
  // The four parameters that hold a name, for a string, a sound, a particle system and a mesh,
  // share one kind, so the kind alone does not tell which class an object has.
  const struct {
    std::unique_ptr<CEfx3dParameter> parameter;
    uint8_t kind;
    bool animatable;
  } kinds[] = {
      {std::make_unique<CEfx3dIntParameter>(), EFX3D_INTEGER, true},
      {std::make_unique<CEfx3dFloatParameter>(), EFX3D_FLOAT, true},
      {std::make_unique<CEfx3dColorParameter>(), EFX3D_COLOR, true},
      {std::make_unique<CEfx3dTextureParameter>(), EFX3D_TEXTURE, false},
      {std::make_unique<CEfx3dFlagParameter>(), EFX3D_SWITCH, true},
      {std::make_unique<CEfx3dBlendFunctionParameter>(), EFX3D_BLEND_FUNCTION, false},
      {std::make_unique<CEfx3dVectorParameter>(), EFX3D_VECTOR, true},
      {std::make_unique<CEfx3dStringParameter>(), EFX3D_NAME, false},
      {std::make_unique<CEfx3dSoundParameter>(), EFX3D_NAME, false},
      {std::make_unique<CEfx3dParticleSystemParameter>(), EFX3D_NAME, false},
      {std::make_unique<CEfx3dMeshParameter>(), EFX3D_NAME, false},
      {std::make_unique<CEfx3dEventParameter>(), EFX3D_TRIGGER, true},
  };
  for (const auto& k : kinds) {
    EXPECT_EQ(k.parameter->type, k.kind);
    EXPECT_EQ(k.parameter->IsAnimatable(), k.animatable) << int(k.kind);
  }
}

// The row index is the primitive's own blend number, which goes through MapEfx3dBlendFunction
// before the shader sees it. Rows 1 and 3, whose destination factor is GL_ONE, are the two that
// write no depth.
TEST(Efx3dPrimitiveTest, TheBlendFunctionPicksThePresetsFactors) {
  const struct {
    GLenum source, destination;
    uint8_t depthWrite;
  } table[] = {
      {GL_ONE, GL_ZERO, 1},
      {GL_ONE, GL_ONE, 0},
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1},
      {GL_SRC_ALPHA, GL_ONE, 0},
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1},
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1},
      {GL_SRC_ALPHA, GL_ZERO, 1},
  };
  for (int blend = 0; blend < 7; ++blend) {
    // A fresh shader for each row, so that no factor or depth setting carries over from the row
    // before.
    CRenderShader shader;
    shader.SetBlendKind(MapEfx3dBlendFunction(blend));
    EXPECT_EQ(shader.sourceBlend, table[blend].source) << blend;
    EXPECT_EQ(shader.destBlend, table[blend].destination) << blend;
    EXPECT_EQ(shader.depthWrite, table[blend].depthWrite) << blend;
  }
  // The limit is strict: 0.009 is too faint to see, while 0.01 itself still draws. It holds for
  // blends 2, 3 and 4; blends 1 and 5 count as visible even at alpha 0.
  const struct {
    int blend;
    float alpha;
    bool invisible;
  } visibility[] = {{2, 0.009f, true}, {3, 0, true},       {4, 0.005f, true},
                    {2, 0.01f, false}, {1, 0, false},      {5, 0, false}};
  for (const auto& v : visibility)
    EXPECT_EQ(IsEfx3dInvisible(v.blend, v.alpha), v.invisible) << v.blend << " " << v.alpha;
}

// The batches are queued for drawing: the queue is emptied, without drawing, before the pools
// that hold them go.
class Efx3dDrawBatchTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    // Room for 64 vertices and 4 shaders. A quad takes 4 vertices and one shader, so it is the
    // shaders that run out first, which the test of exhausted pools relies on.
    gNRAEffects.Allocate(64, 4);
  }
  void TearDown() override {
    // The filter is global, so its old value is put back once the queue is empty; otherwise later
    // tests would run with drawing filtered out.
    const int32_t filter = gRenderDrawFilter;
    gRenderDrawFilter |= DRAW_FILTER_QUEUE;
    gRenderQueue.Flush(0);
    gRenderDrawFilter = filter;
    gNRAEffects.Free();
    GLWindowFixture::TearDown();
  }

  // A unit quad as a strip with per-vertex colours, under a world matrix that moves it.
  void DrawQuad(bool draw, const sEfx3dDrawState& state, CBoundingBox& box) {
    Matrix world(Vector(2, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0), Vector(5, 0, 0, 1));
    // The calls have a fixed order: BeginElement, its vertices and EndElement for each element,
    // then End once to finish the batch and hand back the box.
    CEfx3dDrawBatch batch(world, draw, state);
    batch.BeginElement(PRIMITIVE_TRIANGLE_STRIP);
    // The channels differ, so that swapped bytes would show when the colours are read back.
    const float colour[4] = {0.5f, 1, 0, 0.25f};
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& c : corners) batch.Vertex(c[0], c[1], 0, c[0], c[1], colour);
    batch.EndElement();
    batch.End(box);
  }
};

TEST_F(Efx3dDrawBatchTest, ABatchCarriesTheStateTheVerticesAndTheBox) {
  CEfx3dColorParameter additive;
  additive.isEnabled = 1;
  additive.SetConstant(0.1f, 0.2f, 0.3f, 1);
  // The settings here are chosen so that each can be recognised again in the shader, its stage or
  // the pools.
  sEfx3dDrawState state;
  state.twoSided = true;
  state.blend = 3;
  state.texture = 17;
  state.additive = &additive;
  CBoundingBox box;
  DrawQuad(true, state, box);

  ASSERT_EQ(gNRAEffects.UsedShaders(), 1);
  const CRenderShader* shader = gNRAEffects.UsedShader(0);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->twoSided, 1);
  EXPECT_EQ(shader->rgbgenType, RGBGEN_RGBA_ARRAY);
  EXPECT_EQ(shader->destBlend, GLenum(GL_ONE));  // "blen" 3 is preset 2
  ASSERT_NE(shader->stages, nullptr);
  EXPECT_EQ(shader->stages->texture0, 17u);
  // An enabled additive colour reaches the stage as a constant source, with its blue of 0.3 in the
  // stage's constant colour.
  EXPECT_EQ(shader->stages->source[2], GLenum(GL_CONSTANT_EXT));
  EXPECT_FLOAT_EQ(shader->stages->constantColor.rgba[2], 0.3f);
  EXPECT_EQ(gNRAEffects.Cursor(), 4);
  uint8_t bytes[4];
  // The colour is copied out as four bytes, so the checks see the channels in memory order
  // whatever the element type of the pool.
  std::memcpy(bytes, &gNRAEffects.Colors()[0], 4);
  EXPECT_EQ(bytes[0], 127);  // 0.5 x 255.5, truncated
  EXPECT_EQ(bytes[1], 255);
  // 0.25 x 255.5 is 63.875, cut to 63.
  EXPECT_EQ(bytes[3], 63);
  ASSERT_NE(shader->elements, nullptr);
  EXPECT_EQ(shader->elements->count, 4);
  EXPECT_EQ(shader->elements->kind, PRIMITIVE_TRIANGLE_STRIP);
  // The unit square scaled by 2 in x and moved by 5.
  EXPECT_FLOAT_EQ(box.min.x, 5);
  EXPECT_FLOAT_EQ(box.max.x, 7);
  EXPECT_FLOAT_EQ(box.max.y, 1);
}

TEST_F(Efx3dDrawBatchTest, WithoutDrawingOnlyTheBoxIsMade) {
  sEfx3dDrawState state;
  state.vertexColors = false;
  CBoundingBox box;
  DrawQuad(false, state, box);
  // No shader is taken and the vertex cursor stays at 0, so a primitive can be measured without
  // using up the pools.
  EXPECT_EQ(gNRAEffects.UsedShaders(), 0);
  EXPECT_EQ(gNRAEffects.Cursor(), 0);
  EXPECT_FLOAT_EQ(box.min.x, 5);
  EXPECT_FLOAT_EQ(box.max.x, 7);
  // With no additive colour enabled, stage 0 keeps its plain combiner.
  CEfx3dColorParameter off;
  // The colour is set but not enabled, so its 0.3 must not turn up in the stage below.
  off.SetConstant(0.1f, 0.2f, 0.3f, 1);
  state.additive = &off;
  state.vertexColors = false;
  state.constantColor[0] = 0.25f;
  DrawQuad(true, state, box);
  const CRenderShader* shader = gNRAEffects.UsedShader(0);
  ASSERT_NE(shader, nullptr);
  // With vertex colours off, one constant colour serves the whole batch, even though DrawQuad
  // still passes a colour for each vertex.
  EXPECT_EQ(shader->rgbgenType, RGBGEN_CONSTANT);
  EXPECT_FLOAT_EQ(shader->constantColor.rgba[0], 0.25f);
  EXPECT_NE(shader->stages->constantColor.rgba[2], 0.3f);
}

TEST_F(Efx3dDrawBatchTest, ExhaustedPoolsDrawNothingMoreButTheBoxGoesOn) {
  sEfx3dDrawState state;
  CBoundingBox box;
  for (int i = 0; i < 4; ++i) DrawQuad(true, state, box);
  testing::internal::CaptureStderr();
  DrawQuad(true, state, box);  // a fifth batch finds no shader left
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(gNRAEffects.UsedShaders(), 4);
  // Four quads of 4 vertices: the fifth added none, although 48 of the 64 places were still free.
  EXPECT_EQ(gNRAEffects.Cursor(), 16);
  EXPECT_FLOAT_EQ(box.max.x, 7);
}

}  // namespace
