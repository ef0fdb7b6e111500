// The mesh model's shared-edge list and its skin-weight check, which every loader runs.
#include <cmath>
#include <string>
#include <vector>

#include "core/Console.h"
#include "mesh/MeshModel.h"
#include "mesh/ModelOwner.h"

namespace {

// The two end positions of one stored edge, in the direction its first triangle walked it.
// BuildEdges keeps these in step with edges, so one index serves both lists; the pointers lead
// into vertices.
struct sEdgeEnds {
  const float* start;
  const float* end;
};

// Exact comparison of positions rather than vertex numbers, so vertices duplicated at one point
// can still share an edge.
bool SamePosition(const float* a, const float* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

// Does nothing when edges already exist, so a caller that changed the mesh must clear them first,
// as WeldLightmapCorners does. The edges point into vertices and go stale if that storage is
// replaced.
void CMeshModel::BuildEdges() {
  const int32_t count = TriangleCount();
  if (count == 0 || !edges.empty()) return;
  triangleEdgeSlots.assign(size_t(count) * 3, 0);
  triangleWords.assign(size_t(count), 0);
  edges.clear();
  edges.reserve(size_t(count) * 3);
  std::vector<sEdgeEnds> ends;
  ends.reserve(size_t(count) * 3);
  for (int32_t t = 0; t < count; ++t) {
    const int32_t* corners = &triangles[size_t(3 * t)];
    bool inside = true;
    for (int c = 0; c < 3; ++c) inside = inside && corners[c] >= 0 && corners[c] < VertexCount();
    if (!inside) continue;  // a broken triangle shares no edge
    const float* p[3];
    for (int c = 0; c < 3; ++c) p[c] = vertices[size_t(corners[c])].position;
    int32_t found[3] = {-1, -1, -1};
    int missing = 3;
    // A side shares an edge that an earlier triangle walked the other way.
    for (size_t e = 0; e < ends.size() && missing > 0; ++e) {
      for (int side = 0; side < 3; ++side) {
        if (found[side] >= 0) continue;
        // The match must be reversed: after triangle (0, 1, 2) stores 1 to 2, triangle (2, 1, 3)
        // finds it with its side 2 to 1. A side walked in the same direction gets a new edge.
        if (SamePosition(ends[e].end, p[side]) && SamePosition(ends[e].start, p[(side + 1) % 3])) {
          found[side] = int32_t(e);
          --missing;
          break;
        }
      }
    }
    // New edges are added only after the search, so two sides of one triangle cannot match each
    // other.
    for (int side = 0; side < 3; ++side) {
      if (found[side] < 0) {
        const int32_t a = corners[side], b = corners[(side + 1) % 3];
        sMeshEdge edge;
        edge.vertexIndices[0] = a;
        edge.vertexIndices[1] = b;
        edge.vertices[0] = &vertices[size_t(a)];
        edge.vertices[1] = &vertices[size_t(b)];
        found[side] = int32_t(edges.size());
        edges.push_back(edge);
        ends.push_back({p[side], p[(side + 1) % 3]});
      }
      sMeshEdge& edge = edges[size_t(found[side])];
      // -1 marks a free slot. A third triangle on the same edge finds both taken and is not
      // recorded.
      if (edge.triangles[0] == -1) {
        edge.triangles[0] = t;
      } else if (edge.triangles[1] == -1) {
        edge.triangles[1] = t;
      }
    }
  }
}

// Reads the tables of influence ranges, so those must be built first.
void CMeshModel::FixWeights() {
  int32_t fixed = 0;
  const size_t count = std::min(vertexFirstInfluence.size(), vertexInfluenceCount.size());
  for (size_t v = 0; v < count; ++v) {
    const int32_t first = vertexFirstInfluence[v];
    const int32_t n = vertexInfluenceCount[v];
    if (first < 0 || n < 0 || size_t(first) + size_t(n) > influencePositions.size()) continue;
    float sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += influencePositions[size_t(first + i)].w;
    // A vertex without influences sums to 0, so it is reported and counted too.
    if (std::fabs(sum - 1.0f) <= 0.001f) continue;
    CConsole::print(2, "invalid weight @ %d: %f", int(v), double(sum));
    ++fixed;
    // Weights summing to 0 have no scale that makes them 1: they stay as they are.
    if (sum == 0) continue;
    // Weights 0.5 and 0.3 sum to 0.8, so the scale 1.25 makes them 0.625 and 0.375.
    const float scale = 1.0f / sum;
    for (int32_t i = 0; i < n; ++i) influencePositions[size_t(first + i)].w *= scale;
  }
  if (fixed > 0) {
    const std::string displayName = owner ? owner->GetOwnerFileName() : std::string();
    CConsole::print(2, "FiXXed: %d INVALID WEIGHTS in %s", fixed, displayName.c_str());
  }
}
