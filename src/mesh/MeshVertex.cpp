/*
 * Fills a vertex from a hierarchy corner in two steps: FromHrcCorner takes the attributes and an
 * index, and FetchPosition later resolves that index into a position.
 */
#include "mesh/MeshVertex.h"

#include "mesh/HrcCorner.h"
#include "mesh/TransformFunctions.h"

// Leaves the position and lightmapUV as they are.
void sMeshVertex::Init() {
  uv[0] = uv[1] = 0;
  normal[0] = normal[1] = 0;
  normal[2] = 1;
  vectorIndex = -1;
}

void sMeshVertex::FromHrcCorner(const sHrcCorner& corner) {
  uv[0] = corner.uv[0];
  uv[1] = corner.uv[1];
  for (int i = 0; i < 3; ++i) normal[i] = corner.normal[i];
  vectorIndex = corner.vertexIndex;
}

// An index outside the vectors keeps the old position.
void sMeshVertex::FetchPosition(const Vector* vectors, size_t vectorCount) {
  if (!vectors || vectorIndex < 0 || size_t(vectorIndex) >= vectorCount) return;
  CopyVector4(position, &vectors[vectorIndex].x);
}

// Compares floats exactly and ignores vectorIndex, lightmapUV and the fourth position float.
bool sMeshVertex::Equals(const sMeshVertex& other) const {
  return position[0] == other.position[0] && position[1] == other.position[1] &&
         position[2] == other.position[2] && normal[0] == other.normal[0] &&
         normal[1] == other.normal[1] && normal[2] == other.normal[2] && uv[0] == other.uv[0] &&
         uv[1] == other.uv[1];
}
