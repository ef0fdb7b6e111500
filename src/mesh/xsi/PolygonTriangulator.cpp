/*
 * Cuts a simple polygon into triangles by clipping ears. TriangulatePolygon first refuses outlines
 * that cross themselves or have a point on an edge's extension, then walks the points still
 * present, cutting off a corner whenever it turns left and holds no other remaining point. Points
 * are only flagged as removed, so the indices written refer to the caller's array.
 * SetTriangleCorner separately fills one output corner from a source corner.
 */
#include "mesh/xsi/PolygonTriangulator.h"

#include <cmath>
#include <vector>

#include "mesh/HrcCorner.h"

namespace {

// The first point after k that is not removed, wrapping around.
int32_t NextRemaining(int32_t k, int32_t n, const std::vector<uint8_t>& removed) {
  // The last step comes back to k itself, so the throw is reached only when every point is
  // removed.
  for (int32_t step = 1; step <= n; ++step) {
    const int32_t index = (k + step) % n;
    if (!removed[size_t(index)]) return index;
  }
  throw "Triangulator algo is bad!";
}

// Whether two non-neighbouring edges cross.
bool AnyEdgesCross(int32_t n, const sPolygonPoint* p) {
  for (int32_t i = 0; i < n; ++i) {
    const sPolygonPoint& a = p[i];
    const sPolygonPoint& b = p[(i + 1) % n];
    // Starting at i + 2 and stopping at i + n - 2 leaves out the edge itself and both neighbours,
    // which share an end point with it. With n = 4, edge 0 is tested against edge 2 alone.
    for (int32_t j = i + 2; j <= i + n - 2; ++j) {
      const sPolygonPoint& c = p[j % n];
      const sPolygonPoint& d = p[(j + 1) % n];
      const bool sideC = (a.x - c.x) * (a.y - b.y) < (a.y - c.y) * (a.x - b.x);
      const bool sideD = (a.x - d.x) * (a.y - b.y) < (a.y - d.y) * (a.x - b.x);
      const bool sideA = (c.x - a.x) * (c.y - d.y) < (c.y - a.y) * (c.x - d.x);
      const bool sideB = (c.x - b.x) * (c.y - d.y) < (c.y - b.y) * (c.x - d.x);
      if (sideC != sideD && sideA != sideB) return true;
    }
  }
  return false;
}

// Whether a point lies on the line of an edge, beyond the edge in both coordinates.
bool AnyPointBeyondAnEdge(int32_t n, const sPolygonPoint* p) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t q = (i + 1) % n;
    const sPolygonPoint& P = p[i];
    const sPolygonPoint& Q = p[q];
    for (int32_t r = 0; r < n; ++r) {
      if (r == i || r == q) continue;
      const sPolygonPoint& R = p[r];
      // For P (0,0), Q (1,1), R (2,2) both distance sums are 3 against 1, so R is beyond. On a
      // horizontal or vertical edge one sum is 0 against 0, so such an edge never matches.
      if ((P.x - Q.x) * (P.y - R.y) == (P.y - Q.y) * (P.x - R.x) &&
          std::fabs(Q.x - R.x) + std::fabs(P.x - R.x) > std::fabs(P.x - Q.x) &&
          std::fabs(Q.y - R.y) + std::fabs(P.y - R.y) > std::fabs(P.y - Q.y))
        return true;
    }
  }
  return false;
}

bool Inside(const sPolygonPoint& a, const sPolygonPoint& b, const sPolygonPoint& c,
            const sPolygonPoint& p) {
  return (a.x - p.x) * (a.y - b.y) < (a.y - p.y) * (a.x - b.x) &&
         (b.x - p.x) * (b.y - c.y) < (b.y - p.y) * (b.x - c.x) &&
         (c.x - p.x) * (c.y - a.y) < (c.y - p.y) * (c.x - a.x);
}

}  // namespace

bool TriangulatePolygon(int32_t n, const sPolygonPoint* points, int32_t* triangles,
                        int32_t* tries) {
  if (tries) *tries = 0;
  if (n <= 0 || !points || !triangles) return false;
  if (n > 3 && AnyEdgesCross(n, points)) return false;
  if (AnyPointBeyondAnEdge(n, points)) return false;

  std::vector<uint8_t> removed(size_t(n), 0);
  // 64 bits, because n * n passes the 32-bit range from n = 46341.
  const int64_t budget = int64_t(n) * n;
  int32_t written = 0;
  int32_t cursor = 0;
  for (int64_t attempt = 0; attempt < budget; ++attempt) {
    if (tries) ++*tries;
    const int32_t a = NextRemaining(cursor, n, removed);
    const int32_t b = NextRemaining(a, n, removed);
    const int32_t c = NextRemaining(b, n, removed);
    const sPolygonPoint &A = points[a], &B = points[b], &C = points[c];
    cursor = a;
    // True only for a left turn at B; a straight corner compares 0 with 0 and is passed over.
    if (!((A.y - B.y) * (A.x - C.x) < (A.y - C.y) * (A.x - B.x))) continue;
    const int32_t d = NextRemaining(c, n, removed);
    // Only three points remain, so this triangle is the last. A convex square gives 1, 2, 3 on the
    // first try and 3, 0, 1 on the second, which ends here.
    if (d == a) {
      triangles[3 * written] = a;
      triangles[3 * written + 1] = b;
      triangles[3 * written + 2] = c;
      return true;
    }
    bool ear = true;
    for (int32_t k = d; k != a; k = NextRemaining(k, n, removed)) {
      if (Inside(A, B, C, points[k])) {
        ear = false;
        break;
      }
    }
    if (!ear) continue;
    removed[size_t(b)] = 1;
    triangles[3 * written] = a;
    triangles[3 * written + 1] = b;
    triangles[3 * written + 2] = c;
    ++written;
  }
  // The ears cut before the budget ran out are already in triangles, so the array is meaningful
  // only after true.
  return false;
}

void SetTriangleCorner(sHrcCorner& corner, const sSoftimageCorner& source, uint16_t material) {
  corner.uv[0] = source.uv[0];
  corner.uv[1] = source.uv[1];
  if (std::isnan(source.normal[0])) {
    corner.normal[0] = -1;
    corner.normal[1] = 0;
    corner.normal[2] = 0;
  } else {
    for (int i = 0; i < 3; ++i) corner.normal[i] = source.normal[i];
  }
  corner.one = 1.0f;
  corner.vertexIndex = source.vertex;
  corner.material = material;
}
