/*
 * Draws textured rectangles that face the camera or keep their own plane, and also a cloth, a
 * sphere and debug shapes, adding to the triangle count as it goes. The facing sprites meet in
 * FacingRect, which sets the state, turns the matrix by FaceCameraTurn, shifts toward the eye and
 * draws. The textured drawings end by setting fixed defaults, not what the caller had, so a caller
 * with other blending or depth writing must set it again.
 */
#include "render/SpriteDrawing.h"

#include <algorithm>
#include <cmath>

#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"

namespace {

constexpr float kRadiansToDegrees = 1.0f / kDegreesToRadians;

float ClampUnit(float v) { return std::clamp(v, -1.0f, 1.0f); }

// Into [0, 360).
float WrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  return a;
}

const Vector kOrigin(0, 0, 0, 1);

// Kinds 2 to 4: the inverse split into axis scales and the angles of Rz * Ry * Rx; only the
// kind's own angle is kept.
Matrix AxisTurn(const Matrix& inverse, int kind) {
  const float* m = inverse.m;
  float s[3];
  for (int j = 0; j < 3; ++j) {
    s[j] = std::sqrt(m[4 * j] * m[4 * j] + m[4 * j + 1] * m[4 * j + 1] + m[4 * j + 2] * m[4 * j + 2]);
  }
  // A negative determinant means a mirrored matrix, which no set of angles can produce, so the z
  // scale takes the sign.
  if (inverse.Det() < 0) s[2] = -s[2];
  // Element i of column j with the column's scale divided out.
  auto c = [&](int i, int j) { return s[j] != 0 ? m[4 * j + i] / s[j] : 0.0f; };

  // In Rz * Ry * Rx, row 2 of column 0 is -sin y, and the rest of that row and column carries the
  // other angles times cos y. Clamping guards asin against rounding past 1.
  const float sinY = ClampUnit(-c(2, 0));
  float ay = std::asin(sinY) * kRadiansToDegrees;
  const float cosY = std::sqrt(std::max(0.0f, 1 - sinY * sinY));
  float ax, az;
  if (cosY < 1e-6f) {
    az = 0;
    ax = std::asin(ClampUnit(c(0, 1))) * kRadiansToDegrees;
    if (c(1, 1) < 0) ax = 180 - ax;
  } else {
    // asin covers -90 to 90 degrees, so the sign of the cosine picks the other half: a sine of 0.5
    // gives 30, and with a negative cosine 150.
    ax = std::asin(ClampUnit(c(2, 1) / cosY)) * kRadiansToDegrees;
    if (c(2, 2) / cosY < 0) ax = 180 - ax;
    az = std::asin(ClampUnit(c(1, 0) / cosY)) * kRadiansToDegrees;
    if (c(0, 0) / cosY < 0) az = 180 - az;
  }
  // With y at 0, adding 180 to the three angles describes the same rotation, so this changes the
  // angle kept below but not the combined turn.
  if (std::fabs(ay) < 0.0001f && (std::fabs(ax) > 0.0001f || std::fabs(az) > 0.0001f)) {
    ax = WrapDegrees(ax + 180);
    ay = WrapDegrees(ay + 180);
    az = WrapDegrees(az + 180);
  } else {
    if (ax < 0) ax += 360;
    if (ay < 0) ay += 360;
    if (az < 0) az += 360;
  }
  // A y turn past 90 comes out of asin folded back, with x and z at 180. A true turn of 160
  // arrives as y = 20, x = z = 180, and this swaps it for the equal set y = 160, x = z = 0.
  if (kind == FACE_CAMERA_Y && std::lround(az) == 180) {
    ax = WrapDegrees(ax + 180);
    ay = WrapDegrees(180 - ay);
    az = WrapDegrees(az + 180);
  }
  Vector angles(0, 0, 0, 1);
  if (kind == FACE_CAMERA_Y) angles.y = WrapDegrees(ay);
  if (kind == FACE_CAMERA_X) angles.x = WrapDegrees(ax);
  if (kind == FACE_CAMERA_Z) angles.z = WrapDegrees(az);
  return BuildMatrixFromEuler(kOrigin, angles, Vector(s[0], s[1], s[2], 1));
}

// Reads the modelview as it stands, so it must come after the object's own transforms. Kinds
// outside the range leave the matrix alone.
void Orient(int kind) {
  if (kind < FACE_CAMERA_XYZ || kind > FACE_CAMERA_Z) return;
  Matrix modelview;
  GLGetModelview(modelview);
  GLMultMatrix(FaceCameraTurn(modelview, kind));
}

