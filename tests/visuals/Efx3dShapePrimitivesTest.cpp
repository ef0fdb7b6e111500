// The tessellated shapes and the quads: the strips and quads they put into the effect pools, the
// counts that are clamped or draw nothing, the invisible-primitive test, the rectangle's size,
// depth and facing, and the plasma pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/DegreeTables.h"
#include "render/IndexList.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/WhiteTextureSlot.h"
#include "visuals/Efx3dPrimitive.h"
#include "visuals/Efx3dQuadPrimitives.h"
#include "visuals/Efx3dShapePrimitives.h"
#include "visuals/Efx3dVisElement.h"
#include "world/manager/CombatEffect.h"

namespace {

// Under this matrix local and world coordinates are the same numbers, so boxes and pool positions
// can be checked directly against a shape's sizes.
const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// What one Draw put into the pools.
struct sSent {
  std::vector<int> strips;  // the vertex count of each element, in order
  std::vector<int> kinds;
  // Points into the effect pools and is not owned: it holds only until the next Draw resets them.
  // It stays null when nothing was drawn, so tests that expect output check it or the strips
  // first.
  const CRenderShader* shader = nullptr;
};

class Efx3dShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillDegreeTables();
    testing::internal::CaptureStderr();
    // The largest vertex pool, so that the default shapes fit easily, and 8 shaders, of which a
    // Draw here needs one.
    gNRAEffects.Allocate(CNRAEffects::kMaxVertices, 8);
    testing::internal::GetCapturedStderr();
    gNRAEffects.ResetFrame();
  }
  void TearDown() override { gNRAEffects.Free(); }

  template <class T>
  static std::unique_ptr<T> Make(int type) {
    // The cast is unchecked, so T has to be the class that the factory makes for this type. The
    // caller owns the result.
    return std::unique_ptr<T>(static_cast<T*>(CreateEfx3dPrimitive(type)));
  }
  // Draws at the identity and reads back what went into the pools.
  static sSent Draw(CEfx3dPrimitive& primitive, bool draw = true) {
    // Resetting first makes the counts below belong to this Draw alone and puts its first vertex
    // at index 0, which Vertex relies on.
    gNRAEffects.ResetFrame();
    primitive.Draw(kIdentity, draw);
    sSent sent;
    if (gNRAEffects.UsedShaders() == 0) return sent;
    sent.shader = gNRAEffects.UsedShader(0);
    // The count covers the whole pool, while the elements are read through the first shader. That
    // fits as long as one Draw sends a single batch.
    for (int i = 0; i < gNRAEffects.UsedElements(); ++i) {
      sent.strips.push_back(sent.shader->elements[i].count);
      sent.kinds.push_back(sent.shader->elements[i].kind);
    }
    return sent;
  }
  // Positions are stored as four floats each, so vertex 20 starts at float 80.
  static const float* Vertex(int index) { return gNRAEffects.Positions() + index * 4; }
};

TEST_F(Efx3dShapesTest, ACylinderSendsAStripBetweenEachPairOfRings) {
  auto cylinder = Make<CEfx3dCylinder>(EFX3D_CYLINDER);
  const sSent sent = Draw(*cylinder);
  // A strip has two vertices for each step round the ring and one more pair to close it: 10
  // segments give 2 x (10 + 1) = 22.
  EXPECT_EQ(sent.strips, std::vector<int>(3, 22));
  EXPECT_EQ(sent.kinds, std::vector<int>(3, PRIMITIVE_TRIANGLE_STRIP));
  ASSERT_NE(sent.shader, nullptr);
  EXPECT_EQ(sent.shader->twoSided, 1);
  EXPECT_EQ(sent.shader->rgbgenType, RGBGEN_RGBA_ARRAY);
  // The strip's last pair closes the ring on its first vertex; the top ring is 20 high.
  EXPECT_FLOAT_EQ(Vertex(20)[0], Vertex(0)[0]);
  EXPECT_FLOAT_EQ(Vertex(20)[2], Vertex(0)[2]);
  EXPECT_FLOAT_EQ(cylinder->worldBox.max.y, 20);
  EXPECT_NEAR(cylinder->worldBox.max.z, 10, 1e-4);

  // Far above the limit, so the count is cut to 399 segments, and the closing pair comes on top of
  // that.
  cylinder->Longitude.value = 1000;
  const sSent many = Draw(*cylinder);
  EXPECT_EQ(many.strips, std::vector<int>(3, 2 * (399 + 1))) << "399 segments at most";
}

