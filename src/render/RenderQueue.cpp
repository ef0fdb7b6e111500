/*
 * Collects the shaders to draw and draws them in one flush, ordered by class and, within classes 4
 * and 5, from far to near. Each item pairs a shader pointer with the reflection level open when it
 * was added, so PushMatrix and PopMatrix must enclose the adds they are meant for. Flush sorts the
 * items, carries the GL from one pass's state to the next through the tracked current objects, and
 * leaves the geometry to DrawItem. The queue does not own the shaders: they must outlive the flush
 * or be taken out with RemoveShaders.
 */
#include "render/RenderQueue.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/StatsTable.h"
#include "render/Camera.h"
#include "render/DynamicLight.h"
#include "render/GLContext.h"
#include "render/GLTable.h"
#include "render/IndexList.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/VertexData.h"
#include "render/VertexMemory.h"

CRenderQueue gRenderQueue;

namespace {

GLenum PrimitiveMode(ePrimitiveKind kind) {
  switch (kind) {
    case PRIMITIVE_QUADS: return GL_QUADS;
    case PRIMITIVE_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case PRIMITIVE_LINES: return GL_LINES;
    case PRIMITIVE_LINE_STRIP: return GL_LINE_STRIP;
    case PRIMITIVE_LINE_LOOP: return GL_LINE_LOOP;
    case PRIMITIVE_QUAD_STRIP: return GL_QUAD_STRIP;
    default: return GL_TRIANGLES;
  }
}

// A class outside 0..7 would index past the counts: it draws with the nearest class.
int ClassOf(const CRenderShader* shader) {
  return std::clamp(int(shader->renderClass), 0, int(RENDER_CLASS_COUNT) - 1);
}

// The arrays the pass's state makes the GL read: a draw with one of them missing would read
// through a null pointer, so such a pass is not drawn.
bool HasArraysFor(const CRenderShader* pass, int units) {
  const CVertexData* data = pass->elements ? pass->elements->vertexData : nullptr;
  if (!data) return false;
  // Under the lighting filter the pass counts as RGBGEN_ONE, so missing normals or colours do not
  // hold it back.
  const int32_t type =
      (gRenderDrawFilter & DRAW_FILTER_LIGHTING) ? int32_t(RGBGEN_ONE) : pass->rgbgenType;
  if (type == RGBGEN_DIFFUSE && !data->interleavedNormals && !data->normals) return false;
  if ((type == RGBGEN_RGB_ARRAY || type == RGBGEN_RGBA_ARRAY) && !data->interleavedColors &&
      !data->colors) {
    return false;
  }
  const CRenderShaderStages* stage = pass->stages;
  for (int unit = 0; unit < units && stage; ++unit, stage = stage->next) {
    // An environment map stage needs no coordinate array, so it is not checked for one.
    if (stage->texgenType == TEXGEN_ENVMAP) continue;
    const CVertexData* coords = stage->data;
    const bool second = stage->texgenType == TEXGEN_COORDS_SET1;
    if (!coords || !(second ? coords->interleavedTexCoords1 || coords->texCoords1
                            : coords->interleavedTexCoords0 || coords->texCoords0)) {
      return false;
    }
  }
  return true;
}

// Reserving at least double keeps a slowly growing queue from reallocating at every flush: a
// capacity of 100 asked for 101 becomes 200. Old contents remain, so the caller must write each
// place before reading it.
template <typename T>
void GrowFor(std::vector<T>& array, size_t count) {
  if (count > array.capacity()) array.reserve(std::max(count, array.capacity() * 2));
  array.resize(count);
}

}  // namespace

CRenderQueue::CRenderQueue() {
  items.reserve(kStartCapacity);
  order.reserve(kStartCapacity);
  points.reserve(kStartCapacity);
  keys.reserve(kStartCapacity);
}

CRenderQueue::~CRenderQueue() {
  for (CRenderShaderStages* stage : currentStages) {
    stage->SetDefaults();  // forgets a recorded transform chain that another stage owns
    delete stage;
  }
  delete current;
}

int CRenderQueue::Add(const sRenderQueueItem& item) {
  const size_t capacity = items.capacity();
  // Grows before the vector is full: with a capacity of 100, the add that finds 91 items reserves
  // 200. The returned index holds until RemoveShaders or Flush changes the items.
  if (items.size() >= capacity || double(items.size()) > 0.9 * double(capacity)) {
    items.reserve(capacity ? capacity * 2 : 2);
  }
  items.push_back(item);
  return int(items.size()) - 1;
}

