// The ear-clipping triangulator of the Softimage model conversion: a polygon's corners projected
// to two dimensions, listed counter-clockwise, cut into n - 2 triangles.
#pragma once

#include <cstdint>

struct sHrcCorner;

struct sPolygonPoint {
  double x = 0, y = 0;
};

// A polygon corner as the Softimage model reader delivers it: the vertex, its normal and its
// texture coordinates.
struct sSoftimageCorner {
  int32_t vertex = 0;
  float normal[3] = {0, 0, 0};
  float uv[2] = {0, 0};
};

// Writes n - 2 triangles (three point indices each, in the order the ears are cut) and answers
// true; false for crossing edges, a point on an edge's line beyond the edge, a clockwise or
// degenerate polygon, or when n * n tries found no way through. Every comparison is strict, so a
// point exactly on a line counts as neither side. Throws the text "Triangulator algo is bad!"
// (a const char*) when its bookkeeping finds no remaining point where one must be. tries, when
// given, receives the number of tries made.
bool TriangulatePolygon(int32_t n, const sPolygonPoint* points, int32_t* triangles,
                        int32_t* tries = nullptr);

// A triangle corner from the polygon corner: texture coordinates, normal ((-1, 0, 0) when its x
// is not a number), 1, the vertex and the material index.
void SetTriangleCorner(sHrcCorner& corner, const sSoftimageCorner& source, uint16_t material);