TEST_F(Efx3dShapesTest, ACylinderWithoutTopRadiusIsAStraightTubeOfItsRadius) {
  auto cylinder = Make<CEfx3dCylinder>(EFX3D_CYLINDER);
  cylinder->Radius.value = 4;
  // The top radius is set but not enabled, so the 9 must have no effect on the first drawing.
  cylinder->TopRadius.value = 9;
  Draw(*cylinder);
  // Every vertex of the three strips lies 4 from the y axis, measured in x and z.
  for (int i = 0; i < 3 * 22; ++i)
    EXPECT_NEAR(std::hypot(Vertex(i)[0], Vertex(i)[2]), 4, 1e-4) << i;
  cylinder->TopRadius.isEnabled = 1;
  Draw(*cylinder);
  // The last strip's second vertex lies on the top ring.
  EXPECT_NEAR(std::hypot(Vertex(2 * 22 + 1)[0], Vertex(2 * 22 + 1)[2]), 9, 1e-4);
}

TEST_F(Efx3dShapesTest, CountsThatBuildNothingAreSafeAndHugeOnesAreClamped) {
  for (int count : {0, -5, 1000000}) {
    auto cylinder = Make<CEfx3dCylinder>(EFX3D_CYLINDER);
    cylinder->Latitude.value = count;
    const sSent a = Draw(*cylinder);
    // Back to a valid count, so that the second drawing tests the other direction alone.
    cylinder->Latitude.value = 3;
    cylinder->Longitude.value = count;
    const sSent b = Draw(*cylinder);
    if (count <= 0) {
      EXPECT_TRUE(a.strips.empty()) << count;
      EXPECT_TRUE(b.strips.empty()) << count;
      // A shape without geometry returns before it touches the box; a box made from no points
      // would have no meaningful edges.
      EXPECT_FLOAT_EQ(cylinder->worldBox.max.x, 50) << "the box is kept";
    }

    auto sphere = Make<CEfx3dSphere>(EFX3D_SPHERE);
    sphere->Latitude.value = count;
    sphere->Longitude.value = count;
    // The huge count is run with drawing off: the clamped sphere still has far more vertices than
    // the pools hold, and here it only has to finish. The torus below is treated the same way.
    const sSent s = Draw(*sphere, count <= 0);
    if (count <= 0) {
      EXPECT_TRUE(s.strips.empty()) << count;
    }

    auto torus = Make<CEfx3dTorus>(EFX3D_TORUS);
    torus->Latitude.value = count;
    torus->Longitude.value = count;
    const sSent t = Draw(*torus, count <= 0);
    if (count <= 0) {
      EXPECT_TRUE(t.strips.empty()) << count;
    }

    auto ring = Make<CEfx3dFlatTorus>(EFX3D_FLAT_TORUS);
    ring->Segments.value = count;
    const sSent r = Draw(*ring);
    if (count <= 0) {
      EXPECT_TRUE(r.strips.empty()) << count;
    } else {
      // The clamped ring is still a single strip, with two vertices for each segment and a closing
      // pair.
      EXPECT_EQ(r.strips, std::vector<int>{2 * (kEfx3dFlatTorusSegments + 1)});
      EXPECT_FALSE(gNRAEffects.Overflowed()) << "one batch holds the clamped ring";
    }
  }
  // 598 rings of 599 vertices: the box sees them all though the pools overflow.
  auto sphere = Make<CEfx3dSphere>(EFX3D_SPHERE);
  sphere->Latitude.value = sphere->Longitude.value = 1000000;
  sphere->Draw(kIdentity, false);
  // The default radius is 10, so both poles have to be in the box: clamping the counts makes the
  // mesh coarser but must not shorten the shape.
  EXPECT_NEAR(sphere->worldBox.max.y, 10, 1e-3);
  EXPECT_NEAR(sphere->worldBox.min.y, -10, 1e-3);
}

