/*
 * Resets mesh vertices, fills in their positions from a vector array and compares them.
 */
#include "render/MeshVertex.h"

#include "world/math/MathTypes.h"

void sMeshVertex::Init() {
  uv[0] = uv[1] = 0;
  normal[0] = normal[1] = 0;
  normal[2] = 1;
  vectorIndex = -1;
}

void sMeshVertex::FetchPosition(const Vector* vectors, size_t vectorCount) {
  // The -1 that Init stores counts as outside, so a vertex without a vector keeps its position.
  if (!vectors || vectorIndex < 0 || size_t(vectorIndex) >= vectorCount) return;
  const Vector& from = vectors[vectorIndex];
  position[0] = from.x;
  position[1] = from.y;
  position[2] = from.z;
  position[3] = from.w;
}

// Position w, the light-map coordinates and vectorIndex are not compared, so vertices that differ
// only there count as equal. A NaN in a compared field makes a vertex unequal even to itself.
bool sMeshVertex::Equals(const sMeshVertex& other) const {
  return position[0] == other.position[0] && position[1] == other.position[1] &&
         position[2] == other.position[2] && normal[0] == other.normal[0] &&
         normal[1] == other.normal[1] && normal[2] == other.normal[2] && uv[0] == other.uv[0] &&
         uv[1] == other.uv[1];
}
