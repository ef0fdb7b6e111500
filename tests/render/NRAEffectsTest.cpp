// The per-frame geometry pools: their sizes, the exhaustion of each pool within a frame and its
// recovery at the reset, the vertex writers at the capacity, indices relative to the batch, what a
// closed batch points at, the debug shapes and, through the render queue, their pixels.
#include <gtest/gtest.h>

#include <string>

#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/VertexData.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "world/math/BoundingBox.h"

namespace {

using test_support::PixelNear;
using test_support::ReadPixel;

const float kRed[4] = {1, 0, 0, 1};
const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// Moves on by one character after each match, so overlapping matches count too: "aa" occurs twice
// in "aaa".
int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each test has its own pools, but the render queue and the draw filter are globals shared by all
// tests. The fixture therefore sets the filter before a test and empties the queue after it. A
// closed batch stays in the queue as a pointer to a pool shader, which is why tests flush before
// they reset or reallocate the pools.
class NRAEffectsTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    gRenderDrawFilter = 0;
  }
  void TearDown() override {
    gRenderQueue.Flush(0);  // the queue holds pool shaders only until the pools go
    pools.Free();
    // Reading the error also clears it, so one left by a test is not carried further.
    glGetError();
    // The base goes last, since the flush above still needs the OpenGL context.
    GLWindowFixture::TearDown();
  }

  // Allocates quietly.
  void Allocate(int vertices, int shaders) {
    // Google Test permits one stderr capture at a time, so this helper must not be called while a
    // test is capturing.
    testing::internal::CaptureStderr();
    pools.Allocate(vertices, shaders);
    testing::internal::GetCapturedStderr();
  }

  // One batch of `count` positions in one element of that kind.
  bool Batch(int count, ePrimitiveKind kind = PRIMITIVE_TRIANGLES) {
    // Runs the full order a batch needs: open the batch, open an element, write the vertices,
    // index them, close the element, close the batch. False means a pool refused. When the element
    // is what was refused, the batch stays open.
    if (!pools.BeginBatch()) return false;
    if (!pools.BeginElement(kind)) return false;
    for (int i = 0; i < count; ++i) pools.AddPosition(float(i), 0, 0);
    pools.AddSequentialIndices(count);
    pools.EndElement();
    pools.EndBatch();
    return true;
  }

  CNRAEffects pools;
};

// ---------------------------------------------------------------------------------------------
// Sizes

TEST_F(NRAEffectsTest, AllocateClampsBothCounts) {
  struct Case {
    int vertices, shaders, wantVertices, wantShaders;
  };
  // The vertex count is held to 4 to 65,000 and the shader count to 1 to 2,000. The pairs sit just
  // inside and just outside the limits, and a negative count ends at the minimum. The vertex
  // maximum stays below 65,535, the largest value a two-byte index can hold.
  for (const Case& c : {Case{0, 0, 4, 1}, Case{3, -5, 4, 1}, Case{100000, 5000, 65000, 2000},
                        Case{64999, 1999, 64999, 1999}, Case{65001, 2001, 65000, 2000}}) {
    Allocate(c.vertices, c.shaders);
    EXPECT_EQ(pools.VertexCapacity(), c.wantVertices) << c.vertices;
    EXPECT_EQ(pools.ShaderCapacity(), c.wantShaders) << c.shaders;
  }
}

TEST_F(NRAEffectsTest, TheLogLineStatesTheBytesOfEveryArrayAndPool) {
  testing::internal::CaptureStderr();
  // Calls the pools directly because the quiet helper would swallow the very line under test.
  pools.Allocate(1000, 10);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Allocated memory for NRA effects: " + std::to_string(pools.AllocatedBytes()) +
                     " bytes"),
            std::string::npos)
      << log;
  // Comparing two allocations that differ in one count cancels everything of fixed size. Here
  // 1,000 more vertices must add 54,000 bytes.
  const size_t small = pools.AllocatedBytes();
  Allocate(2000, 10);
  // Per vertex: positions 16, colours 4, two coordinate sets 8 each, normals 16, an index slot 2.
  EXPECT_EQ(pools.AllocatedBytes() - small, 1000u * 54u);
  const size_t oneShader = pools.AllocatedBytes();
  Allocate(2000, 11);
  // Per shader: the shader, its matrix and vertex data, 16 elements and 2 stagers.
  EXPECT_EQ(pools.AllocatedBytes() - oneShader,
            sizeof(CRenderShader) + sizeof(Matrix) + sizeof(CVertexData) + 16 * sizeof(CIndexList) +
                2 * sizeof(CRenderShaderStages));
}

