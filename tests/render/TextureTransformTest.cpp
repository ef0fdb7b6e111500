// The texture transforms: the matrix operation each sends, computed from its value functions at
// the time given, and their chains.
#include "render/TextureTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <string>
#include <vector>

#include "render/GLTable.h"

namespace {

std::vector<float> gSent;  // the last matrix call's arguments
std::vector<std::string> gCalls;  // every matrix call, "T x y" or "S x y"

void RecordTranslate(GLfloat x, GLfloat y, GLfloat z) {
  gSent = {x, y, z};
  gCalls.push_back("T " + std::to_string(x) + " " + std::to_string(y));
}
void RecordScale(GLfloat x, GLfloat y, GLfloat z) {
  gSent = {x, y, z};
  gCalls.push_back("S " + std::to_string(x) + " " + std::to_string(y));
}

std::string Call(char kind, float x, float y) {
  return std::string(1, kind) + " " + std::to_string(x) + " " + std::to_string(y);
}

// Counts its destructions, to show a chain goes with its head.
int gDestroyed = 0;
class CCountedTransform : public CTextureTransform {
 public:
  ~CCountedTransform() override { ++gDestroyed; }
};

class TextureTransformTest : public testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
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

TEST_F(TextureTransformTest, AFlipbookShowsItsFrameFromTheTopRow) {
  // 8 frames in 4 columns and 2 rows at 4 frames a second: frame 5 at 1.25 s, the second
  // column of the bottom row.
  CTextureFlipbook book(8, 4, 2, 0.25f, 0.5f, 4);
  EXPECT_EQ(book.GetFrame(1.25f), 5);
  book.Apply(1.25f);
  EXPECT_EQ(gCalls, (std::vector<std::string>{Call('T', 0.25f, 0), Call('S', 0.25f, 0.5f)}));
  gCalls.clear();
  book.Apply(0);  // frame 0: the left cell of the top row
  EXPECT_EQ(gCalls, (std::vector<std::string>{Call('T', 0, 0.5f), Call('S', 0.25f, 0.5f)}));
  EXPECT_EQ(book.GetFrame(2.0f), 0);  // eight frames later it starts again
}

TEST_F(TextureTransformTest, ASheetWithoutFramesOrColumnsShowsFrameZero) {
  struct sCase {
    int frames, columns;
    float time, rate;
  };
  // Particle templates give these numbers: none may divide by zero or overflow the frame.
  const sCase cases[] = {{0, 4, 3, 4}, {-2, 4, 3, 4}, {8, 0, 3, 4}, {8, -1, 3, 4}};
  for (const sCase& c : cases) {
    gCalls.clear();
    CTextureFlipbook book(c.frames, c.columns, 2, 0.25f, 0.5f, c.rate);
    book.Apply(c.time);
    EXPECT_EQ(gCalls, (std::vector<std::string>{Call('T', 0, 0.5f), Call('S', 0.25f, 0.5f)}))
        << c.frames << " frames, " << c.columns << " columns";
  }
  CTextureFlipbook book(8, 4, 2, 0.25f, 0.5f, 30);
  const int late = book.GetFrame(1e9f);  // 3e10 frames: past any int
  EXPECT_GE(late, 0);
  EXPECT_LT(late, 8);
  EXPECT_EQ(book.GetFrame(HUGE_VALF), 0);  // an endless time has no frame of its own
}

TEST_F(TextureTransformTest, AChainMultipliesInChainOrder) {
  // A scale then a translation: the scale is multiplied onto the matrix first.
  CTextureScale chain(new CConstantValue(2), new CConstantValue(3));
  chain.next = new CTextureTranslation(new CConstantValue(0.5f), new CConstantValue(0.25f));
  chain.Apply(0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{Call('S', 2, 3), Call('T', 0.5f, 0.25f)}));
}

TEST_F(TextureTransformTest, DeletingTheHeadDeletesTheWholeChain) {
  gDestroyed = 0;
  auto* head = new CCountedTransform;
  CTextureTransform* at = head;
  for (int i = 0; i < 4; ++i) at = at->next = new CCountedTransform;
  delete head;
  EXPECT_EQ(gDestroyed, 5);
  CTextureTransform plain;
  plain.Apply(1);  // the base draws nothing
  EXPECT_TRUE(gCalls.empty());
}

}  // namespace
