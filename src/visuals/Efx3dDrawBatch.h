// What every drawing primitive of a visualisation does the same way: the mapping of its blend
// function onto the render shader's presets, the test that skips an invisible primitive, and one
// batch of the per-frame effect pools set up from the primitive's parameters. The batch also
// gathers the local box of the vertices, which becomes the primitive's world box whether or not
// anything is drawn.
#pragma once

#include "render/IndexList.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CEfx3dColorParameter;

// The render shader's blend preset of a "blen" value: 2 and 3 trade places with 4 and 2 of the
// presets, every other value stands as it is.
int MapEfx3dBlendFunction(int blend);
// A blended primitive whose visible alpha is under 0.01 is neither drawn nor boxed.
bool IsEfx3dInvisible(int blend, float alpha);
// The alpha test's reference of the tessellated shapes and the rectangle: 3/256.
constexpr float kEfx3dAlphaReference = 0.01171875f;

// How a batch is to be drawn.
struct sEfx3dDrawState {
  bool setSidedness = true;              // off: the shader keeps its default sidedness
  bool twoSided = false;
  bool depthWrite = true;                // a blend preset that writes no depth overrides it
  bool alphaTest = false;
  float alphaReference = -1;             // the alpha test's reference; below 0 the default
  int billboardAxes = 0;                 // camera-facing: bit 1 x, 2 y, 4 z
  bool vertexColors = true;              // per-vertex colours, else the constant colour
  float constantColor[4] = {1, 1, 1, 1};
  int blend = 0;                         // the "blen" value
  unsigned texture = 0;                  // GL name on stage 0; 0 for none
  const CEfx3dColorParameter* additive = nullptr;  // the Additive color, added while enabled
};

// The state of a kind drawn in one Color (its alpha times the Alpha Intensity) with its blend
// function, its texture's GL name and its Additive color.
sEfx3dDrawState MakeEfx3dConstantState(const CEfx3dColorParameter& color, float intensity,
                                       int blend, unsigned texture,
                                       const CEfx3dColorParameter& additive);

class CEfx3dDrawBatch {
 public:
  // With draw off, or when the pools are exhausted, nothing is emitted but the box is gathered.
  CEfx3dDrawBatch(const Matrix& world, bool draw, const sEfx3dDrawState& state);
  ~CEfx3dDrawBatch();
  CEfx3dDrawBatch(const CEfx3dDrawBatch&) = delete;
  CEfx3dDrawBatch& operator=(const CEfx3dDrawBatch&) = delete;

  void BeginElement(ePrimitiveKind kind);
  // A vertex (x, y, z, 1) with its texture coordinates, and its colour (four components 0..1)
  // when the batch draws per-vertex colours.
  void Vertex(float x, float y, float z, float u, float v, const float* color = nullptr);
  void EndElement();
  // Closes the batch; the world box becomes the vertices' local box under the world matrix.
  void End(CBoundingBox& worldBox);

  bool IsEmitting() const { return emitting; }
  const CBoundingBox& LocalBox() const { return local; }

 private:
  Matrix world;
  CBoundingBox local;
  int elementStart = 0;
  bool emitting = false;
  bool inElement = false;
  bool ended = false;
};