// Moves the origin d units toward the eye along the line of sight.
void DepthOffset(float d) {
  if (d == 0) return;
  Matrix modelview;
  GLGetModelview(modelview);
  // Elements 12 to 14 are the origin's position in eye space. After the full facing turn the local
  // axes run along the eye's, so from (0, 0, -10) an offset of 2 moves to (0, 0, -8).
  const float* t = modelview.m + 12;
  const float length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  if (length > 0) {
    GLTranslate(-d * t[0] / length, -d * t[1] / length, -d * t[2] / length);
  } else {
    GLTranslate(-d, 0, 0);
  }
}

struct sSpriteRect {
  float w, h, ox, oy;
  float u0, v0, du, dv;
};

// Without depth writing, a blended sprite does not hide what is drawn behind it later.
// EndTexturedRect undoes the matrix push and needs the same twoSided value.
void BeginTexturedRect(GLuint texture, const float* color, int blend, bool twoSided) {
  GLBindTexture(texture);
  GLColor4V(color);
  GLEnable(GL_TEXTURE_2D);
  GLDepthMask(false);
  GLSetBlendMode(blend);
  if (twoSided) GLDisable(GL_CULL_FACE);
  GLPushMatrix();
}

void DrawRectStrip(const sSpriteRect& r) {
  GLBegin(GL_TRIANGLE_STRIP);
  GLTexCoord2(r.u0, r.v0);
  GLVertex2(r.ox - r.w, r.oy - r.h);
  GLTexCoord2(r.u0 + r.du, r.v0);
  GLVertex2(r.ox + r.w, r.oy - r.h);
  GLTexCoord2(r.u0, r.v0 + r.dv);
  GLVertex2(r.ox - r.w, r.oy + r.h);
  GLTexCoord2(r.u0 + r.du, r.v0 + r.dv);
  GLVertex2(r.ox + r.w, r.oy + r.h);
  GLEnd();
  gRenderStatistics.AddTriangles(2);
}

void EndTexturedRect(bool twoSided) {
  GLPopMatrix();
  if (twoSided) GLEnable(GL_CULL_FACE);
  GLSetBlendMode(0);
  GLDepthMask(true);
  GLDisable(GL_TEXTURE_2D);
}

// w and h are half sizes, and a pivot of 0.5 centres the rectangle on the origin. With w = 10, px
// = 0 gives an offset of -10 and x from -20 to 0, while px = 1 gives 0 to 20.
sSpriteRect PivotRect(float w, float h, float px, float py) {
  return {w, h, (px - 0.5f) * w * 2, (py - 0.5f) * h * 2, 0, 0, 1, 1};
}

// The rotation is the last call and so acts on the vertices first, spinning the rectangle about
// the local origin. DepthOffset must precede it, as its direction is worked out for the unrotated
// axes.
void FacingRect(GLuint texture, const sSpriteRect& rect, float depthOffset, const float* color,
                int blend, float rotation, int kind) {
  BeginTexturedRect(texture, color, blend, false);
  Orient(kind);
  DepthOffset(depthOffset);
  GLRotateXYZ(0, 0, rotation);
  DrawRectStrip(rect);
  EndTexturedRect(false);
}

}  // namespace

// A determinant near 0 is replaced by 1, which avoids the division by zero but returns the plain
// Adjoint, not a true inverse.
Matrix CofactorInverse(const Matrix& m) {
  float det = m.Det();
  if (std::fabs(det) < 1e-12f) det = 1;
  return m.Adjoint() * (1.0f / det);
}

