#include "render/ScreenRect.h"

#include "render/RenderState.h"
#include "render/RenderStatistics.h"

uint8_t CScreenRect::ColorByte(float c) {
  // Out-of-range colours saturate instead of wrapping through the byte.
  if (!(c > 0)) return 0;
  if (c >= 1) return 255;
  return uint8_t(c * 255.0f);
}

void CScreenRect::DrawTextured(float r, float g, float b, float a) const {
  const uint8_t R = ColorByte(r), G = ColorByte(g), B = ColorByte(b), A = ColorByte(a);
  sTexturedColorVertex quad[4];
  quad[0].Set(Left, Top, 0, R, G, B, A, 0, 1);
  quad[1].Set(Right, Top, 0, R, G, B, A, 1, 1);
  quad[2].Set(Right, Bottom, 0, R, G, B, A, 1, 0);
  quad[3].Set(Left, Bottom, 0, R, G, B, A, 0, 0);
  GLDrawVertexArray(GL_QUADS, 4, quad, 3);
  gRenderStatistics.AddTriangles(2);
}

namespace {

// Corners in the order (left, top), (right, top), (right, bottom), (left, bottom), (left, top),
// of which a quad takes the first four and the outline all five.
void DrawCorners(const CScreenRect& r, GLenum mode, int count, int triangles, float red,
                 float green, float blue, float alpha) {
  const uint8_t R = CScreenRect::ColorByte(red), G = CScreenRect::ColorByte(green),
                B = CScreenRect::ColorByte(blue), A = CScreenRect::ColorByte(alpha);
  const float corners[5][2] = {
      {r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Top}};
  sColorVertex vertices[5];
  for (int i = 0; i < count; i++) vertices[i].Set(corners[i][0], corners[i][1], 0, R, G, B, A);
  GLDrawVertexArray(mode, count, vertices, 1);
  gRenderStatistics.AddTriangles(triangles);
}

}  // namespace

void CScreenRect::DrawFilled(float r, float g, float b, float a) const {
  DrawCorners(*this, GL_QUADS, 4, 2, r, g, b, a);
}

void CScreenRect::DrawOutline(float r, float g, float b, float a) const {
  DrawCorners(*this, GL_LINE_STRIP, 5, 4, r, g, b, a);
}
