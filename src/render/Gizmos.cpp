#include "render/Gizmos.h"

#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"

namespace {

// The edges of the unit cube from (0, 0, 0) to (1, 1, 1) as corner pairs; bit 0 of a corner is
// x, bit 1 y, bit 2 z.
const int kUnitBoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

}  // namespace

void DrawBoxGizmo(const Vector& min, const Vector& max) {
  if (!GLGetCurrentContext()) return;
  GLPushMatrix();
  GLTranslate(min.x, min.y, min.z);
  GLScale(max.x - min.x, max.y - min.y, max.z - min.z);
  GLBegin(GL_LINES);
  for (const auto& edge : kUnitBoxEdges) {
    for (int corner : edge) {
      GLVertex3(float(corner & 1), float((corner >> 1) & 1), float((corner >> 2) & 1));
    }
  }
  GLEnd();
  GLPopMatrix();
}

void DrawLabelMarker(float x, float y, const char* text, bool collapsed) {}
void DrawLabelMarker(float x, float y, float parentX, float parentY, const char* text,
                     bool collapsed) {}