// Multiplying the modelview by its own inverse without the translation keeps the origin's eye
// position and cancels rotation and scale, so sprite sizes are then in eye units. An unknown kind
// gives the identity.
Matrix FaceCameraTurn(const Matrix& modelview, int kind) {
  Matrix inverse = CofactorInverse(modelview);
  if (kind == FACE_CAMERA_XYZ) {
    inverse.m[12] = inverse.m[13] = inverse.m[14] = 0;
    inverse.m[15] = 1;
    return inverse;
  }
  if (kind >= FACE_CAMERA_Y && kind <= FACE_CAMERA_Z) return AxisTurn(inverse, kind);
  return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// A scale multiplies a whole column, so scaling acts before the rotation. AxisTurn relies on this
// same order of turns, so the two must change together.
Matrix BuildMatrixFromEuler(const Vector& translation, const Vector& angles, const Vector& scales) {
  const float ax = angles.x * kDegreesToRadians;
  const float ay = angles.y * kDegreesToRadians;
  const float az = angles.z * kDegreesToRadians;
  const float cx = std::cos(ax), sx = std::sin(ax);
  const float cy = std::cos(ay), sy = std::sin(ay);
  const float cz = std::cos(az), sz = std::sin(az);
  // R = Rz * Ry * Rx for column vectors; column j goes to elements 4j .. 4j + 2.
  const float r[3][3] = {{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
                         {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
                         {-sy, cy * sx, cy * cx}};
  const float scale[3] = {scales.x, scales.y, scales.z};
  Matrix out;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) out.m[4 * j + i] = r[i][j] * scale[j];
    out.m[4 * j + 3] = 0;
  }
  out.m[12] = translation.x;
  out.m[13] = translation.y;
  out.m[14] = translation.z;
  out.m[15] = 1;
  return out;
}

void DrawSpriteOutline(float w, float h, int kind, float px, float py) {
  const bool push = kind != FACE_CAMERA_NONE || px != 0.5f || py != 0.5f;
  if (push) GLPushMatrix();
  Orient(kind);
  const sSpriteRect r = PivotRect(w, h, px, py);
  GLBegin(GL_LINE_LOOP);
  GLVertex2(r.ox - w, r.oy - h);
  GLVertex2(r.ox + w, r.oy - h);
  GLVertex2(r.ox + w, r.oy + h);
  GLVertex2(r.ox - w, r.oy + h);
  GLEnd();
  if (push) GLPopMatrix();
  gRenderStatistics.AddTriangles(6);
}

void DrawFacingSprite(GLuint texture, float w, float h, float depthOffset, const float* color,
                      int blend, float rotation, float px, float py) {
  FacingRect(texture, PivotRect(w, h, px, py), depthOffset, color, blend, rotation,
             FACE_CAMERA_XYZ);
}

void DrawAxisFacingSprite(GLuint texture, float w, float h, float depthOffset, const float* color,
                          int blend, float rotation, float px, float py, int kind) {
  FacingRect(texture, PivotRect(w, h, px, py), depthOffset, color, blend, rotation, kind);
}

void DrawFacingSpriteRect(GLuint texture, float width, float height, const float* color, int blend,
                          float rotation, float u0, float v0, float du, float dv) {
  const sSpriteRect rect{width / 2, height / 2, 0, 0, u0, v0, du, dv};
  FacingRect(texture, rect, 0, color, blend, rotation, FACE_CAMERA_XYZ);
}

// There is no facing turn: the rectangle lies in the modelview's own xy plane. textureSize is the
// extent in both directions, so u0 = 0.5 with 0.25 covers u from 0.5 to 0.75.
void DrawOrientedSpriteRect(GLuint texture, bool twoSided, float textureSize, float w, float h,
                            const float* color, int blend, float u0, float v0, float rotation,
                            float px, float py) {
  sSpriteRect rect = PivotRect(w, h, px, py);
  rect.u0 = u0;
  rect.v0 = v0;
  rect.du = rect.dv = textureSize;
  BeginTexturedRect(texture, color, blend, twoSided);
  GLRotateXYZ(0, 0, rotation);
  DrawRectStrip(rect);
  EndTexturedRect(twoSided);
}

// nodes is a 4 by 4 grid stored row by row, with stride counted in floats: at a stride of 8, row
// 1, column 2 starts at float 48. A normal is the cross product of the differences across the node
// along its column and its row; at the border the node itself stands in for the missing neighbour.
void ComputeClothNormals(const float* nodes, int stride, float normals[16][3]) {
  auto node = [&](int row, int column) { return nodes + size_t(row * 4 + column) * size_t(stride); };
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const float* above = node(std::max(r - 1, 0), c);
      const float* below = node(std::min(r + 1, 3), c);
      const float* before = node(r, std::max(c - 1, 0));
      const float* after = node(r, std::min(c + 1, 3));
      const float a[3] = {above[0] - below[0], above[1] - below[1], above[2] - below[2]};
      const float b[3] = {before[0] - after[0], before[1] - after[1], before[2] - after[2]};
      float* n = normals[r * 4 + c];
      n[0] = a[1] * b[2] - a[2] * b[1];
      n[1] = a[2] * b[0] - a[0] * b[2];
      n[2] = a[0] * b[1] - a[1] * b[0];
      const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (length > 0) {
        for (int k = 0; k < 3; ++k) n[k] /= length;
      } else {
        n[0] = 1;
        n[1] = n[2] = 0;
      }
    }
  }
}

