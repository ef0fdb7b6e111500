// The free-space map's record of the triangle a ray hit. So far the record itself; the ray
// queries that fill it come with the free-space map.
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