TEST_F(Efx3dShapesTest, ASphereCutAtHalfEndsAtTheEquatorAndACutOfZeroDrawsNothing) {
  auto sphere = Make<CEfx3dSphere>(EFX3D_SPHERE);
  sphere->Latitude.value = 4;
  sphere->Longitude.value = 8;
  sphere->YTopCut.value = 0.5f;
  const sSent sent = Draw(*sphere);
  // All four strips remain although half the sphere is cut away, so the cut squeezes the rings
  // into the part that is left instead of dropping strips. Each strip has 2 x (8 + 1) = 18
  // vertices.
  ASSERT_EQ(sent.strips, std::vector<int>(4, 18));
  EXPECT_EQ(sent.shader->rgbgenType, RGBGEN_CONSTANT);
  // The first strip starts at the bottom pole; the last strip's current ring is the equator.
  EXPECT_NEAR(Vertex(0)[1], -10, 1e-4);
  // Three strips of 18 come before it, so the last strip starts at vertex 54.
  const int last = 3 * 18;
  for (int j = 0; j <= 8; ++j) {
    // The odd vertices belong to the strip's upper ring; nine of them go once round and close it.
    const float* v = Vertex(last + 2 * j + 1);
    EXPECT_NEAR(v[1], 0, 1e-4) << j;
    EXPECT_NEAR(std::hypot(v[0], v[2]), 10, 1e-4) << j;
  }
  EXPECT_NEAR(sphere->worldBox.max.y, 0, 1e-4);

  // The box of the half sphere is remembered, since a cut of zero must leave the last box standing
  // rather than empty it.
  const CBoundingBox kept = sphere->worldBox;
  sphere->YTopCut.value = 0;
  EXPECT_TRUE(Draw(*sphere).strips.empty());
  EXPECT_FLOAT_EQ(sphere->worldBox.max.y, kept.max.y);
}

TEST_F(Efx3dShapesTest, AFlatTorusIsOneStripInTheLocalXZPlane) {
  auto ring = Make<CEfx3dFlatTorus>(EFX3D_FLAT_TORUS);
  const sSent sent = Draw(*ring);
  ASSERT_EQ(sent.strips, std::vector<int>{22});
  for (int i = 0; i < 22; ++i) {
    EXPECT_FLOAT_EQ(Vertex(i)[1], 0) << i;
    // The vertices alternate between the inner radius, 2 at even indices, and the outer, 20 at odd
    // ones.
    EXPECT_NEAR(std::hypot(Vertex(i)[0], Vertex(i)[2]), i % 2 ? 20 : 2, 1e-4) << i;
  }
  EXPECT_EQ(sent.shader->alphaTest, 1);
  EXPECT_FLOAT_EQ(sent.shader->alphaTestClampRef, 0.01171875f);
  // A flat shape gives a box without height, so code using the box has to accept equal edges in y.
  EXPECT_FLOAT_EQ(ring->worldBox.min.y, 0);
  EXPECT_FLOAT_EQ(ring->worldBox.max.y, 0);
}

TEST_F(Efx3dShapesTest, ATorusGoesRoundItsTubeAndKeepsTheShadersSidedness) {
  auto torus = Make<CEfx3dTorus>(EFX3D_TORUS);
  const sSent sent = Draw(*torus);
  // Eight strips of 2 x (4 + 1) = 10 vertices each.
  EXPECT_EQ(sent.strips, std::vector<int>(8, 10));
  // Compared with a fresh shader rather than a fixed number: the torus must not set the sidedness,
  // whatever the shader's default is.
  EXPECT_EQ(sent.shader->twoSided, CRenderShader().twoSided);
  // The ring's radius of 20 and the tube's of 5 reach 25 in x, but only the tube's 5 in y.
  EXPECT_NEAR(torus->worldBox.max.x, 25, 1e-3);
  EXPECT_NEAR(torus->worldBox.max.y, 5, 1e-3);
}