void DrawClothSurface(GLuint texture, const float* nodes, int stride) {
  auto node = [&](int row, int column) { return nodes + size_t(row * 4 + column) * size_t(stride); };
  float normals[16][3];
  ComputeClothNormals(nodes, stride, normals);
  GLBindTexture(texture);
  GLColor4(1, 1, 1, 1);
  GLEnable(GL_TEXTURE_2D);
  GLEnable(GL_LIGHTING);
  auto vertex = [&](int r, int c) {
    GLNormal3V(normals[r * 4 + c]);
    GLTexCoord2(float(r) / 3, float(c) / 3);
    GLVertex3V(node(r, c));
  };
  for (int r = 0; r < 3; ++r) {
    GLBegin(GL_TRIANGLE_STRIP);
    for (int c = 0; c < 4; ++c) {
      vertex(r, c);
      vertex(r + 1, c);
    }
    GLEnd();
    // The same strip with its rows swapped has the opposite winding, so the cloth shows from both
    // sides under culling.
    GLBegin(GL_TRIANGLE_STRIP);
    for (int c = 0; c < 4; ++c) {
      vertex(r + 1, c);
      vertex(r, c);
    }
    GLEnd();
  }
  GLDisable(GL_LIGHTING);
  GLDisable(GL_TEXTURE_2D);
  gRenderStatistics.AddTriangles(24);
}

void DrawTexturedSphereGeometry(float radius, int n, float textureScale) {
  if (n < 1) return;
  // sign flips x and y together, which is a half turn about z and not a mirror, so both halves
  // keep the same winding. The poles lie on x.
  auto point = [&](float latitude, float longitude, float sign, float row, float k) {
    const float phi = latitude * kDegreesToRadians;
    const float lambda = longitude * kDegreesToRadians;
    GLTexCoord2(row * textureScale / float(n), k * textureScale / float(n));
    GLVertex3(std::sin(phi) * sign * radius, std::cos(phi) * std::sin(lambda) * sign * radius,
              std::cos(lambda) * std::cos(phi) * radius);
  };
  for (float sign : {-1.0f, 1.0f}) {
    for (float e : {0.0f, 90.0f, 180.0f, 270.0f}) {
      for (int i = 0; i < n; ++i) {
        const float lower = float(i) * 90.0f / float(n);
        const float upper = float(i + 1) * 90.0f / float(n);
        // The lower edge has one point more than the upper. For n = 2 the first strip joins
        // longitudes 0, 45, 90 to 0, 90, and the second joins 0, 90 to the pole. The upper step
        // equals the next strip's lower step, so the strips meet without gaps.
        const int lowerCount = n - i + 1;
        const int upperCount = n - i;
        GLBegin(GL_TRIANGLE_STRIP);
        for (int k = 0; k < lowerCount; ++k) {
          point(lower, e + float(k) * 90.0f / float(n - i), sign, float(i), float(k));
          if (k >= upperCount) continue;
          // The last strip's upper edge is the pole alone.
          const float step = upperCount > 1 ? 90.0f / float(upperCount - 1) : 0.0f;
          point(upper, e + float(k) * step, sign, float(i + 1), float(k));
        }
        GLEnd();
      }
    }
  }
  gRenderStatistics.AddTriangles(2 * n * n);
}

void DrawTexturedSphere(GLuint texture, float alpha, float radius, int n, float textureScale) {
  GLDepthMask(false);
  GLBindTexture(texture);
  GLEnable(GL_TEXTURE_2D);
  GLSetBlendMode(2);
  GLColor4(1, 1, 1, alpha);
  GLMatrixMode(GL_TEXTURE);
  GLPushMatrix();
  GLMatrixMode(GL_MODELVIEW);
  DrawTexturedSphereGeometry(radius, n, textureScale);
  GLMatrixMode(GL_TEXTURE);
  GLPopMatrix();
  GLMatrixMode(GL_MODELVIEW);
  GLSetBlendMode(0);
  GLDisable(GL_TEXTURE_2D);
  GLDepthMask(true);
  gRenderStatistics.AddTriangles(4 * n * n);
}