// ---------------------------------------------------------------------------------------------
// Exhaustion within a frame

TEST_F(NRAEffectsTest, ASecondBatchWithOneShaderFailsUntilTheNextReset) {
  Allocate(100, 1);
  ASSERT_TRUE(Batch(3));
  testing::internal::CaptureStderr();
  // The only shader belongs to the batch just closed, and closing a batch does not give it back.
  // The refusal is logged once and leaves no current shader.
  EXPECT_FALSE(pools.BeginBatch());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Occurrences(log, "Insufficient memory for Shaders in NRA effects."), 1) << log;
  EXPECT_EQ(pools.Shader(), nullptr);
  // The queue still points at the pool's shader, so it is emptied before the reset reuses that
  // record.
  gRenderQueue.Flush(0);
  pools.ResetFrame();
  EXPECT_TRUE(Batch(3));
}

TEST_F(NRAEffectsTest, TheElementLimitIsPerFrameHoweverTheElementsAreSpread) {
  // Two shaders: 32 elements a frame, spread over the two batches in different ways.
  for (int first : {1, 16, 31}) {
    Allocate(1000, 2);
    int opened = 0;
    for (int batch = 0; batch < 2; ++batch) {
      ASSERT_TRUE(pools.BeginBatch());
      // Splits the 32 elements as 1 and 31, 16 and 16, or 31 and 1. The uneven splits put more
      // than 16 into one batch, which shows that 16 per shader sizes a common pool and does not
      // limit a batch.
      const int count = batch == 0 ? first : 32 - first;
      for (int e = 0; e < count; ++e) {
        ASSERT_TRUE(pools.BeginElement(PRIMITIVE_LINES)) << first << " " << opened;
        pools.AddPosition(0, 0, 0);
        pools.AddPosition(1, 0, 0);
        pools.EndElement();
        ++opened;
      }
      if (batch == 1) {
        // Only now are all 32 taken, so the next request is the 33rd.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(pools.BeginElement(PRIMITIVE_LINES)) << first;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Insufficient memory for Elements in NRA effects."), std::string::npos);
      }
      pools.EndBatch();
    }
    EXPECT_EQ(opened, 32);
    // The next round allocates the pools anew, so nothing of this round may remain queued.
    gRenderQueue.Flush(0);
  }
}

TEST_F(NRAEffectsTest, AVertexPastTheCapacityIsDroppedAndTheIndicesStopThere) {
  Allocate(8, 1);
  ASSERT_TRUE(pools.BeginBatch());
  ASSERT_TRUE(pools.BeginElement(PRIMITIVE_TRIANGLES));
  // Fills slots 0 to 5 and leaves two of the eight free for the second element.
  for (int i = 0; i < 6; ++i) pools.AddPosition(float(i), 0, 0);
  pools.EndElement();
  ASSERT_TRUE(pools.BeginElement(PRIMITIVE_LINES));  // starts at vertex 6
  pools.AddPosition(6, 0, 0);
  pools.AddPosition(7, 0, 0);
  // A full array is not yet an overflow: the flag rises only when a vertex has to be dropped.
  EXPECT_FALSE(pools.Overflowed());
  // The cursor stands at 8, one past the last slot, so this colour has no place to go and must not
  // be written.
  pools.SetColor(1, 1, 1, 1);
  pools.AddPosition(8, 0, 0);  // the ninth
  EXPECT_TRUE(pools.Overflowed());
  // A dropped vertex does not move the cursor, so the cursor never passes the capacity.
  EXPECT_EQ(pools.Cursor(), 8);
  // Asked for more than fit after the element's start: only slots 6 and 7 exist to be written.
  pools.AddSequentialIndices(5);
  // Index slots are numbered like the vertices. This batch began at vertex 0, so here each slot's
  // value equals its own number.
  EXPECT_EQ(pools.IndexSlots()[6], 6);
  EXPECT_EQ(pools.IndexSlots()[7], 7);
  pools.EndElement();
  EXPECT_EQ(pools.Element(), nullptr);
  pools.EndBatch();
  gRenderQueue.Flush(0);
  // Clears both the overflow flag and the cursor, so one overfull frame does not spoil the next.
  pools.ResetFrame();
  EXPECT_FALSE(pools.Overflowed());
  EXPECT_EQ(pools.Cursor(), 0);
}

