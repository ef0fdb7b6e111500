/*
 * Unpacks a conversion corner into a vertex record; the corner's one and material are not carried
 * over.
 */
#include "mesh/HrcCorner.h"

#include "render/MeshVertex.h"

void FromHrcCorner(sMeshVertex& vertex, const sHrcCorner& corner) {
  vertex.uv[0] = corner.uv[0];
  vertex.uv[1] = corner.uv[1];
  for (int i = 0; i < 3; ++i) vertex.normal[i] = corner.normal[i];
  vertex.vectorIndex = corner.vertexIndex;
}
