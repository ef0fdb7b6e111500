// The electric arc: its point count and colour, its random arcs, its growth, delay and eating
// away, its end points, and the ribbon it draws between two points in view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/Random.h"
#include "effects/ElectricityElement.h"
#include "effects/ElementDrawFixture.h"
#include "support/GLReadBack.h"

namespace {

using test_support::Seconds;

class ElectricityElementTest : public test_support::ElementDrawFixture {
 protected:
  CElectricityElement* Make(const char* parameters, double lifeSeconds = 1.0) {
    auto* arc = new CElectricityElement;
    arc->SetTiming(4, 0, lifeSeconds);
    arc->Init(&Effect, parameters, Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), 3.0f, nullptr);
    arc->UpdateState(&Effect, Seconds(0));
    return arc;
  }
};

TEST_F(ElectricityElementTest, PointsAreHeldBetweenTwoAndTheArrays) {
  const struct {
    const char* parameters;
    int count;
  } cases[] = {{"points 0", 2}, {"points 1", 2}, {"points -7", 2}, {"points 5.9", 5},
               {"points 31", 31}, {"points 100", 31}, {"", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    CElectricityElement* arc = Make(c.parameters);
    EXPECT_EQ(arc->pointCount, c.count);
    // The last point closes the arc on its axis, at its length.
    EXPECT_FLOAT_EQ(arc->points[c.count].z, 30);
    EXPECT_FLOAT_EQ(arc->points[c.count].x, 0);
  }
}

TEST_F(ElectricityElementTest, TwoPointsMakeAMiddleNearTheAxisPulledTowardTheFirst) {
  CElectricityElement* arc = Make("points 1 amplitude 10");
  ASSERT_EQ(arc->pointCount, 2);
  // Made for t = 1: its sideways offset is sin(pi) times the amplitude, about zero, and its y
  // and z are pulled toward point 0 (z 30 becomes 9).
  EXPECT_NEAR(arc->points[1].x, 0, 1e-5);
  EXPECT_NEAR(arc->points[1].y, 0, 1e-5);
  EXPECT_NEAR(arc->points[1].z, 9, 1e-4);
  EXPECT_FLOAT_EQ(arc->points[2].z, 30);
}

TEST_F(ElectricityElementTest, AColourOf255ReadsAs255Over256) {
  CElectricityElement* arc = Make("color 255 255 255");
  EXPECT_FLOAT_EQ(arc->color.x, 0.99609375f);
  EXPECT_FLOAT_EQ(arc->color.y, 0.99609375f);
  EXPECT_FLOAT_EQ(arc->color.z, 0.99609375f);
  // The random colours of the points keep red, green and blue at most 1.
  for (int i = 0; i <= arc->pointCount; ++i) EXPECT_LE(arc->pointColors[i].x, 1.0f);
}

TEST_F(ElectricityElementTest, TheSameRandomStateGivesTheSameArc) {
  CElectricityElement* arc = Make("points 9");
  RandomSetSeed(3, 1234);
  arc->Regenerate();
  Vector first[CElectricityElement::kPointSlots];
  std::memcpy(first, arc->points, sizeof first);
  const uint8_t flips = uint8_t(arc->uFlip * 2 + arc->vFlip);
  arc->Regenerate();
  EXPECT_NE(std::memcmp(first, arc->points, sizeof first), 0);
  RandomSetSeed(3, 1234);
  arc->Regenerate();
  EXPECT_EQ(std::memcmp(first, arc->points, sizeof first), 0);
  EXPECT_EQ(flips, uint8_t(arc->uFlip * 2 + arc->vFlip));
}

TEST_F(ElectricityElementTest, AnArcOfTheFactorysLifeShowsItsFirstArcOnly) {
  CElectricityElement* arc = Make("", 0.05);
  Vector first[CElectricityElement::kPointSlots];
  std::memcpy(first, arc->points, sizeof first);
  for (double t : {0.02, 0.04, 0.06}) arc->UpdateState(&Effect, Seconds(t));
  EXPECT_EQ(arc->state, CEffectElement::STATE_FINISHED);
  EXPECT_EQ(std::memcmp(first, arc->points, sizeof first), 0);
  // A longer arc is drawn anew once its update interval has passed.
  CElectricityElement* longer = Make("", 1.0);
  std::memcpy(first, longer->points, sizeof first);
  longer->UpdateState(&Effect, Seconds(0.08));
  EXPECT_NE(std::memcmp(first, longer->points, sizeof first), 0);
}

TEST_F(ElectricityElementTest, GrowthDelayAndEatingPickThePointsDrawn) {
  CElectricityElement* arc = Make("points 10", 1.0);
  arc->grow = 1;
  arc->startDelay = 0.3f;
  int first = 0, visible = 0;
  EXPECT_FALSE(arc->VisibleRange(0.29, first, visible));
  ASSERT_TRUE(arc->VisibleRange(0.301, first, visible));
  EXPECT_EQ(visible, 10);  // full length as soon as it shows
  arc->startDelay = 0;
  ASSERT_TRUE(arc->VisibleRange(0.2, first, visible));
  EXPECT_EQ(visible, 6);  // 10 x 3.33 x 0.2, truncated
  EXPECT_FALSE(arc->VisibleRange(0.05, first, visible));  // 1 segment: too few to draw
  // Past the drawing end the arc is eaten from point 0 and gone within 0.2 s.
  arc->grow = 0;
  ASSERT_TRUE(arc->VisibleRange(1.13, first, visible));
  EXPECT_EQ(first, 6);
  EXPECT_EQ(visible, 10);
  EXPECT_FALSE(arc->VisibleRange(1.19, first, visible));  // 9.5 eaten: one segment left
  EXPECT_FALSE(arc->VisibleRange(1.2, first, visible));
}

TEST_F(ElectricityElementTest, EndpointsSetTheFrameWithTheStraightUpReference) {
  CElectricityElement* arc = Make("");
  arc->SetEndpoints(Vector(1, 2, 3, 1), Vector(1, 12, 3, 1));
  EXPECT_FLOAT_EQ(arc->length, 10);
  EXPECT_FLOAT_EQ(arc->position.y, 2);
  const Matrix& m = arc->localMatrix;
  EXPECT_FLOAT_EQ(m[2].y, 1);
  EXPECT_FLOAT_EQ(m[1].x, 1);  // the reference (1, 0, 0)
  EXPECT_FLOAT_EQ(m[1].y, 0);
  EXPECT_FLOAT_EQ(m[0].z, 1);  // reference x direction
  // A level direction takes (-z, y, x) as its reference.
  arc->SetEndpoints(Vector(0, 0, 0, 1), Vector(0, 0, 5, 1));
  EXPECT_FLOAT_EQ(arc->localMatrix[1].x, -1);
  EXPECT_FLOAT_EQ(arc->localMatrix[2].z, 1);
}

TEST_F(ElectricityElementTest, SetPlacementStretchesTheStoredPointsSideways) {
  CElectricityElement* arc = Make("points 4 amplitude 5");
  const float x = arc->points[2].x;
  const float z = arc->points[2].z;
  arc->SetPlacement(Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), 60);
  EXPECT_FLOAT_EQ(arc->points[2].x, 2 * x);
  EXPECT_FLOAT_EQ(arc->points[2].z, z);
  EXPECT_FLOAT_EQ(arc->length, 60);
}

TEST_F(ElectricityElementTest, AnArcBetweenTwoPointsInViewLightsPixelsAlongIt) {
  CElectricityElement* arc = Make("points 8 amplitude 0.05 size 0.1 color 255 255 255", 5);
  // Upright in view: the ribbon widens along the view's horizontal axis.
  arc->SetEndpoints(Vector(0, -0.8f, 0, 1), Vector(0, 0.8f, 0, 1));
  arc->Regenerate();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SetClock(0.1);
  arc->Draw();
  ASSERT_EQ(gNRAEffects.UsedShaders(), 1);
  const CRenderShader* shader = gNRAEffects.UsedShader(0);
  EXPECT_EQ(shader->elements->kind, PRIMITIVE_QUADS);
  EXPECT_EQ(shader->elements->count, 8 * 4);
  EXPECT_EQ(shader->destBlend, GLenum(GL_ONE));
  ClearWindow();
  DrawQueue();
  int lit = 0;
  for (int y = 10; y < 54; y += 4) lit += test_support::ReadPixel(32, y)[0] > 20;
  EXPECT_GE(lit, 9);
  EXPECT_LT(test_support::ReadPixel(5, 32)[0], 3);
}

}  // namespace
