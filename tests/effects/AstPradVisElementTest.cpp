// The lightning bolts: how many are drawn, how they grow, where the attack's projectile stops
// them, and when nothing is drawn.
#include <gtest/gtest.h>

#include "effects/AstPradVisElement.h"
#include "effects/ElementDrawFixture.h"
#include "effects/ProjectileElement.h"

namespace {

using test_support::Seconds;

// A projectile whose way is blocked by a wall at z = 100.
class CWalledProjectile : public CProjectileElement {
 public:
  bool TestPath(const CVector3& previous, const CVector3& current, CVector3& hitPoint,
                bool resolve) override {
    ++calls;
    resolved = resolve;
    if (current.z < 100) return false;
    hitPoint = CVector3(previous.x, previous.y, 100);
    return true;
  }
  int calls = 0;
  bool resolved = false;
};

class AstPradVisElementTest : public test_support::ElementDrawFixture {
 protected:
  // Bolts from the origin toward +z (the effect has no source: the test aims them).
  CAstPradVisElement* Make(const char* parameters) {
    auto* bolts = new CAstPradVisElement;
    bolts->SetTiming(4, 0, 2147483648.0);
    bolts->Init(&Effect, parameters, nullptr);
    bolts->UpdateState(&Effect, Seconds(0));
    return bolts;
  }
  void Aim(CAstPradVisElement* bolts) { bolts->targetPoint = Vector(0, 0, 2000, 1); }
  // The vertices one frame at the time queues.
  int Frame(CAstPradVisElement* bolts, double seconds) {
    SetClock(seconds);
    bolts->UpdateState(&Effect, Seconds(seconds));
    bolts->Draw();
    const int vertices = gNRAEffects.Cursor();
    DiscardQueue();
    return vertices;
  }
};

TEST_F(AstPradVisElementTest, WithoutASourceCharacterNothingIsDrawn) {
  CAstPradVisElement* bolts = Make("");
  EXPECT_EQ(Frame(bolts, 0.5), 0);
  EXPECT_EQ(gNRAEffects.UsedShaders(), 0);
}

TEST_F(AstPradVisElementTest, BoltsGrowAt600UnitsASecondUpTo1000) {
  const struct {
    const char* parameters;
    double seconds;
    int vertices;
  } cases[] = {
      {"", 0.5, 10 * 20 * 4},                      // 300 units of 15-unit segments
      {"numberOfParts 20", 0.5, 10 * 20 * 4},      // no more than 10 bolts
      {"numberOfParts 3", 0.5, 3 * 20 * 4},
      {"segmentLength 100", 1.0, 10 * 6 * 4},      // 600 units
      {"segmentLength 100", 3.0, 10 * 10 * 4},     // held at 1000
      {"", 3.0, 10 * 50 * 4},                      // at most 50 segments a bolt
      {"segmentLength 400", 0.5, 0},               // a segment longer than the bolts
      {"segmentLength 0", 0.5, 0},
      {"segmentLength -5", 0.5, 0},
      {"numberOfParts -2", 0.5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    CAstPradVisElement* bolts = Make(c.parameters);
    Aim(bolts);
    EXPECT_EQ(Frame(bolts, c.seconds), c.vertices);
    bolts->Remove(&Effect);
  }
}

TEST_F(AstPradVisElementTest, TheBatchIsAdditiveQuadsAlongTheFrame) {
  CAstPradVisElement* bolts = Make("segmentLength 30");
  Aim(bolts);
  SetClock(0.5);
  bolts->UpdateState(&Effect, Seconds(0.5));
  bolts->Draw();
  ASSERT_EQ(gNRAEffects.UsedShaders(), 1);
  const CRenderShader* shader = gNRAEffects.UsedShader(0);
  EXPECT_EQ(shader->elements->kind, PRIMITIVE_QUADS);
  EXPECT_EQ(shader->sourceBlend, GLenum(GL_ONE));
  EXPECT_EQ(shader->destBlend, GLenum(GL_ONE));
  EXPECT_EQ(shader->depthWrite, 0);
  EXPECT_EQ(shader->twoSided, 1);
  // The frame looks down +z from the start point.
  EXPECT_FLOAT_EQ((*shader->matrix)[2].z, 1);
  // Every bolt starts on its axis: its first offset is 0.
  for (int b = 0; b < CAstPradVisElement::kBolts; ++b) EXPECT_EQ(bolts->offsets[b][0], 0);
}

TEST_F(AstPradVisElementTest, TheFirstHitStopsTheBoltsAndResolvesTheAttack) {
  auto* projectile = new CWalledProjectile;
  projectile->SetTiming(4, 0, 10);
  projectile->Attach(&Effect);
  CAstPradVisElement* bolts = Make("segmentLength 10");
  Aim(bolts);
  EXPECT_EQ(Frame(bolts, 0.125), 10 * 7 * 4);  // 75 units: the way is clear
  EXPECT_EQ(projectile->calls, 1);
  EXPECT_TRUE(projectile->resolved);
  EXPECT_FALSE(bolts->hit);
  // At 0.25 the bolts would reach 150: the wall at 100 is hit; this frame still draws 150.
  EXPECT_EQ(Frame(bolts, 0.25), 10 * 15 * 4);
  ASSERT_TRUE(bolts->hit);
  EXPECT_FLOAT_EQ(bolts->hitPoint.z, 100);
  // From then on the bolts keep the hit's length and nobody is asked again.
  EXPECT_EQ(Frame(bolts, 1.0), 10 * 10 * 4);
  EXPECT_EQ(projectile->calls, 2);
}

TEST_F(AstPradVisElementTest, AProjectileThatIsGoneTestsNothing) {
  auto* projectile = new CWalledProjectile;
  projectile->SetTiming(4, 0, 10);
  projectile->Attach(&Effect);
  CAstPradVisElement* bolts = Make("segmentLength 10");
  Aim(bolts);
  projectile->Remove(&Effect);
  EXPECT_EQ(Frame(bolts, 1.0), 10 * 50 * 4);
  EXPECT_FALSE(bolts->hit);
}

TEST_F(AstPradVisElementTest, TheZigzagsAreDrawnAnewTwentyTimesASecond) {
  CAstPradVisElement* bolts = Make("");
  Aim(bolts);
  Frame(bolts, 0.01);
  const float roll = bolts->roll[0];
  Frame(bolts, 0.04);
  EXPECT_EQ(bolts->roll[0], roll);
  Frame(bolts, 0.07);
  EXPECT_NE(bolts->roll[0], roll);
}

}  // namespace
