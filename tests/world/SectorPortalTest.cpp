// Sector portals (kind, plane, reverse) and the clip volume that narrows at each portal: which
// slabs a portal narrows and how, the mirror transform, the portal test and the clip planes the
// volume hands to the renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

#include "render/Camera.h"
#include "render/GLProjection.h"
#include "support/GLWindowFixture.h"
#include "world/scene/SectorPortal.h"

namespace {

using V3 = CVector3;

float Side(const Vector& plane, const V3& p) {
  return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// A portal at z = -20 with the aperture [-1, 1] x [-1, 1], its normal along -z: seen from an eye
// at the origin, it is looked through from behind.
std::unique_ptr<CSectorPortal> ZPortal(float half = 1, float z = -20) {
  return std::make_unique<CSectorPortal>(nullptr, nullptr, V3(-half, -half, z), V3(half, -half, z),
                                         V3(half, half, z), V3(-half, half, z));
}

// The eye at a given point for the volumes made meanwhile.
class EyeAt {
 public:
  explicit EyeAt(const V3& eye) : saved(gMainCamera), camera(1, 1) {
    camera.camPosition[0] = eye.x;
    camera.camPosition[1] = eye.y;
    camera.camPosition[2] = eye.z;
    gMainCamera = &camera;
  }
  ~EyeAt() { gMainCamera = saved; }

 private:
  CCamera* saved;
  CCamera camera;
};

const CBoundingBox kSectorBox(V3(-10, -10, -20), V3(10, 10, 10));

TEST(SectorPortalTest, KindIsTheSharedAxisWithXBeforeY) {
  struct Case {
    V3 c[4];
    int kind;
  };
  const Case cases[] = {
      {{V3(5, 0, 0), V3(5, 1, 0), V3(5, 1, 1), V3(5, 0, 1)}, CSectorPortal::KIND_X},
      {{V3(0, 5, 0), V3(1, 5, 0), V3(1, 5, 1), V3(0, 5, 1)}, CSectorPortal::KIND_Y},
      {{V3(0, 0, 5), V3(1, 0, 5), V3(1, 1, 5), V3(0, 1, 5)}, CSectorPortal::KIND_Z},
      // A degenerate quad sharing x and y: x wins.
      {{V3(5, 5, 0), V3(5, 5, 1), V3(5, 5, 2), V3(5, 5, 3)}, CSectorPortal::KIND_X},
  };
  for (const Case& c : cases) {
    CSectorPortal portal(nullptr, nullptr, c.c[0], c.c[1], c.c[2], c.c[3]);
    EXPECT_EQ(portal.kind, c.kind) << c.c[0].x << " " << c.c[0].y << " " << c.c[0].z;
  }
  // The degenerate quad's zero normal faces along x.
  CSectorPortal line(nullptr, nullptr, V3(5, 5, 0), V3(5, 5, 1), V3(5, 5, 2), V3(5, 5, 3));
  EXPECT_EQ(line.plane.x, 1.0f);
  EXPECT_EQ(line.plane.y, 0.0f);
  EXPECT_EQ(line.plane.z, 0.0f);
}

TEST(SectorPortalTest, ReverseHasTheOppositeNormalTheSameBoxAndComesBackToTheFirstOrder) {
  auto* a = reinterpret_cast<CSector*>(0x10);
  auto* b = reinterpret_cast<CSector*>(0x20);
  CSectorPortal portal(a, b, V3(3, 0, 0), V3(3, 2, 0), V3(3, 2, 4), V3(3, 0, 4));
  // (c0 - c1) x (c2 - c1) = (0, -2, 0) x (0, 0, 4) = (-8, 0, 0): the unit normal -x, d = 3.
  EXPECT_FLOAT_EQ(portal.plane.x, -1);
  EXPECT_FLOAT_EQ(portal.plane.w, 3);
  std::unique_ptr<CSectorPortal> reverse(portal.CreateReverse());
  EXPECT_EQ(reverse->from, b);
  EXPECT_EQ(reverse->to, a);
  EXPECT_FLOAT_EQ(reverse->plane.x, 1);
  EXPECT_FLOAT_EQ(reverse->plane.y, 0);
  EXPECT_FLOAT_EQ(reverse->plane.z, 0);
  EXPECT_FLOAT_EQ(reverse->plane.w, -3);
  EXPECT_TRUE(reverse->box.min.equalXYZ(portal.box.min, 1e-6f));
  EXPECT_TRUE(reverse->box.max.equalXYZ(portal.box.max, 1e-6f));
  EXPECT_TRUE(reverse->box.max.equalXYZ(Vector(3, 2, 4, 1), 1e-6f));
  std::unique_ptr<CSectorPortal> again(reverse->CreateReverse());
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(again->corners[i].equalXYZ(portal.corners[i], 1e-6f)) << i;
  EXPECT_EQ(again->from, a);
}

TEST(SectorPortalTest, DestroyingAPortalDestroysTheRestOfItsList) {
  // LeakSanitizer tells if the rest of the list stays behind.
  auto first = ZPortal();
  first->next = ZPortal().release();
  first->next->next = ZPortal().release();
}

// For each portal kind: the two slabs it narrows, and the corner pairs whose planes they take.
struct NarrowCase {
  const char* name;
  V3 c[4];
  int slabs[2];
  int edges[2][2][2];  // slab, plane A/B, corner indices
};
// Shown by its name in test listings.
void PrintTo(const NarrowCase& c, std::ostream* out) { *out << c.name; }

class NarrowFreshVolume : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowFreshVolume, ActivatesExactlyTwoSlabsAndReplacesBothPlanesOfEach) {
  const NarrowCase& c = GetParam();
  const V3 eye(0.5f, 0.25f, 0.125f);
  EyeAt at(eye);
  CPortalClipVolume volume(kSectorBox);
  const CPortalClipVolume fresh = volume;
  CSectorPortal portal(nullptr, nullptr, c.c[0], c.c[1], c.c[2], c.c[3]);
  volume.NarrowBy(portal);
  int active = 0;
  for (int s = 0; s < 3; ++s) active += volume.slabs[s].active;
  EXPECT_EQ(active, 2);
  V3 centre(0, 0, 0);
  for (const V3& corner : c.c) centre = centre + corner * 0.25f;
  for (int k = 0; k < 2; ++k) {
    const CPortalClipVolume::sSlab& slab = volume.slabs[c.slabs[k]];
    ASSERT_TRUE(slab.active) << c.slabs[k];
    const Vector* planes[2] = {&slab.a, &slab.b};
    const Vector* placeholders[2] = {&fresh.slabs[c.slabs[k]].a, &fresh.slabs[c.slabs[k]].b};
    for (int p = 0; p < 2; ++p) {
      SCOPED_TRACE(testing::Message() << "slab " << c.slabs[k] << " plane " << p);
      EXPECT_FALSE(planes[p]->equalXYZ(*placeholders[p], 1e-6f) &&
                   planes[p]->w == placeholders[p]->w);
      // The new plane holds the eye and its edge of the portal, with the portal inside.
      EXPECT_NEAR(Side(*planes[p], eye), 0, 1e-4f);
      EXPECT_NEAR(Side(*planes[p], c.c[c.edges[k][p][0]]), 0, 1e-4f);
      EXPECT_NEAR(Side(*planes[p], c.c[c.edges[k][p][1]]), 0, 1e-4f);
      EXPECT_GT(Side(*planes[p], centre), 0);
      EXPECT_NEAR(CVector3(*planes[p]).length(), 1, 1e-5f);
    }
  }
}

// Each portal faces away from the eye near the origin.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NarrowFreshVolume,
    ::testing::Values(NarrowCase{"z",
                                 {V3(-1, -1, -20), V3(1, -1, -20), V3(1, 1, -20), V3(-1, 1, -20)},
                                 {0, 1},
                                 {{{0, 1}, {2, 3}}, {{1, 2}, {3, 0}}}},
                      NarrowCase{"x",
                                 {V3(20, -1, 1), V3(20, 1, 1), V3(20, 1, -1), V3(20, -1, -1)},
                                 {1, 2},
                                 {{{1, 2}, {3, 0}}, {{0, 1}, {2, 3}}}},
                      NarrowCase{"y",
                                 {V3(-1, 20, -1), V3(1, 20, -1), V3(1, 20, 1), V3(-1, 20, 1)},
                                 {0, 2},
                                 {{{0, 1}, {2, 3}}, {{1, 2}, {3, 0}}}}),
    [](const testing::TestParamInfo<NarrowCase>& info) { return info.param.name; });