// Returns the index of the last item added, or -1 for an empty chain. The walk follows the
// original's next pointer even where its alternate is queued instead.
int CRenderQueue::AddList(CRenderShader* chain, bool useAlternates) {
  int last = -1;
  for (CRenderShader* shader = chain; shader; shader = shader->next) {
    CRenderShader* queued = useAlternates && shader->alternate ? shader->alternate : shader;
    last = Add({queued, matrixIndex});
    // The lights are copied now because the current ones may change before the flush. They live in
    // the shader, not in the item, so a shader queued twice is drawn with the lights of its last
    // add.
    queued->lights = gCurrentDrawLights;
  }
  return last;
}

// Level -1 means no reflection. A nested matrix is multiplied onto the right of its parent, so it
// acts on the points first. A refused push leaves the level unchanged and must not be matched by a
// PopMatrix.
bool CRenderQueue::PushMatrix(const Matrix& matrix) {
  if (matrixIndex >= kMaxReflections - 1) return false;
  ++matrixIndex;
  reflections[matrixIndex] = matrixIndex == 0 ? matrix : reflections[matrixIndex - 1] * matrix;
  return true;
}

void CRenderQueue::PopMatrix() {
  if (matrixIndex >= 0) --matrixIndex;
}

void CRenderQueue::Invalidate() {
  ++frameStamp;
  dirty = true;
}

// Takes out the items whose shaders lie in the block of count records from first, as their
// pointers would dangle once that block is freed. The remaining items keep their order but may
// change index.
void CRenderQueue::RemoveShaders(const CRenderShader* first, size_t count) {
  // std::less orders pointers into different blocks too.
  const std::less<const CRenderShader*> before;
  const CRenderShader* end = first + count;
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const sRenderQueueItem& item) {
                               return !before(item.shader, first) && before(item.shader, end);
                             }),
              items.end());
}

// Takes item indices, not places in the order, and needs the keys that Sort has just written. At
// equal distance the smaller colorWrite goes first.
bool CRenderQueue::CompareDepth(int a, int b) const {
  const float keyA = keys[size_t(a)];
  const float keyB = keys[size_t(b)];
  if (keyA != keyB) return keyA > keyB;
  return items[size_t(a)].shader->colorWrite < items[size_t(b)].shader->colorWrite;
}

void CRenderQueue::Sort() {
  const size_t count = items.size();
  GrowFor(order, count);
  GrowFor(points, count);
  GrowFor(keys, count);

  // A stable counting sort by class.
  int starts[RENDER_CLASS_COUNT + 1] = {};
  // Counts are stored one place up, so the running sum turns them into start places. Items of
  // classes 2, 0, 2 give starts of 0 for class 0 and 1 for class 2, and the order 1, 0, 2.
  for (const sRenderQueueItem& item : items) ++starts[ClassOf(item.shader) + 1];
  for (int c = 1; c <= RENDER_CLASS_COUNT; ++c) starts[c] += starts[c - 1];
  // The fill advances a copy, because starts is still needed for the depth range below.
  int next[RENDER_CLASS_COUNT];
  std::copy_n(starts, int(RENDER_CLASS_COUNT), next);
  for (size_t i = 0; i < count; ++i) order[size_t(next[ClassOf(items[i].shader)]++)] = int(i);

  // Classes 4 and 5 far to near.
  const int first = starts[RENDER_CLASS_FADED];
  const int end = starts[RENDER_CLASS_BLENDED + 1];
  const Vector eye = gMainCamera ? gMainCamera->GetPosition() : Vector(0, 0, 0, 1);
  for (int position = first; position < end; ++position) {
    const int index = order[size_t(position)];
    const CRenderShader* shader = items[size_t(index)].shader;
    const CVertexData* data = shader->elements ? shader->elements->vertexData : nullptr;
    sDepthSortPoint& point = points[size_t(position)];
    if (!data) {
      // Nothing to draw (the draw skips it); its key must still order.
      point = {0, 0, 0, 0};
      keys[size_t(index)] = 0;
      continue;
    }
    point = shader->SortPoint();
    Vector p(point.x, point.y, point.z, 1.0f);
    if (!point.worldSpace && !data->transformPositions) {
      // The same order as in DrawItem: the data's own transform first, then the shader's matrix.
      if (data->transform) p = *data->transform * p;
      if (shader->matrix) p = *shader->matrix * p;
    }
    const float dx = p.x - eye.x;
    const float dy = p.y - eye.y;
    const float dz = p.z - eye.z;
    float key = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A world-space point 500 units away gets the key 0.5, so it draws after any local one farther
    // than that.
    if (point.worldSpace) key *= 0.001f;
    // A NaN would break the strict ordering that the sort relies on.
    keys[size_t(index)] = std::isnan(key) ? 0.0f : key;
  }
  std::sort(order.begin() + first, order.begin() + end,
            [this](int a, int b) { return CompareDepth(a, b); });
}