TEST_F(NRAEffectsTest, IndicesCountFromTheBatchStart) {
  Allocate(2000, 2);
  // Moves the start of the next batch to vertex 990; with a start of 0, relative and absolute
  // indices would look the same.
  ASSERT_TRUE(Batch(990));
  ASSERT_TRUE(pools.BeginBatch());
  ASSERT_TRUE(pools.BeginElement(PRIMITIVE_TRIANGLES));
  for (int i = 0; i < 10; ++i) pools.AddPosition(0, 0, 0);
  pools.EndElement();
  ASSERT_TRUE(pools.BeginElement(PRIMITIVE_TRIANGLES));  // at vertex 1,000
  for (int i = 0; i < 3; ++i) pools.AddPosition(0, 0, 0);
  pools.AddSequentialIndices(3);
  pools.EndElement();
  // Slot 1000 lies ten vertices after the batch start at 990, so it holds 10, and slot 1002 holds
  // 12. The slot's place counts from the start of the arrays, its value from the start of the
  // batch.
  EXPECT_EQ(pools.IndexSlots()[1000], 10);
  EXPECT_EQ(pools.IndexSlots()[1002], 12);
  // Elements are chained in the order they were opened. The first got no indices, yet it keeps its
  // place in the chain.
  CIndexList* second = pools.Shader()->elements->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->indices, pools.IndexSlots() + 1000);
  EXPECT_EQ(second->count, 3);
  pools.EndBatch();
}

TEST_F(NRAEffectsTest, BeforeAllocateAndAfterFreeTheResetOnlyInvalidatesTheQueue) {
  const int32_t stamp = gRenderQueue.FrameStamp();
  pools.ResetFrame();
  // The stamp moves on even without pools, so whatever compares itself with the stamp sees a new
  // frame.
  EXPECT_EQ(gRenderQueue.FrameStamp(), stamp + 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(pools.BeginBatch());
  testing::internal::GetCapturedStderr();
  Allocate(100, 4);
  ASSERT_TRUE(Batch(3));
  // The queue is emptied while the batch's shader still exists, as Free takes the pool away.
  gRenderQueue.Flush(0);
  pools.Free();
  EXPECT_FALSE(pools.IsAllocated());
  pools.ResetFrame();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(pools.BeginBatch());
  testing::internal::GetCapturedStderr();
  // A later allocation starts clean.
  Allocate(100, 4);
  EXPECT_TRUE(Batch(3));
}

// ---------------------------------------------------------------------------------------------
// What a closed batch holds

TEST_F(NRAEffectsTest, FreeingThePoolsDropsTheirQueuedBatchesAndKeepsTheOthers) {
  Allocate(64, 4);
  CRenderShader other;
  // A shader from outside the pools goes in first, so the removal has to pick entries by owner and
  // cannot simply clear the queue.
  gRenderQueue.Add({&other, -1});
  ASSERT_TRUE(Batch(3));
  ASSERT_TRUE(Batch(3));
  ASSERT_EQ(gRenderQueue.Count(), 3);
  pools.Free();
  ASSERT_EQ(gRenderQueue.Count(), 1);
  EXPECT_EQ(gRenderQueue.Item(0).shader, &other);
  // The outside shader is a local of this test. It has to leave the queue here, because the flush
  // in TearDown runs after it is destroyed.
  gRenderQueue.Flush(0);  // reads no freed record
  EXPECT_EQ(gRenderQueue.Count(), 0);
}

TEST_F(NRAEffectsTest, AClosedBatchPointsIntoTheSharedArraysAtItsStart) {
  Allocate(100, 4);
  // Takes vertices 0 to 4, so the next batch begins at vertex 5 and its pointers differ from the
  // array starts.
  ASSERT_TRUE(Batch(5));
  ASSERT_TRUE(pools.BeginBatch());
  // Both pointers are fetched while the batch is open and used again after it has closed.
  CRenderShader* shader = pools.Shader();
  CVertexData* data = pools.BatchData();
  ASSERT_TRUE(pools.BeginElement(PRIMITIVE_TRIANGLE_STRIP));
  // The colour comes before its position, because AddPosition is what moves the cursor to the next
  // vertex.
  pools.SetColor(0.5f, 1.0f, 0.2f, 0);
  pools.AddPosition(7, 8, 9);
  pools.SetColor(1, 1, 1, 1);
  pools.AddPosition(1, 2, 3);
  pools.AddSequentialIndices(2);
  pools.EndElement();
  EXPECT_EQ(pools.Attributes(), VERTEX_POSITIONS | VERTEX_COLORS);
  pools.EndBatch();
  EXPECT_EQ(data->vertexCount, 2);
  // A position takes four floats, so vertex 5 is 20 floats in; a colour is one packed value per
  // vertex, so it is 5 in.
  EXPECT_EQ(data->positions, pools.Positions() + 5 * 4);
  EXPECT_EQ(data->colors, pools.Colors() + 5);
  // Arrays this batch never wrote stay null, as the attribute mask has no bit for them.
  EXPECT_EQ(data->normals, nullptr);
  EXPECT_EQ(data->texCoords0, nullptr);
  EXPECT_FLOAT_EQ(data->positions[3], 1.0f);  // w
  // truncate(c x 255.5)
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data->colors);
  // 0.5 gives 127.75, cut to 127; 1.0 gives 255.5, cut to 255; 0.2 gives 51.1, cut to 51.
  EXPECT_EQ(bytes[0], 127);
  EXPECT_EQ(bytes[1], 255);
  EXPECT_EQ(bytes[2], 51);
  EXPECT_EQ(bytes[3], 0);
  // The lighting reference is taken from the batch's first vertex, (7, 8, 9), not from an average
  // with the second.
  EXPECT_FLOAT_EQ(shader->lightingReference[0], 7);
  EXPECT_FLOAT_EQ(shader->lightingReference[2], 9);
  ASSERT_NE(shader->stages, nullptr);
  EXPECT_EQ(shader->stages->data, data);
  EXPECT_EQ(data->indexGroups, shader->elements);
  EXPECT_EQ(gRenderQueue.Item(gRenderQueue.Count() - 1).shader, shader);
}