TEST(SectorPortalTest, NarrowingKeepsTheTighterPlaneOfEachSide) {
  EyeAt at(V3(0, 0, 0));
  // A wide portal first, then a narrow one farther on: every plane is replaced.
  CPortalClipVolume volume(kSectorBox);
  volume.NarrowBy(*ZPortal(2, -10));
  const CPortalClipVolume wide = volume;
  volume.NarrowBy(*ZPortal(1, -20));
  for (int s = 0; s < 2; ++s) {
    EXPECT_FALSE(volume.slabs[s].a.equalXYZ(wide.slabs[s].a, 1e-6f)) << s;
    EXPECT_FALSE(volume.slabs[s].b.equalXYZ(wide.slabs[s].b, 1e-6f)) << s;
  }
  // A wider portal after the narrow one changes nothing.
  const CPortalClipVolume narrow = volume;
  volume.NarrowBy(*ZPortal(5, -30));
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(volume.slabs[s].active, narrow.slabs[s].active);
    EXPECT_TRUE(volume.slabs[s].a.equalXYZ(narrow.slabs[s].a, 1e-6f)) << s;
    EXPECT_TRUE(volume.slabs[s].b.equalXYZ(narrow.slabs[s].b, 1e-6f)) << s;
  }
  // A point seen through both apertures is inside all four planes; one seen only through the
  // wide one is not.
  const V3 through(0.9f * 1.5f, 0, -30);
  const V3 besideNarrow(1.5f * 1.5f, 0, -30);
  int outside = 0;
  for (int s = 0; s < 2; ++s) {
    EXPECT_GT(Side(volume.slabs[s].a, through), 0);
    EXPECT_GT(Side(volume.slabs[s].b, through), 0);
    outside += Side(volume.slabs[s].a, besideNarrow) < 0;
    outside += Side(volume.slabs[s].b, besideNarrow) < 0;
  }
  EXPECT_EQ(outside, 1);
}

