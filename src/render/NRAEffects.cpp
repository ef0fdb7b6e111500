/*
 * Gathers vertices into preallocated pools and hands them to the render queue as batches. The
 * order is BeginBatch, BeginElement, then for each vertex its attributes followed by AddPosition,
 * then EndElement and EndBatch. One cursor runs through the vertex arrays and the index slots
 * alike; batchStart and elementStart mark where the open batch and element began. Records and
 * vertices stay taken after EndBatch, because the queue still refers to them, and ResetFrame gives
 * them all back together.
 */
#include "render/NRAEffects.h"

#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "core/StatsTable.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/VertexData.h"
#include "world/math/BoundingBox.h"

CNRAEffects gNRAEffects;
CNRAEffects gNRAParticles;

namespace {

const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

uint8_t ColorByte(float c) {
  // Out-of-range components saturate instead of wrapping around a byte.
  const float scaled = c * 255.5f;
  // Written as a negated comparison so that a NaN gives 0 too, instead of reaching the cast.
  if (!(scaled > 0)) return 0;
  if (scaled >= 255) return 255;
  return uint8_t(scaled);
}

// Back to what a fresh record holds. The pointers of a pool shader lead to other pool records
// (stages, elements, matrix), which it must not destroy; anything a caller hung on it is its own.
void ResetPoolShader(CRenderShader& shader) {
  shader.SetDefaults();
  shader.stages = nullptr;
  shader.elements = nullptr;
  shader.matrix = nullptr;
  shader.next = nullptr;
  delete shader.child;
  shader.child = nullptr;
  delete shader.alternate;
  shader.alternate = nullptr;
  delete shader.colorAnimation;
  shader.colorAnimation = nullptr;
  shader.DropExtraData();
}

void ResetPoolStager(CRenderShaderStages& stager) {
  stager.SetDefaults();
  stager.next = nullptr;  // a chained second stager is a pool record too
  stager.data = nullptr;
}

}  // namespace

CNRAEffects::CNRAEffects() = default;

// Without the queue's invalidation and the stopwatch: other static objects may be gone already.
CNRAEffects::~CNRAEffects() {
  ClearUsedRecords();
  ReleasePools();
}

// Does nothing until the statistics table and the row's watch exist, so batches can be drawn
// without them.
void CNRAEffects::StartStopwatch(int row) {
  if (StatRows && StatRows[row].Watch) StatRows[row].Watch->Start();
}

void CNRAEffects::StopStopwatch(int row) {
  if (StatRows && StatRows[row].Watch) StatRows[row].Watch->Stop();
}

// Any earlier pools go first, and with them every record pointer handed out before. The requested
// sizes are clamped, so the capacities may differ from the arguments; elements and stagers are
// sized as fixed multiples of the shader count.
void CNRAEffects::Allocate(int vertexCount, int shaderCount) {
  Free();
  vertexCapacity = vertexCount < kMinVertices   ? kMinVertices
                   : vertexCount > kMaxVertices ? kMaxVertices
                                                : vertexCount;
  shaderCapacity = shaderCount < kMinShaders   ? kMinShaders
                   : shaderCount > kMaxShaders ? kMaxShaders
                                               : shaderCount;
  elementCapacity = kElementsPerShader * shaderCapacity;
  stagerCapacity = kStagersPerShader * shaderCapacity;
  const size_t v = size_t(vertexCapacity);
  const size_t s = size_t(shaderCapacity);

  positions.reset(new float[v * 4]());
  colors.reset(new uint32_t[v]());
  texCoords0.reset(new float[v * 2]());
  texCoords1.reset(new float[v * 2]());
  normals.reset(new float[v * 4]());
  indexSlots.reset(new uint16_t[v]());
  shaders.reset(new CRenderShader[s]);
  matrices.reset(new Matrix[s]);
  dataPool.reset(new CVertexData[s]);
  elements.reset(new CIndexList[size_t(elementCapacity)]);
  stagers.reset(new CRenderShaderStages[size_t(stagerCapacity)]);

  // A vertex takes 54 bytes over the arrays: 16 for position, 4 for colour, 8 for each of two
  // texture coordinates, 16 for the normal and 2 for the index slot. This sum has to follow when
  // an array is added above.
  allocatedBytes = v * (4 * sizeof(float) + sizeof(uint32_t) + 2 * sizeof(float) +
                        2 * sizeof(float) + 4 * sizeof(float) + sizeof(uint16_t)) +
                   s * (sizeof(CRenderShader) + sizeof(Matrix) + sizeof(CVertexData)) +
                   size_t(elementCapacity) * sizeof(CIndexList) +
                   size_t(stagerCapacity) * sizeof(CRenderShaderStages);
  CConsole::print("Allocated memory for NRA effects: %d bytes", int(allocatedBytes));

  // Every record counts as used, so that the reset initialises them all once.
  usedShaders = usedMatrices = usedData = shaderCapacity;
  usedElements = elementCapacity;
  usedStagers = stagerCapacity;
  ResetFrame();
}