// Brings the tracked stages to the number of texture units, which is asked anew at each flush. A
// dropped stage gets its defaults before deletion for the same reason as in the destructor.
void CRenderQueue::EnsureCurrentState() {
  if (!current) current = new CRenderShader();
  const size_t units = size_t(CRenderShader::MaxStages());
  while (currentStages.size() > units) {
    currentStages.back()->SetDefaults();
    delete currentStages.back();
    currentStages.pop_back();
  }
  while (currentStages.size() < units) {
    currentStages.push_back(new CRenderShaderStages());
    currentStages.back()->stageNumber = int(currentStages.size()) - 1;
  }
}

void CRenderQueue::Flush(float time) {
  if (StatRows) StatRows[STAT_ROW_SHADERS].Value = float(items.size());
  dirty = false;
  if (items.empty()) return;

  CStopwatch* watch = StatRows ? StatRows[STAT_ROW_FLUSH].Watch : nullptr;
  if (watch) watch->Start();
  GLEnableClientState(GL_VERTEX_ARRAY);
  // The lights are placed under the modelview of this flush, which may not be the last one's.
  GLForgetLightPlacement();
  Sort();

  EnsureCurrentState();
  currentStencil = sStencilState();
  // Drawing outside the queue may have changed the GL since the last flush, so tracking starts
  // afresh before the first pass is applied.
  current->ResetGLState();
  currentStencil.Restore();
  for (CRenderShaderStages* stage : currentStages) stage->Reset();

  const bool fastMemory = VarAlloc(0) != nullptr;
  if (!(gRenderDrawFilter & DRAW_FILTER_QUEUE)) {
    // Nothing else in the flush touches the GL's lights, so items lit alike apply them once.
    const sDrawLights* applied = nullptr;
    for (int index : order) {
      const sRenderQueueItem& item = items[size_t(index)];
      CRenderShader* shader = item.shader;
      if (!shader->elements) continue;
      if (!applied || !shader->lights.SameAs(*applied)) {
        shader->lights.Apply();
        applied = &shader->lights;
      }
      CVertexData* data = shader->elements->vertexData;
      if (fastMemory && data && data->uploadMode == 2) data->UpdateForFrame(frameStamp);
      // Child passes share the item's lights and reflection but bring their own state, stages and
      // elements.
      for (CRenderShader* pass = shader; pass; pass = pass->child) {
        current->ApplyState(*pass, time);
        const CRenderShaderStages* stage = pass->stages;
        // Every unit is called even when the pass has fewer stages: with two stages and four
        // units, the last two get null.
        for (CRenderShaderStages* unit : currentStages) {
          unit->Apply(stage, time);
          if (stage) stage = stage->next;
        }
        currentStencil.Apply(pass->extraData);
        // Checked after the state is applied, so the tracked objects have followed this pass even
        // when it is not drawn.
        if (!HasArraysFor(pass, int(currentStages.size()))) continue;
        DrawItem(pass, item.matrixIndex);
        if (pass->extraData) ++stencilDraws;
      }
    }
  }

  // Highest unit first, so that unit 0 is the last one reset.
  for (auto unit = currentStages.rbegin(); unit != currentStages.rend(); ++unit) (*unit)->Reset();
  current->ResetGLState();
  currentStencil.Restore();
  GLDisableClientState(GL_VERTEX_ARRAY);
  if (GLHasMultitexture()) GLUnitTexCoordArray(1, false);
  GLUnitTexCoordArray(0, false);
  // Drawing after the flush binds and sets up unit 0 without selecting it.
  GLActiveTexture(GL_TEXTURE0_ARB);
  GLClientActiveTexture(GL_TEXTURE0_ARB);
  if (fastMemory) VarFinish();
  if (watch) watch->Stop();

  // Clearing keeps the capacity for the next round of adds.
  items.clear();
  gCurrentDrawLights.Clear();
  matrixIndex = -1;
}