void DrawDebugBox(const Vector& centre, const Vector& half, int flags, const float* heights) {
  if (flags & 1) {
    GLPushMatrix();
    GLTranslate(centre.x, centre.y, centre.z);
    GLScale(half.x, half.y, half.z);
    if (heights) {
      // Heights count from the bottom of the box in units of half.y, so 2 is its top: with half.y
      // = 5, a height of 1.5 lies 2.5 above the centre.
      const float corners[4][3] = {{-1, heights[2] - 1, 1},
                                   {1, heights[3] - 1, 1},
                                   {1, heights[1] - 1, -1},
                                   {-1, heights[0] - 1, -1}};
      GLColor3(0, 0, 0.7f);
      GLBegin(GL_QUADS);
      for (const auto& c : corners) GLVertex3V(c);
      GLEnd();
      GLColor3(0, 1, 1);
      GLBegin(GL_LINE_LOOP);
      for (const auto& c : corners) GLVertex3V(c);
      GLEnd();
      gRenderStatistics.AddTriangles(6);
    }
    GLPopMatrix();
    return;
  }
  const float lo[3] = {centre.x - half.x, centre.y - half.y, centre.z - half.z};
  const float hi[3] = {centre.x + half.x, centre.y + half.y, centre.z + half.z};
  // A face: the axis it faces, the side (its minimum or maximum) and its colour.
  struct sFace {
    int axis;
    bool high;
    float r, g, b;
  };
  const sFace faces[6] = {{0, false, 0, 0, 0.3f},    {2, false, 0, 0, 0.3f},
                          {1, true, 0.1f, 0.1f, 0.4f}, {1, false, 0.1f, 0.1f, 0.4f},
                          {0, true, 0.2f, 0.2f, 0.5f}, {2, true, 0, 0, 0.2f}};
  for (const sFace& face : faces) {
    const int u = (face.axis + 1) % 3;
    const int v = (face.axis + 2) % 3;
    GLColor4(face.r, face.g, face.b, 0.5f);
    GLBegin(GL_TRIANGLE_STRIP);
    for (int corner = 0; corner < 4; ++corner) {
      float p[3];
      p[face.axis] = face.high ? hi[face.axis] : lo[face.axis];
      p[u] = (corner & 1) ? hi[u] : lo[u];
      p[v] = (corner & 2) ? hi[v] : lo[v];
      GLVertex3V(p);
    }
    GLEnd();
  }
  gRenderStatistics.AddTriangles(12);
}

// Both ends use the higher y, which makes an upright rectangle with diagonals: y values 3 and 5
// with below 1 and above 2 span 4 to 7.
void DrawVerticalMarker(const Vector& a, const Vector& b, float below, float above) {
  const float y = std::max(a.y, b.y);
  GLBegin(GL_LINE_LOOP);
  GLVertex3(a.x, y - below, a.z);
  GLVertex3(a.x, y + above, a.z);
  GLVertex3(b.x, y + above, b.z);
  GLVertex3(b.x, y - below, b.z);
  GLEnd();
  GLBegin(GL_LINES);
  GLVertex3(a.x, y - below, a.z);
  GLVertex3(b.x, y + above, b.z);
  GLVertex3(a.x, y + above, a.z);
  GLVertex3(b.x, y - below, b.z);
  GLEnd();
  gRenderStatistics.AddTriangles(6);
}

// slot must hold 0 or an earlier result on entry, because it is released first. It ends as 0 when
// nothing could be loaded.
void AcquireTextureId(const char* name, int& slot) {
  ReleaseTextureId(slot);
  slot = 0;
  if (!name || !*name || !gTextureManager) return;
  const int loaded = gTextureManager->Load(gTextureManager->Register(name, 0), 0);
  if (loaded <= 0) return;  // the dummy, or no slot at all
  if (loaded < int(gTextureManager->Slots.size())) gTextureManager->Slots[size_t(loaded)].Bind();
  slot = loaded;
}

// Slot 0 stands for no texture. The variable itself is not reset, so a caller that keeps it must
// set it to 0, as AcquireTextureId does.
void ReleaseTextureId(int& slot) {
  if (slot == 0 || !gTextureManager) return;
  if (slot < 0 || slot >= int(gTextureManager->Slots.size())) return;
  CTextureSlot& texture = gTextureManager->Slots[size_t(slot)];
  texture.Release();
  texture.FreeImage();
}
