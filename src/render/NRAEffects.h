// The per-frame geometry pools through which everything that builds geometry anew each frame
// submits it: gNRAEffects for everything but particles, gNRAParticles for particle systems.
//
// A caller opens a batch (a render shader with its matrix, vertex data and texture stage, all
// taken from fixed pools), sets the shader's state, writes vertices into the shared arrays, closes
// primitive runs ("elements") and closes the batch, which queues the shader. Every record is made
// once when a game starts and re-initialised in place by the frame's reset, so a running frame
// allocates nothing. The pools exist only while a game runs. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "render/IndexList.h"
#include "world/math/MathTypes.h"

class CBoundingBox;
class CRenderShader;
class CRenderShaderStages;
class CVertexData;
struct sStatRow;

class CNRAEffects {
 public:
  static constexpr int kMinVertices = 4;
  static constexpr int kMaxVertices = 65000;  // indices are 16-bit, relative to a batch
  static constexpr int kMinShaders = 1;
  static constexpr int kMaxShaders = 2000;
  static constexpr int kElementsPerShader = 16;
  static constexpr int kStagersPerShader = 2;

  CNRAEffects();
  ~CNRAEffects();
  CNRAEffects(const CNRAEffects&) = delete;
  CNRAEffects& operator=(const CNRAEffects&) = delete;

  // Life of the pools (the game object calls these).
  void Allocate(int vertexCount, int shaderCount);
  void Free();
  void ResetFrame();

  // Submission. BeginBatch and BeginElement answer false when a pool is exhausted: the caller
  // then draws nothing this frame.
  bool BeginBatch();
  CRenderShaderStages* AllocShaderStager();
  bool BeginElement(ePrimitiveKind kind);
  void SetColor(float r, float g, float b, float a);
  void SetTexCoord0(float u, float v);
  void SetTexCoord1(float u, float v);
  void SetNormal(float x, float y, float z);
  // w 0 is a point at infinity along (x, y, z); the batch must then draw four components.
  void AddPosition(float x, float y, float z, float w = 1);
  void AddSequentialIndices(int n);
  void EndElement();
  void EndBatch();

  // Debug drawing, each in constant colour (four floats) and untextured.
  void DrawWireBox(const CBoundingBox& box, const float* color);
  void DrawAxisCross(float size, const float* color, const Matrix& matrix);
  void DrawWireSphere(float radius, const float* color, const Matrix& matrix);

  // The open batch's records (null when none is open).
  CRenderShader* Shader() const { return openShader; }
  Matrix* BatchMatrix() const { return openMatrix; }
  CVertexData* BatchData() const { return openData; }
  CRenderShaderStages* Stager() const { return openStager; }
  CIndexList* Element() const { return openElement; }

  bool IsAllocated() const { return shaders != nullptr; }
  int VertexCapacity() const { return vertexCapacity; }
  int ShaderCapacity() const { return shaderCapacity; }
  int Cursor() const { return cursor; }
  bool Overflowed() const { return overflow; }
  int32_t Attributes() const { return attributes; }
  int UsedShaders() const { return usedShaders; }
  int UsedElements() const { return usedElements; }
  size_t AllocatedBytes() const { return allocatedBytes; }
  const uint16_t* IndexSlots() const { return indexSlots.get(); }
  const float* Positions() const { return positions.get(); }
  const uint32_t* Colors() const { return colors.get(); }
  const float* TexCoords0() const { return texCoords0.get(); }
  // A shader handed out since the last reset (null for an index outside them).
  const CRenderShader* UsedShader(int index) const;

  int32_t Flags = 0;  // debug bits that the pools read, set and cleared by scripts

  // The application's statistics rows ("Effects" and "Test2"); none in tests.
  static inline sStatRow* StatRows = nullptr;

 private:
  CRenderShader* AllocShader();
  Matrix* AllocMatrix();
  CVertexData* AllocDataPoolEntry();
  CRenderShaderStages* AllocStager();
  CIndexList* AllocElement();
  // The cursor has reached the capacity: the write is dropped and noted.
  bool Full();
  // A batch in one constant colour without texture stages, under the matrix; false when a pool
  // is exhausted.
  bool BeginPlainBatch(const float* color, const Matrix* matrix, ePrimitiveKind kind);
  void EndPlainBatch();
  void ForgetOpenBatch();
  // Re-initialises the records used since the last reset and empties the arrays.
  void ClearUsedRecords();
  void ReleasePools();
  void StartStopwatch(int row);
  void StopStopwatch(int row);

  // Vertex arrays of the vertex capacity.
  std::unique_ptr<float[]> positions;  // x, y, z, 1
  std::unique_ptr<uint32_t[]> colors;
  std::unique_ptr<float[]> texCoords0;
  std::unique_ptr<float[]> texCoords1;
  std::unique_ptr<float[]> normals;  // x, y, z, 1
  std::unique_ptr<uint16_t[]> indexSlots;
  int vertexCapacity = 0;
  int cursor = 0;
  int32_t attributes = 0;
  bool overflow = false;

  // Record pools.
  std::unique_ptr<CRenderShader[]> shaders;
  std::unique_ptr<Matrix[]> matrices;
  std::unique_ptr<CVertexData[]> dataPool;
  std::unique_ptr<CIndexList[]> elements;
  std::unique_ptr<CRenderShaderStages[]> stagers;
  int shaderCapacity = 0;
  int elementCapacity = 0;
  int stagerCapacity = 0;
  int usedShaders = 0;
  int usedMatrices = 0;
  int usedData = 0;
  int usedElements = 0;
  int usedStagers = 0;

  // The open batch.
  CRenderShader* openShader = nullptr;
  Matrix* openMatrix = nullptr;
  CVertexData* openData = nullptr;
  CRenderShaderStages* openStager = nullptr;
  CIndexList* openElement = nullptr;
  CIndexList* lastElement = nullptr;  // the batch's last element, for appending in order
  int batchStart = 0;
  int elementStart = 0;

  size_t allocatedBytes = 0;
};

extern CNRAEffects gNRAEffects;
extern CNRAEffects gNRAParticles;