void CRenderQueue::DrawItem(const CRenderShader* shader, int itemMatrix) {
  const CIndexList* list = shader->elements;
  const CVertexData* data = list ? list->vertexData : nullptr;
  if (!data || (!data->interleavedBlock && !data->positions)) return;
  const bool reflected = itemMatrix >= 0 && itemMatrix < kMaxReflections;
  // An odd number of reflections reverses the winding: level 0 is one mirror and needs clockwise
  // fronts, level 1 is two and cancels out.
  const bool mirrored = reflected && itemMatrix % 2 == 0;
  if (reflected) {
    gGL.PushMatrix();
    if (mirrored) gGL.FrontFace(GL_CW);
    gGL.MultMatrixf(reflections[itemMatrix].m);
  }
  const bool local = !data->transformPositions;
  if (local) {
    gGL.PushMatrix();
    if (shader->cameraAttached) {
      Matrix view;
      gGL.GetFloatv(GL_MODELVIEW_MATRIX, view.m);
      // Without the translation the object stays centred on the camera while still turning with
      // the view.
      view.m[12] = view.m[13] = view.m[14] = 0;
      view.m[15] = 1;
      gGL.LoadMatrixf(view.m);
    } else if (shader->viewSpace) {
      gGL.LoadIdentity();
    }
    if (shader->matrix) gGL.MultMatrixf(shader->matrix->m);
    if (data->transform) gGL.MultMatrixf(data->transform->m);
    if (shader->billboardAxes != 0) {
      Matrix view;
      gGL.GetFloatv(GL_MODELVIEW_MATRIX, view.m);
      // Multiplying by the inverse cancels the rotation, and clearing its translation keeps the
      // object in place. Each bit frees one column: with billboardAxes 5, x and z are turned and y
      // stays the object's own.
      Matrix turn = view.InverseMatrix();
      turn.m[12] = turn.m[13] = turn.m[14] = 0;
      turn.m[15] = 1;
      for (int axis = 0; axis < 3; ++axis) {
        if (shader->billboardAxes & (1 << axis)) continue;
        for (int k = 0; k < 4; ++k) turn.m[axis * 4 + k] = axis == k ? 1.0f : 0.0f;
      }
      gGL.MultMatrixf(turn.m);
    }
    if (shader->zOffset != 0) {
      Matrix view;
      gGL.GetFloatv(GL_MODELVIEW_MATRIX, view.m);
      // The direction runs from the eye to the object's origin in view space. For an origin at (0,
      // 0, -10), a zOffset of 2 gives a move of (0, 0, 2).
      float direction[3] = {view.m[12], view.m[13], view.m[14]};
      const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                     direction[2] * direction[2]);
      // An origin exactly at the eye has no direction, and dividing by its length would give NaN.
      if (length > 0) {
        for (float& d : direction) d /= length;
      } else {
        direction[0] = 1;
        direction[1] = direction[2] = 0;
      }
      const float move[3] = {-shader->zOffset * direction[0], -shader->zOffset * direction[1],
                             -shader->zOffset * direction[2]};
      GLTranslateV(move);
    }
  }
  if (data->interleaved && data->interleavedBlock) {
    VarResume();
    // The stride is held in four-byte units, while the GL wants bytes.
    GLVertexPointer(data->positionComponents, data->stride * 4, data->interleavedBlock);
  } else {
    // Separate positions lie four floats apart, even when fewer components are drawn.
    GLVertexPointer(data->positionComponents, 16, data->positions);
  }
  // The vertex pointer was set once from the first element, so the whole chain must index that
  // same vertex data.
  for (; list; list = list->next) {
    if (list->disabled || list->count <= 0) continue;
    gRenderStatistics.AddTriangles(PrimitiveCount(list->kind, list->count));
    const GLenum mode = PrimitiveMode(list->kind);
    if (list->indices) {
      gGL.DrawElements(mode, list->count, GL_UNSIGNED_SHORT, list->indices);
    } else {
      gGL.DrawArrays(mode, list->firstVertex, list->count);
    }
  }
  if (local) gGL.PopMatrix();
  if (reflected) {
    gGL.PopMatrix();
    if (mirrored) gGL.FrontFace(GL_CCW);
  }
}
