// Editor and debug shapes drawn into the current context.
//
// So far only the box the bounding boxes draw; the debug display lists and the other gizmos come
// with the renderer's debug drawing.
#pragma once

#include "world/MathTypes.h"

// The twelve edges of the box between two corners, as lines in the current colour.
void DrawBoxGizmo(const Vector& min, const Vector& max);
