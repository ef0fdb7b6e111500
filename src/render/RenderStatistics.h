// The per-frame render statistics: texture binds, the texture memory measured while the
// statistics overlay shows it, and the drawing counters the drawing code adds to. Main thread
// only.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <map>

// The drawing counters.
enum : int {
  RENDER_COUNTER_TRIANGLES = 0,
  RENDER_COUNTER_TERRAIN_TRIANGLES = 1,
  RENDER_COUNTER_LIGHTMAPPED_DRAWS = 2,
  RENDER_COUNTER_OTHER = 3,
  RENDER_COUNTER_COUNT = 4,
};

class CRenderStatistics {
 public:
  // Starts a frame: every count of the last one back to zero, the frame number one up.
  void BeginFrame();
  // One bind of the name; while measuring, the bound texture's memory is added once a frame.
  void CountBind(GLuint name);
  void AddTriangles(int count) { Counters[RENDER_COUNTER_TRIANGLES] += count; }

  std::map<GLuint, int> BoundTextures;  // measured names and the frame they were last measured
  int FrameNumber = 1;
  uint8_t Measure = 0;
  GLuint LastBound = 0;
  int Binds = 0;
  int SameTextureBinds = 0;
  int32_t Counters[RENDER_COUNTER_COUNT] = {};
  int MeasuredBytes = 0;
  int MeasuredTextures = 0;
};

extern CRenderStatistics gRenderStatistics;

// The bits a texel of that internal format takes, as the statistics estimate them (0 unknown).
int TextureFormatBits(GLint internalFormat);
