// The texture transforms that material shaders build: the matrix operation each sends, computed
// from its value functions at the time given.
#include "terrain/TextureTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/GLTable.h"

namespace {

std::vector<float> gSent;  // the last matrix call's arguments

void RecordTranslate(GLfloat x, GLfloat y, GLfloat z) { gSent = {x, y, z}; }
void RecordScale(GLfloat x, GLfloat y, GLfloat z) { gSent = {x, y, z}; }

class TextureTransformTest : public testing::Test {
 protected:
  void SetUp() override {
    gGL.Translatef = &RecordTranslate;
    gGL.Scalef = &RecordScale;
  }
  void TearDown() override { gGL = GLDirectTable(); }
};

TEST_F(TextureTransformTest, TranslationWrapsItsOffsets) {
  CTextureTranslation drift(new CLinearValue(0, 0.25f), new CLinearValue(0.5f, -0.25f));
  drift.Apply(5);
  ASSERT_EQ(gSent.size(), 3u);
  EXPECT_FLOAT_EQ(gSent[0], 0.25f);   // fmod(1.25, 1)
  EXPECT_FLOAT_EQ(gSent[1], -0.75f);  // fmod(-0.75, 1) keeps its sign
  EXPECT_FLOAT_EQ(gSent[2], 0);
}

TEST_F(TextureTransformTest, ScaleTakesItsFunctionsValues) {
  CTextureScale stretch(new CConstantValue(4), new CLinearValue(1, 1));
  stretch.Apply(2);
  ASSERT_EQ(gSent.size(), 3u);
  EXPECT_FLOAT_EQ(gSent[0], 4);
  EXPECT_FLOAT_EQ(gSent[1], 3);
  EXPECT_FLOAT_EQ(gSent[2], 1);
}

TEST_F(TextureTransformTest, RotationTurnsAboutTheTexturesCentre) {
  CTextureRotation turn(new CConstantValue(90));
  float m[16];
  turn.GetMatrix(0, m);
  // Column-major: x' = m0 x + m4 y + m12, y' = m1 x + m5 y + m13.
  auto map = [&](float x, float y) {
    return std::pair<float, float>(m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]);
  };
  EXPECT_NEAR(map(1, 0.5f).first, 0.5f, 1e-6);
  EXPECT_NEAR(map(1, 0.5f).second, 0, 1e-6);
  EXPECT_NEAR(map(0.5f, 0.5f).first, 0.5f, 1e-6);
  EXPECT_NEAR(map(0.5f, 0.5f).second, 0.5f, 1e-6);
}

}  // namespace
