// The render queue: collects the render shaders that the scene drawing produces during a frame
// and draws them at once, ordered by render class, the blended classes 4 and 5 far to near, each
// applied as a difference against the GL state of the one before. Mirror views push reflection
// matrices on a small stack; shaders queued meanwhile draw reflected. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/RenderShader.h"
#include "render/StencilState.h"
#include "world/math/MathTypes.h"

class CRenderShader;
class CRenderShaderStages;
struct sStatRow;

struct sRenderQueueItem {
  CRenderShader* shader;  // not owned
  int32_t matrixIndex;    // the reflection-matrix entry current at queuing; -1 for none
};

class CRenderQueue {
 public:
  static constexpr int kStartCapacity = 1000;
  static constexpr int kMaxReflections = 4;

  CRenderQueue();
  ~CRenderQueue();
  CRenderQueue(const CRenderQueue&) = delete;
  CRenderQueue& operator=(const CRenderQueue&) = delete;

  // Queues every shader of the chain (its alternate instead, when asked for and present) with the
  // current reflection-matrix index, and copies the current light state into each. Returns the
  // index of the last item added (-1 for an empty chain).
  int AddList(CRenderShader* chain, bool useAlternates);
  int Add(const sRenderQueueItem& item);
  // False when four matrices are already pushed (the caller then leaves the mirror view out).
  bool PushMatrix(const Matrix& matrix);
  void PopMatrix();
  void Invalidate();
  // Drops, undrawn, the queued items whose shader is one of the `count` records at `first`: the
  // owner of those records frees them before a flush draws them.
  void RemoveShaders(const CRenderShader* first, size_t count);
  void Sort();
  bool CompareDepth(int a, int b) const;
  void Flush(float time);
  void DrawItem(const CRenderShader* shader, int matrixIndex);

  int Count() const { return int(items.size()); }
  const sRenderQueueItem& Item(int i) const { return items[size_t(i)]; }
  // The sorted order of the last sort, and the depth keys by item index.
  const std::vector<int>& SortedOrder() const { return order; }
  float DepthKey(int item) const { return keys[size_t(item)]; }
  int MatrixIndex() const { return matrixIndex; }
  int32_t FrameStamp() const { return frameStamp; }
  bool IsDirty() const { return dirty; }
  // How many passes with a stencil record the flushes have drawn so far: a caller compares two
  // readings to learn whether anything was drawn into the stencil buffer in between.
  uint32_t StencilDraws() const { return stencilDraws; }

  // The application's statistics rows ("Shaders" and "Flush"); none in tests.
  static inline sStatRow* StatRows = nullptr;

 private:
  void EnsureCurrentState();

  std::vector<sRenderQueueItem> items;
  std::vector<int> order;
  std::vector<sDepthSortPoint> points;
  std::vector<float> keys;
  Matrix reflections[kMaxReflections];
  int matrixIndex = -1;
  int32_t frameStamp = 0;
  bool dirty = false;
  uint32_t stencilDraws = 0;
  // The mirror of the GL state during a flush, kept between flushes so that a steady frame
  // allocates nothing.
  CRenderShader* current = nullptr;
  std::vector<CRenderShaderStages*> currentStages;
  sStencilState currentStencil;
};

extern CRenderQueue gRenderQueue;