TEST_F(Efx3dShapesTest, ABlendedPrimitiveTooFaintToSeeIsNeitherDrawnNorBoxed) {
  auto cylinder = Make<CEfx3dCylinder>(EFX3D_CYLINDER);
  // A cylinder has two colours, so both are made faint here; the other shapes have one.
  cylinder->BottomColor.color[3] = 0.005f;
  cylinder->TopColor.color[3] = 0.005f;
  auto sphere = Make<CEfx3dSphere>(EFX3D_SPHERE);
  sphere->Color.color[3] = 0.005f;
  auto torus = Make<CEfx3dTorus>(EFX3D_TORUS);
  torus->Color.color[3] = 0.005f;
  auto ring = Make<CEfx3dFlatTorus>(EFX3D_FLAT_TORUS);
  ring->Color.color[3] = 0.005f;
  auto rectangle = Make<CEfx3dRectangle>(EFX3D_RECTANGLE);
  rectangle->Color.color[3] = 0.005f;
  const struct {
    CEfx3dPrimitive* kind;
    CEfx3dBlendFunctionParameter* blend;
  } kinds[] = {{cylinder.get(), &cylinder->BlendFunc}, {sphere.get(), &sphere->BlendFunc},
               {torus.get(), &torus->BlendFunc},       {ring.get(), &ring->BlendFunc},
               {rectangle.get(), &rectangle->BlendFunc}};
  for (const auto& k : kinds) {
    // The blended case has to run first, while the box still holds its starting 50. Blend 1 is
    // drawn at any alpha, so the second drawing replaces the box with the shape's smaller one,
    // which shows that only the visibility test held back the first.
    k.blend->value = 2;
    EXPECT_TRUE(Draw(*k.kind).strips.empty()) << k.kind->type;
    EXPECT_FLOAT_EQ(k.kind->worldBox.max.x, 50) << k.kind->type;
    k.blend->value = 1;
    EXPECT_FALSE(Draw(*k.kind).strips.empty()) << k.kind->type;
    EXPECT_LT(k.kind->worldBox.max.x, 50) << k.kind->type;
  }
}

TEST_F(Efx3dShapesTest, ARectangleSpansItsSizeScaleWritesDepthByItsBlendAndFacesTheCamera) {
  auto rectangle = Make<CEfx3dRectangle>(EFX3D_RECTANGLE);
  rectangle->SizeScale.value = 2;
  sSent sent = Draw(*rectangle);
  ASSERT_EQ(sent.strips, std::vector<int>{4});
  EXPECT_EQ(sent.kinds, std::vector<int>{PRIMITIVE_QUADS});
  // The square reaches 10 to each side at scale 1, so a scale of 2 gives -20 to 20.
  EXPECT_FLOAT_EQ(rectangle->worldBox.min.x, -20);
  EXPECT_FLOAT_EQ(rectangle->worldBox.max.y, 20);
  EXPECT_FLOAT_EQ(rectangle->worldBox.max.z, 0);
  EXPECT_EQ(sent.shader->depthWrite, 1);
  EXPECT_EQ(sent.shader->billboardAxes, 0);
  // The box is made with drawing off as well.
  rectangle->SizeScale.value = 0.5f;
  rectangle->Draw(kIdentity, false);
  EXPECT_FLOAT_EQ(rectangle->worldBox.max.x, 5);

  rectangle->BlendFunc.value = 1;
  rectangle->FaceToCamera.flag = 1;
  rectangle->TwoSided.flag = 0;
  sent = Draw(*rectangle);
  EXPECT_EQ(sent.shader->depthWrite, 0) << "the additive preset writes no depth";
  EXPECT_EQ(sent.shader->billboardAxes, 7);
  EXPECT_EQ(sent.shader->twoSided, 0);
  // The blend goes back to 0, which writes depth by itself, so the 0 below can only come from the
  // switch. Depth is written only when the blend and the switch both allow it.
  rectangle->ZBufferWrite.flag = 0;
  rectangle->BlendFunc.value = 0;
  EXPECT_EQ(Draw(*rectangle).shader->depthWrite, 0);
}