void CNRAEffects::Free() {
  // The reset first clears the pool pointers in the records, so that their destructors free
  // nothing that belongs to the pools.
  ResetFrame();
  ReleasePools();
}

void CNRAEffects::ReleasePools() {
  // Batches closed since the last flush are still queued; their shaders go with the pools.
  if (shaders) gRenderQueue.RemoveShaders(shaders.get(), size_t(shaderCapacity));
  positions.reset();
  colors.reset();
  texCoords0.reset();
  texCoords1.reset();
  normals.reset();
  indexSlots.reset();
  shaders.reset();
  matrices.reset();
  dataPool.reset();
  elements.reset();
  stagers.reset();
  vertexCapacity = shaderCapacity = elementCapacity = stagerCapacity = 0;
  usedShaders = usedMatrices = usedData = usedElements = usedStagers = 0;
  cursor = 0;
  allocatedBytes = 0;
  ForgetOpenBatch();
}

void CNRAEffects::ForgetOpenBatch() {
  openShader = nullptr;
  openMatrix = nullptr;
  openData = nullptr;
  openStager = nullptr;
  openElement = nullptr;
  lastElement = nullptr;
}

void CNRAEffects::ResetFrame() {
  StartStopwatch(STAT_ROW_TEST2);
  // The queue lets go before the records are wiped, since it may still hold shaders of batches
  // closed this frame.
  gRenderQueue.Invalidate();
  ClearUsedRecords();
  StopStopwatch(STAT_ROW_TEST2);
}

void CNRAEffects::ClearUsedRecords() {
  // Also the way out for the first Allocate, whose Free runs before there are any pools.
  if (!shaders || !matrices || !dataPool || !elements || !stagers || !positions) return;
  overflow = false;
  ForgetOpenBatch();
  // Just the used front part of each pool is reset, so the cost follows what the frame drew.
  // Records past it are still as the last reset left them.
  for (int i = 0; i < usedMatrices; ++i) matrices[i] = kIdentity;
  for (int i = 0; i < usedShaders; ++i) ResetPoolShader(shaders[i]);
  for (int i = 0; i < usedElements; ++i) elements[i].Clear();
  for (int i = 0; i < usedData; ++i) dataPool[i].Reset();
  for (int i = 0; i < usedStagers; ++i) ResetPoolStager(stagers[i]);
  usedShaders = usedMatrices = usedData = usedElements = usedStagers = 0;
  // Rewinding the cursor is enough for the vertex arrays: old values stay in memory and are
  // overwritten as new vertices arrive.
  cursor = 0;
  attributes = 0;
}