TEST_F(NRAEffectsTest, ABatchWithoutVerticesAtTheEndOfTheArraysReadsNothing) {
  Allocate(4, 2);
  // Uses up all four vertices, so the next batch starts one past the end, where no first vertex
  // exists to take a reference from.
  ASSERT_TRUE(Batch(4));
  ASSERT_TRUE(pools.BeginBatch());
  CRenderShader* empty = pools.Shader();
  // A value planted beforehand, so that a zero afterwards proves EndBatch wrote it.
  empty->lightingReference[0] = 99;
  pools.EndBatch();
  EXPECT_FLOAT_EQ(empty->lightingReference[0], 0);
  EXPECT_FLOAT_EQ(empty->lightingReference[1], 0);
  EXPECT_FLOAT_EQ(empty->lightingReference[2], 0);
}

TEST_F(NRAEffectsTest, TheResetReinitialisesTheRecordsOfTheLastFrame) {
  Allocate(100, 2);
  ASSERT_TRUE(pools.BeginBatch());
  // Changes the matrix, the class and the stage chain; after the reset the first batch gets the
  // same records again and would show any leftover.
  pools.BatchMatrix()->m[12] = 5;
  pools.Shader()->renderClass = RENDER_CLASS_BLENDED;
  // A stager beyond the batch's own comes from the pool already tied to the open batch's vertex
  // data.
  CRenderShaderStages* second = pools.AllocShaderStager();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->data, pools.BatchData());
  pools.Stager()->next = second;  // chained as a second texture stage
  pools.EndBatch();
  gRenderQueue.Flush(0);
  pools.ResetFrame();
  ASSERT_TRUE(pools.BeginBatch());
  EXPECT_TRUE(pools.BatchMatrix()->IsIdentity());
  EXPECT_EQ(pools.Shader()->renderClass, RENDER_CLASS_OPAQUE);
  EXPECT_EQ(pools.Shader()->elements, nullptr);
  EXPECT_EQ(pools.Shader()->stages, pools.Stager());
  EXPECT_EQ(pools.Stager()->next, nullptr);
  pools.EndBatch();
}

// ---------------------------------------------------------------------------------------------
// Debug shapes