TEST_F(Efx3dShapesTest, APlasmaIsATwentyUnitSquareInACubeBoxDrawnWithItsTexture) {
  auto plasma = Make<CEfx3dPlasma>(EFX3D_PLASMA);
  plasma->Scale.SetConstant(2, 1, 1);
  const sSent sent = Draw(*plasma);
  EXPECT_EQ(sent.strips, std::vector<int>{4});
  // The square's half size of 10 is doubled by the scale in x. The box also reaches 10 in z,
  // although the drawn square itself is flat.
  EXPECT_FLOAT_EQ(plasma->worldBox.max.x, 20);
  EXPECT_FLOAT_EQ(plasma->worldBox.min.z, -10);
  EXPECT_EQ(sent.shader->twoSided, 1);
}

// The pixel at (0, 0) with default frequencies, speeds 0, as the pattern's formula gives it.
uint32_t OriginPixel(float scale, float shift) {
  const auto s = [](double degrees) { return std::sin(degrees * M_PI / 180); };
  // Each factor is a sine plus 1 and so lies within 0 to 2, which keeps the products from being
  // negative. With the default frequencies the four products add up to about 2.549.
  const double sum = 1 * 1 + (s(99) + 1) * (s(-23) + 1) + (s(199) + 1) * (s(-123) + 1) +
                     (s(599) + 1) * (s(-323) + 1);
  // The shift comes off before the scale is applied. Scale 0.25 and shift 0 give 2.549 x 0.25 x
  // 255, or about 162; scale 0.0625 and shift 0.5 give about 32.
  const double v = (sum - shift) * scale * 255;
  // Both ends are held before the cast, since converting a negative or too large double to an
  // unsigned integer is undefined.
  return v <= 0 ? 0 : v >= 255 ? 255 : uint32_t(v);
}

TEST(Efx3dPlasmaTextureTest, ThePatternFollowsItsFormulaAndMovesOnlyWithItsSpeeds) {
  CEfx3dPlasmaTexture plasma;
  EXPECT_EQ(plasma.GetSlot(), -1) << "no texture manager, no slot";
  plasma.Update(CGameTime(0));
  const uint32_t v = OriginPixel(0.25f, 0);
  // One step of tolerance, since the oracle computes in double and both sides cut off the
  // fraction.
  EXPECT_NEAR(double(plasma.GetPixels()[0] & 0xFF), double(v), 1.0);
  // The multiplication repeats the low byte in all four channels, so 0xA2 becomes 0xA2A2A2A2: the
  // pattern is grey, and its alpha equals its brightness.
  EXPECT_EQ(plasma.GetPixels()[0], (plasma.GetPixels()[0] & 0xFF) * 0x01010101u);
  plasma.colorScale = 0.0625f;
  plasma.colorShift = 0.5f;
  plasma.Update(CGameTime(0));
  EXPECT_NEAR(double(plasma.GetPixels()[0] & 0xFF), double(OriginPixel(0.0625f, 0.5f)), 1.0);

  // With every speed 0 time changes nothing.
  const std::vector<uint32_t> still = plasma.GetPixels();
  plasma.Update(CGameTime(int64_t(5 * CGlobalTimer::GetFrequency())));
  EXPECT_EQ(plasma.GetPixels(), still);
  // A speed moves the pattern from the call after the one that set the phase.
  plasma.speed[0] = 30;
  plasma.Update(CGameTime(int64_t(1 * CGlobalTimer::GetFrequency())));
  EXPECT_EQ(plasma.GetPixels(), still) << "the pixels use the previous call's phases";
  // 30 per second at 1 s gives 30. The phase follows from the time itself, not from the step since
  // the last call, which was at 5 s.
  EXPECT_FLOAT_EQ(plasma.phase[0], 30);
  // The same time once more: nothing but the stored phase can make the picture differ now.
  plasma.Update(CGameTime(int64_t(1 * CGlobalTimer::GetFrequency())));
  EXPECT_NE(plasma.GetPixels(), still);

  plasma.colorScale = 0;
  plasma.colorShift = 0;
  plasma.Update(CGameTime(0));
  // ASSERT stops at the first wrong pixel instead of reporting each one of the texture.
  for (uint32_t pixel : plasma.GetPixels()) ASSERT_EQ(pixel, 0u);
  // Values out of range saturate rather than wrap.
  plasma.colorScale = 1e30f;
  plasma.Update(CGameTime(0));
  EXPECT_EQ(plasma.GetPixels()[0], 0xFFFFFFFFu);
}

