// What the editor draws over the terrain, read back through the GL's own selection and
// feedback modes: block picking names, the brush preview's corner points and the outline.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "render/RenderStatistics.h"
#include "support/GLWindowFixture.h"
#include "terrain/Terrain.h"

namespace {

class TerrainPickingTest : public test_support::GLWindowFixture {
 protected:
  void TearDown() override {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GLWindowFixture::TearDown();
  }

  // The names hit by what draw() draws under a cursor two world units wide at (x, z), looking
  // straight down.
  std::vector<GLuint> Pick(float x, float z, const std::function<void()>& draw) {
    GLuint buffer[256] = {};
    glSelectBuffer(256, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(x - 1, x + 1, -z - 1, -z + 1, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);  // world (x, y, z) to eye (x, -z, y)
    draw();
    const GLint hits = glRenderMode(GL_RENDER);
    std::vector<GLuint> names;
    for (GLint hit = 0, at = 0; hit < hits; ++hit) {
      const GLuint count = buffer[at];
      if (count) names.push_back(buffer[at + 2 + count]);
      at += 3 + int(count);
    }
    return names;
  }

  // The feedback records of what draw() draws, seen from above the whole terrain.
  std::vector<GLfloat> Feedback(GLenum type, const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(GLsizei(buffer.size()), type, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, kTerrainExtent + 10, -kTerrainExtent, kTerrainExtent, -20000, 20000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    buffer.resize(used > 0 ? size_t(used) : 0);
    return buffer;
  }

  static int CountPoints(const std::vector<GLfloat>& records) {
    int points = 0;
    for (size_t at = 0; at < records.size(); at += 4) {
      if (records[at] != GL_POINT_TOKEN) return -1;  // only 3D points expected
      ++points;
    }
    return points;
  }

  std::unique_ptr<CTerrain> Terrain = std::make_unique<CTerrain>();
};

TEST_F(TerrainPickingTest, PickingTheQuadsNamesTheBlockUnderTheCursor) {
  struct sCase {
    float x, z;
    GLuint name;  // 256 x + z + 1
  } cases[] = {
      {560, 880, 3 * 256 + 5 + 1},
      {10235, 5, 63 * 256 + 0 + 1},
      {5, 10235, 0 * 256 + 63 + 1},
      {5000, 7000, 31 * 256 + 43 + 1},
  };
  for (const sCase& c : cases) {
    const std::vector<GLuint> names = Pick(c.x, c.z, [&] { Terrain->DrawBlockPickQuads(); });
    EXPECT_EQ(names, std::vector<GLuint>{c.name}) << c.x << "," << c.z;
  }
  EXPECT_TRUE(Pick(-50, -50, [&] { Terrain->DrawBlockPickQuads(); }).empty());
  // The outline of block (2, 2) is hit on its edge, not inside it.
  EXPECT_EQ(Pick(320, 400, [&] { Terrain->DrawBlockPickOutline(2, 2); }),
            std::vector<GLuint>{2 * 256 + 2 + 1});
  EXPECT_TRUE(Pick(400, 400, [&] { Terrain->DrawBlockPickOutline(2, 2); }).empty());
}

TEST_F(TerrainPickingTest, TheBrushPreviewDrawsOnePointPerExistingCornerInsideTheRadius) {
  ASSERT_TRUE(Terrain->CreateBlock(1, 1));
  Terrain->GetBlock(1, 1)->Height(4, 8) = 3;
  gRenderStatistics.Counters[RENDER_COUNTER_OTHER] = 0;
  // Corners within 9 of (64, 64): 21, of which the 8 with both coordinates from 64 on exist.
  const std::vector<GLfloat> records = Feedback(GL_3D, [&] {
    Terrain->DrawBrushPreview(CTerrain::MakeVertexName(64, 64) + 1, 9);
  });
  EXPECT_EQ(CountPoints(records), 8);
  EXPECT_EQ(gRenderStatistics.Counters[RENDER_COUNTER_OTHER], 8);

  // An endless radius covers the grid: every corner of block (63, 0) lies within 4,096 of a
  // centre at (8000, 40).
  ASSERT_TRUE(Terrain->CreateBlock(63, 0));
  ASSERT_TRUE(Terrain->DeleteBlock(1, 1));
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<GLfloat> far = Feedback(GL_3D, [&] {
    Terrain->DrawBrushPreview(CTerrain::MakeVertexName(8000, 40) + 1, inf);
  });
  EXPECT_EQ(CountPoints(far), 16 * 16);
}

TEST_F(TerrainPickingTest, TheTerrainOutlineIsFourLinesInItsColour) {
  const std::vector<GLfloat> records =
      Feedback(GL_3D_COLOR, [&] { Terrain->DrawTerrainOutline(); });
  // Each line: its token and two vertices of position and RGBA.
  ASSERT_EQ(records.size(), 4u * (1 + 2 * 7));
  for (size_t at = 0; at < records.size(); at += 15) {
    EXPECT_TRUE(records[at] == GL_LINE_TOKEN || records[at] == GL_LINE_RESET_TOKEN);
    EXPECT_NEAR(records[at + 4], 128 / 255.0f, 1e-3);
    EXPECT_NEAR(records[at + 5], 76 / 255.0f, 1e-3);
    EXPECT_NEAR(records[at + 6], 76 / 255.0f, 1e-3);
    EXPECT_NEAR(records[at + 7], 1, 1e-3);
  }
}

}  // namespace
