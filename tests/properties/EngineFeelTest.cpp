// What the Engine settings hand down to the floors below them.
#include <gtest/gtest.h>

#include "properties/EngineFeel.h"
#include "world/math/BoundingBox.h"

namespace {

Matrix Location(const Vector& position, const Vector& rotation = Vector(0, 0, 0)) {
  Matrix m;
  m.BuildLocationMatrix(position, rotation, Vector(1, 1, 1));
  return m;
}

// The Engine setting chooses the box's variant when the settings are applied: only the vector one
// carries w along. A settings section that goes away leaves the default, the vector variant.
TEST(BoundingBoxExpand, EngineSettingSwitchesTheVectorVariantOff) {
  const CBoundingBox source(CVector3(0, 0, 0), CVector3(1, 1, 1));
  {
    CEngineFeel engine;
    for (bool sse : {true, false}) {
      engine.Use_SSE_extension = sse;
      engine.UpdateProperties();
      CBoundingBox box(CVector3(5, 5, 5), CVector3(6, 6, 6));
      box.min.w = 7;
      box.Expand(source, Location(Vector(0, 0, 0), Vector(0, 0, 0)));
      EXPECT_EQ(box.min.w, sse ? 1.0f : 7.0f) << (sse ? "vector variant" : "scalar variant");
    }
  }
  CBoundingBox box(CVector3(5, 5, 5), CVector3(6, 6, 6));
  box.min.w = 7;
  box.Expand(source, Location(Vector(0, 0, 0), Vector(0, 0, 0)));
  EXPECT_EQ(box.min.w, 1.0f);
}

}  // namespace