// The pixels of shapes played by an effect, seen through an identity projection: the window
// shows -1..1 of the anchor's x and y.
class Efx3dShapesPixelsTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    FillDegreeTables();
    // Needs the GL context made by the base SetUp, so it comes after it; TearDown releases it
    // before the window goes.
    white = std::make_unique<test_support::CWhiteTextureSlot>();
    testing::internal::CaptureStderr();
    gNRAEffects.Allocate(4096, 16);
    testing::internal::GetCapturedStderr();
    gNRAEffects.ResetFrame();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Without a depth test, what shows depends only on where a shape is, not on its z or on what
    // the depth buffer holds.
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    element = new CEfx3dVisElement;
    element->SetTiming(4, 10, 1000);
    testing::internal::CaptureStdout();
    element->Init(&effect, "", nullptr);  // no visualisation named: the test adds its own
    testing::internal::GetCapturedStdout();
    // The state is set directly, since these tests draw the effect without running an update that
    // could start the element.
    element->state = CEffectElement::STATE_RUNNING;
  }
  void TearDown() override {
    while (!effect.Elements.empty()) effect.Elements.front()->Remove(&effect);
    gNRAEffects.Free();
    white.reset();
    // Takes a pending GL error off before the base class tears the window down.
    glGetError();
    GLWindowFixture::TearDown();
  }
  void DrawFrame() {
    // Drawing the elements only fills the render queue; the pixels appear when it is flushed.
    effect.DrawElements(0);
    gRenderQueue.Flush(0);
  }
  CCombatEffect effect;
  CEfx3dVisElement* element = nullptr;
  std::unique_ptr<test_support::CWhiteTextureSlot> white;
};

TEST_F(Efx3dShapesPixelsTest, ACylinderShowsItsColourAsABandAroundTheMiddle) {
  auto* band = static_cast<CEfx3dCylinder*>(element->AddPrimitive(EFX3D_CYLINDER));
  band->Radius.value = 0.5f;
  band->Height.value = 0.6f;
  // Lowered by half its height, so the band runs from -0.3 to 0.3 in y.
  band->Position.vector[1] = -0.3f;
  band->BottomColor.SetConstant(0, 1, 0, 1);
  DrawFrame();
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {0, 255, 0}));
  // The window is 64 pixels wide and high, so row 4 lies at about y = -0.86, well below the band,
  // and column 60 at about x = 0.89, outside the radius of 0.5.
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 4), {0, 0, 0})) << "below it";
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(60, 32), {0, 0, 0})) << "beside";
}

TEST_F(Efx3dShapesPixelsTest, ATexturedRectangleShowsItsColourOverItsSquare) {
  auto* square = static_cast<CEfx3dRectangle*>(element->AddPrimitive(EFX3D_RECTANGLE));
  square->SizeScale.value = 0.03f;  // -0.3 to 0.3
  square->Color.SetConstant(1, 0, 0, 1);
  square->Texture.glName = gTextureManager->GetGLName(test_support::CWhiteTextureSlot::kSlot);
  DrawFrame();
  square->Texture.glName = 0;  // the slot is the table's, not the parameter's to release
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {255, 0, 0}));
  // The square's edge lies 0.3 x 32 = 9.6 pixels from the middle. This pixel is inside it on both
  // axes but nearly 10 away along the diagonal, so a disc of the same half width would miss it; 14
  // pixels to the side is outside.
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32 + 7, 32 - 7), {255, 0, 0}));
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32 + 14, 32), {0, 0, 0}));
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(4, 60), {0, 0, 0}));
}

}  // namespace
