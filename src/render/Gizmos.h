// Editor and debug shapes drawn into the current context.
//
// So far only the box the bounding boxes draw; the debug display lists and the other gizmos come
// with the renderer's debug drawing.
#pragma once

#include "world/MathTypes.h"

// The twelve edges of the box between two corners, as lines in the current colour.
void DrawBoxGizmo(const Vector& min, const Vector& max);

// The schematic view's markers at (x, y) with their labels, the second form joined by a line to
// the parent's marker; `collapsed` marks a folded branch. The schematic view's drawing comes with
// the editor's views: until then they draw nothing.
void DrawLabelMarker(float x, float y, const char* text, bool collapsed);
void DrawLabelMarker(float x, float y, float parentX, float parentY, const char* text,
                     bool collapsed);