TEST(SectorPortalTest, TransformReflectsPlanesAndEyeAndSwapsEachPair) {
  EyeAt at(V3(0, 0, 0));
  CPortalClipVolume volume(kSectorBox);
  volume.NarrowBy(*ZPortal(1, -20));
  const CPortalClipVolume before = volume;
  // The reflection in the plane z = -20.
  const Matrix mirror(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -40, 1);
  volume.Transform(mirror);
  EXPECT_TRUE(volume.eye.equalXYZ(V3(0, 0, -40), 1e-5f));
  const auto reflect = [](const V3& p) { return V3(p.x, p.y, -40 - p.z); };
  // Any point keeps its side of each plane through the reflection, with A and B exchanged.
  const V3 points[] = {V3(0.5f, 0.2f, 10), V3(3, -1, 5), V3(-0.2f, 4, 0), V3(0, 0, -30)};
  for (const V3& p : points) {
    for (int s = 0; s < 2; ++s) {
      EXPECT_NEAR(Side(volume.slabs[s].a, reflect(p)), Side(before.slabs[s].b, p), 1e-3f);
      EXPECT_NEAR(Side(volume.slabs[s].b, reflect(p)), Side(before.slabs[s].a, p), 1e-3f);
    }
  }
  // The inactive slab keeps its placeholders.
  EXPECT_FALSE(volume.slabs[2].active);
  EXPECT_TRUE(volume.slabs[2].a.equalXYZ(before.slabs[2].a, 1e-6f));
}

