// The triangle a ray hit, as a plain record: the free-space map's line queries fill it from the
// ground and from the posed meshes the scene objects shoot rays at, and scripts read the last
// one through the map, without the navigation floor knowing the meshes' own types.
#pragma once

#include <cstdint>

struct sRayShootTriangleInfo {
  float point[3] = {0, 0, 0};  // the hit point
  float fraction = 0;          // along the ray
  float plane[4] = {0, 0, 0, 0};  // unit normal and distance of the triangle's plane
  int32_t triangle = 0;
  float u = 0;  // barycentric coordinates of the hit
  float v = 0;
  int32_t material = 0;
};