TEST_F(NRAEffectsTest, DebugShapesQueueTheirBatchesAboveTheSizeLimit) {
  Allocate(1000, 20);
  // The lambdas capture nothing, so they convert to plain function pointers and all shapes fit one
  // table.
  struct Case {
    const char* name;
    void (*draw)(CNRAEffects&, float);
    float size;
    int batches;
  };
  // Crosses and spheres below 0.1 are skipped, and a cross of exactly 0.1 is drawn. A box has no
  // such limit: even one shrunk to a point queues its batch.
  const Case cases[] = {
      {"cross 0.09", [](CNRAEffects& p, float s) { p.DrawAxisCross(s, kRed, kIdentity); }, 0.09f, 0},
      {"cross 0.1", [](CNRAEffects& p, float s) { p.DrawAxisCross(s, kRed, kIdentity); }, 0.1f, 1},
      {"sphere 0.09", [](CNRAEffects& p, float s) { p.DrawWireSphere(s, kRed, kIdentity); }, 0.09f,
       0},
      {"sphere 1", [](CNRAEffects& p, float s) { p.DrawWireSphere(s, kRed, kIdentity); }, 1.0f, 3},
      {"box 0", [](CNRAEffects& p, float s) { p.DrawWireBox(CBoundingBox(CVector3(0, 0, 0), CVector3(0, 0, 0)), kRed); }, 0, 1},
  };
  for (const Case& c : cases) {
    // Batches and vertices pile up over the loop, so each case is measured against the counts
    // before it.
    const int before = gRenderQueue.Count();
    const int cursor = pools.Cursor();
    c.draw(pools, c.size);
    EXPECT_EQ(gRenderQueue.Count() - before, c.batches) << c.name;
    // A skipped shape must use up no vertices either.
    if (c.batches == 0) { EXPECT_EQ(pools.Cursor(), cursor) << c.name; }
  }
  gRenderQueue.Flush(0);
}

TEST_F(NRAEffectsTest, TheWireSphereDrawsThreeLoopsOf32Points) {
  Allocate(1000, 20);
  pools.DrawWireSphere(2, kRed, kIdentity);
  ASSERT_EQ(gRenderQueue.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const CRenderShader* shader = gRenderQueue.Item(i).shader;
    ASSERT_NE(shader->elements, nullptr);
    EXPECT_EQ(shader->elements->kind, PRIMITIVE_LINE_LOOP);
    EXPECT_EQ(shader->elements->count, 32);
    // With null indices the 32 vertices are drawn in their stored order, and the line loop joins
    // the last point to the first.
    EXPECT_EQ(shader->elements->indices, nullptr);
    EXPECT_EQ(shader->stages, nullptr);
    EXPECT_EQ(shader->rgbgenType, RGBGEN_CONSTANT);
  }
  // The second circle lies in the xy plane: its quarter point is (0, r, 0).
  const float* quarter = pools.Positions() + (32 + 8) * 4;
  // The second circle starts at vertex 32, and 8 of its 32 steps make a quarter turn. At radius 2
  // that is the point (0, 2, 0).
  EXPECT_NEAR(quarter[0], 0, 1e-5);
  EXPECT_NEAR(quarter[1], 2, 1e-5);
  EXPECT_NEAR(quarter[2], 0, 1e-5);
  gRenderQueue.Flush(0);
}

TEST_F(NRAEffectsTest, AFlushedRedWireBoxShowsItsEdgesAndNotItsInside) {
  Allocate(1000, 4);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Four units span the window, so a coordinate v lands on pixel (v + 2) x 16.
  glOrtho(-2, 2, -2, 2, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Without the depth test, values left in the depth buffer cannot hide the lines.
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  CBoundingBox box;
  box.min = Vector(-1, -1, -1, 1);
  box.max = Vector(1, 1, 1, 1);
  pools.DrawWireBox(box, kRed);
  gRenderQueue.Flush(0);
  // x and y of -1, 0 and 1 fall on window pixels 16, 32 and 48.
  auto redNear = [](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (PixelNear(ReadPixel(x + dx, y + dy), {255, 0, 0})) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(redNear(48, 32));
  EXPECT_TRUE(redNear(16, 32));
  EXPECT_TRUE(redNear(32, 48));
  EXPECT_TRUE(redNear(32, 16));
  // Seen straight along z, the front and back outlines coincide and the four edges between them
  // shrink to the corners, so the centre keeps the blue clear colour.
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {0, 0, 255}));
}

}  // namespace