// The portal test and the clip planes need a rendering context.
class SectorPortalGLTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    for (int i = 0; i < 6; ++i) GLDisableClipPlane(i);
    // Looking down -z from the origin; at z = -20 the view spans [-4, 4].
    GLSetFrustumProjection(-0.2f, 0.2f, -0.2f, 0.2f, 1, 1000);
  }
  void TearDown() override {
    for (int i = 0; i < 6; ++i) GLDisableClipPlane(i);
    GLWindowFixture::TearDown();
  }
  static bool Defined(int index) {
    Vector plane;
    return GLGetClipPlane(index, plane);
  }
  static const Matrix& View() {
    static const Matrix identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return identity;
  }
};

TEST_F(SectorPortalGLTest, APortalIsSeenOnlyFromBehindItsPlane) {
  auto portal = ZPortal();  // normal -z
  {
    EyeAt at(V3(0, 0, 0));
    EXPECT_TRUE(CPortalClipVolume(kSectorBox).SeesPortal(*portal, View()));
  }
  for (float z : {-20.0f, -25.0f, -100.0f}) {
    EyeAt at(V3(0, 0, z));
    EXPECT_FALSE(CPortalClipVolume(kSectorBox).SeesPortal(*portal, View())) << z;
  }
}

TEST_F(SectorPortalGLTest, APortalOutsideTheViewOrBehindAClipPlaneIsNotSeen) {
  EyeAt at(V3(0, 0, 0));
  CPortalClipVolume volume(kSectorBox);
  // Beside the view (x beyond 4 at z = -20): the left and right planes stop it.
  CSectorPortal beside(nullptr, nullptr, V3(5, -1, -20), V3(7, -1, -20), V3(7, 1, -20),
                       V3(5, 1, -20));
  EXPECT_FALSE(volume.SeesPortal(beside, View()));
  // Beyond the far plane.
  EXPECT_FALSE(volume.SeesPortal(*ZPortal(1, -2000), View()));
  // Nearer than the near plane: that plane is not asked.
  EXPECT_TRUE(volume.SeesPortal(*ZPortal(0.1f, -0.5f), View()));
  // A defined clip plane keeping x < -2 shuts out a portal in view at x > 0.
  auto ahead = ZPortal();
  EXPECT_TRUE(volume.SeesPortal(*ahead, View()));
  GLDefineClipPlane(4, Vector(-1, 0, 0, -2));
  EXPECT_FALSE(volume.SeesPortal(*ahead, View()));
}

TEST_F(SectorPortalGLTest, ApplyDefinesThePairsOfActiveSlabsAndRemoveTakesThemAway) {
  EyeAt at(V3(0, 0, 0));
  CPortalClipVolume volume(kSectorBox);
  volume.Apply();
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(Defined(i)) << i;
  // A y portal narrows slabs 0 and 2: planes 0, 1, 4 and 5.
  CSectorPortal up(nullptr, nullptr, V3(-1, 20, -1), V3(1, 20, -1), V3(1, 20, 1), V3(-1, 20, 1));
  volume.NarrowBy(up);
  volume.Apply();
  const bool expected[6] = {true, true, false, false, true, true};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Defined(i), expected[i]) << i;
  Vector plane;
  ASSERT_TRUE(GLGetClipPlane(5, plane));
  EXPECT_TRUE(plane.equalXYZ(volume.slabs[2].b, 1e-6f));
  EXPECT_EQ(plane.w, volume.slabs[2].b.w);
  volume.Remove();
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(Defined(i)) << i;
}

}  // namespace
