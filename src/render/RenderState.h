// Render state and the per-frame render statistics that the frame step reads and resets.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "world/MathTypes.h"

void GLSetAmbient(const Vector& color);
const Vector& GLGetAmbient();
void GLPolygonMode(GLenum mode);  // GL_LINE or GL_FILL
void GLColor3(float r, float g, float b);

struct sRenderStats {
  int32_t Triangles;         // of the last frame
  int32_t TerrainTriangles;  // of the last frame
  int32_t TextureBytes;
  int32_t TextureCount;
  int32_t Counters[3];       // reset each frame
  bool TextureStatistics;    // count texture bytes this frame
};

extern sRenderStats gRenderStats;

// The light lists' in-game lighting: set while a game runs.
extern bool gInGameLighting;