const CRenderShader* CNRAEffects::UsedShader(int index) const {
  return index >= 0 && index < usedShaders ? &shaders[size_t(index)] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Records

Matrix* CNRAEffects::AllocMatrix() {
  // Matrices and vertex data records have no capacity of their own: there is one of each per
  // shader.
  if (!matrices || usedMatrices >= shaderCapacity) {
    CConsole::print(2, "Insufficient memory for Matrices in NRA effects.");
    return nullptr;
  }
  return &matrices[usedMatrices++];
}

CVertexData* CNRAEffects::AllocDataPoolEntry() {
  if (!dataPool || usedData >= shaderCapacity) {
    CConsole::print(2, "Insufficient memory for DataPool in NRA effects.");
    return nullptr;
  }
  CVertexData* data = &dataPool[usedData++];
  // The bits gather what the new batch writes, and EndBatch uses them to choose its arrays. Left
  // over from the previous batch, they would attach arrays this one never filled.
  attributes = 0;
  batchStart = cursor;
  // For now the count is all the room left, 700 with a capacity of 1000 and the cursor at 300;
  // EndBatch puts the real number in.
  data->vertexCount = vertexCapacity - cursor;
  data->indexGroups = nullptr;
  data->positionComponents = 3;  // a batch with points at infinity asks for four
  return data;
}

CRenderShaderStages* CNRAEffects::AllocStager() {
  if (!stagers || usedStagers >= stagerCapacity) {
    CConsole::print(2, "Insufficient memory for ShaderStagers in NRA effects.");
    return nullptr;
  }
  return &stagers[usedStagers++];
}

// Takes a shader with its matrix, vertex data and first stager. If one of them runs out, null is
// returned and the records already taken stay taken until the next reset; the open pointers are
// set only once all four are there.
CRenderShader* CNRAEffects::AllocShader() {
  if (!shaders || usedShaders >= shaderCapacity) {
    CConsole::print(2, "Insufficient memory for Shaders in NRA effects.");
    return nullptr;
  }
  Matrix* matrix = AllocMatrix();
  if (!matrix) return nullptr;
  CRenderShader* shader = &shaders[usedShaders++];
  shader->matrix = matrix;
  CVertexData* data = AllocDataPoolEntry();
  if (!data) return nullptr;
  CRenderShaderStages* stager = AllocStager();
  if (!stager) return nullptr;
  stager->data = data;
  shader->AddStages(stager);
  openMatrix = matrix;
  openData = data;
  openStager = stager;
  return shader;
}

CIndexList* CNRAEffects::AllocElement() {
  if (!elements || usedElements >= elementCapacity) {
    CConsole::print(2, "Insufficient memory for Elements in NRA effects.");
    return nullptr;
  }
  CIndexList* element = &elements[usedElements++];
  // Index slots run parallel to the vertices, so an element's slots begin at the same cursor as
  // its vertices and no separate count is needed.
  element->indices = indexSlots.get() + cursor;
  element->vertexData = openData;
  // A caller that clears the index pointer draws the element as a plain range of the batch.
  element->firstVertex = cursor - batchStart;
  elementStart = cursor;
  // The first element of a batch hangs on the vertex data and later ones on their predecessor.
  // ForgetOpenBatch must clear lastElement between batches, or a new batch would be linked behind
  // the old one.
  if (lastElement) {
    lastElement->next = element;
  } else if (openData) {
    openData->indexGroups = element;
  }
  lastElement = element;
  return element;
}

// ---------------------------------------------------------------------------------------------
// Submission

bool CNRAEffects::BeginBatch() {
  // A batch still open here is dropped without being queued, though its records stay used until
  // the reset.
  ForgetOpenBatch();
  CRenderShader* shader = AllocShader();
  if (!shader) {
    ForgetOpenBatch();
    return false;
  }
  openShader = shader;
  // Started only when the batch really opened; EndBatch stops it again on the path that queues the
  // batch.
  StartStopwatch(STAT_ROW_EFFECTS);
  return true;
}

// The stager comes back unattached, and chaining it is up to the caller. It reads the open batch's
// vertex data, so BeginBatch has to come first.
CRenderShaderStages* CNRAEffects::AllocShaderStager() {
  CRenderShaderStages* stager = AllocStager();
  if (stager) stager->data = openData;
  return stager;
}

// An element still open must be closed with EndElement first, since that is what writes its count;
// without it the count stays 0.
bool CNRAEffects::BeginElement(ePrimitiveKind kind) {
  if (!openShader) return false;
  CIndexList* element = AllocElement();
  if (!element) return false;
  element->kind = kind;
  // The shader points at the first element only and reaches the others through their next links.
  if (!openShader->elements) openShader->elements = element;
  openElement = element;
  return true;
}

// Every attribute setter asks this before writing, because at capacity the cursor already points
// one past the arrays. Vertices beyond it are dropped, and the overflow flag stays up until the
// reset.
bool CNRAEffects::Full() {
  if (cursor < vertexCapacity) return false;
  overflow = true;
  return true;
}

// Like the other attribute setters, this writes to the vertex that the next AddPosition completes.
// Nothing carries over to later vertices: once one vertex of a batch has a colour, the others need
// one as well, or they show what their slot held before.
void CNRAEffects::SetColor(float r, float g, float b, float a) {
  if (Full()) return;
  // Written byte by byte, so red comes first in memory whatever the byte order of the machine.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&colors[size_t(cursor)]);
  bytes[0] = ColorByte(r);
  bytes[1] = ColorByte(g);
  bytes[2] = ColorByte(b);
  bytes[3] = ColorByte(a);
  attributes |= VERTEX_COLORS;
}

void CNRAEffects::SetTexCoord0(float u, float v) {
  if (Full()) return;
  float* at = &texCoords0[size_t(cursor) * 2];
  at[0] = u;
  at[1] = v;
  attributes |= VERTEX_TEXCOORDS0;
}

void CNRAEffects::SetTexCoord1(float u, float v) {
  if (Full()) return;
  float* at = &texCoords1[size_t(cursor) * 2];
  at[0] = u;
  at[1] = v;
  attributes |= VERTEX_TEXCOORDS1;
}

void CNRAEffects::SetNormal(float x, float y, float z) {
  if (Full()) return;
  float* at = &normals[size_t(cursor) * 4];
  at[0] = x;
  at[1] = y;
  at[2] = z;
  at[3] = 1;
  attributes |= VERTEX_NORMALS;
}

void CNRAEffects::AddPosition(float x, float y, float z, float w) {
  if (Full()) return;
  float* at = &positions[size_t(cursor) * 4];
  at[0] = x;
  at[1] = y;
  at[2] = z;
  at[3] = w;
  attributes |= VERTEX_POSITIONS;
  // The position completes the vertex, so attributes set after this belong to the next one.
  ++cursor;
}

// Numbers the element's slots from the start of the batch, because EndBatch points the arrays
// there: with the batch at 100 and the element at 104, three indices fill slots 104 to 106 with 4,
// 5 and 6. A number that would run past the arrays is cut to the room left.
void CNRAEffects::AddSequentialIndices(int n) {
  if (!indexSlots) return;
  if (n > vertexCapacity - elementStart) n = vertexCapacity - elementStart;
  for (int k = elementStart; k < elementStart + n; ++k) indexSlots[size_t(k)] = uint16_t(k - batchStart);
}

void CNRAEffects::EndElement() {
  // The count is in vertices and serves for indices too, so an indexed element has one index for
  // each vertex added.
  if (openElement) openElement->count = cursor - elementStart;
  openElement = nullptr;
}

void CNRAEffects::EndBatch() {
  if (openElement) EndElement();
  if (!openShader || !openData) {
    ForgetOpenBatch();
    return;
  }
  CVertexData* data = openData;
  data->vertexCount = cursor - batchStart;
  const size_t start = size_t(batchStart);
  // Only arrays the batch wrote to are attached, each starting at the batch's first vertex to
  // match the batch-relative indices.
  if (attributes & VERTEX_POSITIONS) data->positions = positions.get() + start * 4;
  if (attributes & VERTEX_TEXCOORDS0) data->texCoords0 = texCoords0.get() + start * 2;
  if (attributes & VERTEX_TEXCOORDS1) data->texCoords1 = texCoords1.get() + start * 2;
  if (attributes & VERTEX_COLORS) data->colors = colors.get() + start;
  if (attributes & VERTEX_NORMALS) data->normals = normals.get() + start * 4;
  // A batch without vertices may have started at the end of the arrays: it takes the origin and
  // reads nothing.
  if (data->vertexCount > 0) {
    const float* first = positions.get() + start * 4;
    // The whole batch is lit for a single point, its first vertex.
    openShader->ComputeLighting(Vector(first[0], first[1], first[2], 1));
  } else {
    openShader->ComputeLighting(Vector(0, 0, 0, 1));
  }
  // The queue receives the pool record itself, not to be changed or reused before the reset.
  // Count, arrays and lighting are therefore complete by now.
  gRenderQueue.AddList(openShader, false);
  ForgetOpenBatch();
  StopStopwatch(STAT_ROW_EFFECTS);
}

// ---------------------------------------------------------------------------------------------
// Debug drawing

bool CNRAEffects::BeginPlainBatch(const float* color, const Matrix* matrix, ePrimitiveKind kind) {
  if (!BeginBatch()) return false;
  *openMatrix = matrix ? *matrix : kIdentity;
  openShader->rgbgenType = RGBGEN_CONSTANT;
  openShader->SetConstantColor(color);
  // Unhooks the stager that AllocShader attached, leaving just the constant colour. It is a pool
  // record, so nothing leaks.
  openShader->stages = nullptr;
  if (!BeginElement(kind)) {
    EndBatch();  // what was taken stays taken until the reset; nothing of it draws
    return false;
  }
  // Drawn as a plain range from firstVertex, so the debug shapes need no AddSequentialIndices.
  openElement->indices = nullptr;
  return true;
}

void CNRAEffects::EndPlainBatch() {
  EndElement();
  EndBatch();
}

void CNRAEffects::DrawWireBox(const CBoundingBox& box, const float* color) {
  if (!BeginPlainBatch(color, nullptr, PRIMITIVE_LINES)) return;
  const float x[2] = {box.min.x, box.max.x};
  const float y[2] = {box.min.y, box.max.y};
  const float z[2] = {box.min.z, box.max.z};
  // The four corners of each axis's edges, in the order (1, 1), (0, 1), (0, 0), (1, 0).
  const int corners[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
  // Three loops draw four edges each, along z, then y, then x, for 24 vertices in all. Corner (0,
  // 1) here gives the edge at min x and max y, from max z to min z.
  for (const auto& c : corners) {
    AddPosition(x[c[0]], y[c[1]], z[1]);
    AddPosition(x[c[0]], y[c[1]], z[0]);
  }
  for (const auto& c : corners) {
    AddPosition(x[c[0]], y[1], z[c[1]]);
    AddPosition(x[c[0]], y[0], z[c[1]]);
  }
  for (const auto& c : corners) {
    AddPosition(x[1], y[c[0]], z[c[1]]);
    AddPosition(x[0], y[c[0]], z[c[1]]);
  }
  EndPlainBatch();
}

void CNRAEffects::DrawAxisCross(float size, const float* color, const Matrix& matrix) {
  // Sizes below 0.1, negative ones included, draw nothing and take no records.
  if (size < 0.1f) return;
  if (!BeginPlainBatch(color, &matrix, PRIMITIVE_LINES)) return;
  AddPosition(size, 0, 0);
  AddPosition(-size, 0, 0);
  AddPosition(0, size, 0);
  AddPosition(0, -size, 0);
  AddPosition(0, 0, size);
  AddPosition(0, 0, -size);
  EndPlainBatch();
}

void CNRAEffects::DrawWireSphere(float radius, const float* color, const Matrix& matrix) {
  if (radius < 0.1f) return;
  constexpr float kDegrees = 0.017453292f;
  // Each circle is a batch of its own and uses up its own shader and matrix. If the pools run out
  // midway, the circles already closed are still drawn.
  for (int circle = 0; circle < 3; ++circle) {
    if (!BeginPlainBatch(color, &matrix, PRIMITIVE_LINE_LOOP)) return;
    for (int step = 0; step < 32; ++step) {
      // 32 steps of 11.25 degrees make the full turn: step 8 is at 90 degrees and the last at
      // 348.75, from where the line loop closes the circle itself.
      const float a = float(step) * 11.25f * kDegrees;
      const float c = radius * std::cos(a);
      const float s = radius * std::sin(a);
      if (circle == 0) AddPosition(c, 0, s);
      if (circle == 1) AddPosition(c, s, 0);
      if (circle == 2) AddPosition(0, c, s);
    }
    EndPlainBatch();
  }
}
