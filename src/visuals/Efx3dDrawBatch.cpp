/*
 * Turns a primitive's draw state into one batch of the shared effect pools and measures the
 * vertices passed through it. The constructor opens the batch and sets the shader and its stage;
 * BeginElement, Vertex and EndElement then fill it, and End closes it and yields the world box. If
 * the pools refuse a batch or an element, emitting goes off and the same calls only gather the
 * box, so callers need no second path for bounds.
 */
#include "visuals/Efx3dDrawBatch.h"

#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "visuals/Efx3dParameter.h"

int MapEfx3dBlendFunction(int blend) {
  switch (blend) {
    case 2: return 4;
    case 3: return 2;
    default: return blend;
  }
}

// Only blends 2, 3 and 4 can hide a primitive: at alpha 0.005 blend 3 is skipped, while blend 0 is
// still drawn.
bool IsEfx3dInvisible(int blend, float alpha) {
  return (blend == 2 || blend == 3 || blend == 4) && alpha < 0.01f;
}

sEfx3dDrawState MakeEfx3dConstantState(const CEfx3dColorParameter& color, float intensity,
                                       int blend, unsigned texture,
                                       const CEfx3dColorParameter& additive) {
  sEfx3dDrawState state;
  state.vertexColors = false;
  for (int i = 0; i < 3; ++i) state.constantColor[i] = color.color[i];
  state.constantColor[3] = color.color[3] * intensity;
  state.blend = blend;
  state.texture = texture;
  // Only the address is kept, so the colour must outlive the state until a batch has been built
  // from it.
  state.additive = &additive;
  return state;
}

CEfx3dDrawBatch::CEfx3dDrawBatch(const Matrix& worldMatrix, bool draw,
                                 const sEfx3dDrawState& state)
    : world(worldMatrix) {
  if (!draw || !gNRAEffects.IsAllocated() || !gNRAEffects.BeginBatch()) return;
  emitting = true;
  *gNRAEffects.BatchMatrix() = world;
  CRenderShader* shader = gNRAEffects.Shader();
  if (state.setSidedness) {
    shader->twoSided = state.twoSided ? 1 : 0;
    shader->backFaceCulling = state.twoSided ? 0 : 1;
  }
  shader->alphaTest = state.alphaTest ? 1 : 0;
  // A negative reference leaves the shader's own value in place.
  if (state.alphaReference >= 0) shader->alphaTestClampRef = state.alphaReference;
  shader->billboardAxes = state.billboardAxes;
  // Set before the preset, which turns depth writing off where it blends additively.
  shader->depthWrite = state.depthWrite ? 1 : 0;
  if (state.vertexColors) {
    shader->rgbgenType = RGBGEN_RGBA_ARRAY;
  } else {
    shader->rgbgenType = RGBGEN_CONSTANT;
    shader->SetConstantColor(state.constantColor);
  }
  shader->SetBlendKind(MapEfx3dBlendFunction(state.blend));
  if (CRenderShaderStages* stage = gNRAEffects.Stager()) {
    stage->enabled = 1;
    stage->texture0 = state.texture;
    if (state.additive && state.additive->isEnabled)
      stage->SetAddConstantColor(state.additive->color);
  }
}

// Covers a caller that leaves without End: the pools get their element and batch closed, but no
// indices are added and no world box is made.
CEfx3dDrawBatch::~CEfx3dDrawBatch() {
  if (emitting && !ended) {
    if (inElement) gNRAEffects.EndElement();
    gNRAEffects.EndBatch();
  }
}

void CEfx3dDrawBatch::BeginElement(ePrimitiveKind kind) {
  if (!emitting) return;
  // An exhausted element pool ends what this primitive draws this frame; the box goes on.
  if (!gNRAEffects.BeginElement(kind)) {
    gNRAEffects.EndBatch();
    emitting = false;
    return;
  }
  inElement = true;
  elementStart = gNRAEffects.Cursor();
}

void CEfx3dDrawBatch::Vertex(float x, float y, float z, float u, float v, const float* color) {
  // Expanded before the emitting test, so the box also grows when nothing is drawn.
  local.Expand(x, y, z);
  if (!emitting || !inElement) return;
  if (color) gNRAEffects.SetColor(color[0], color[1], color[2], color[3]);
  gNRAEffects.SetTexCoord0(u, v);
  gNRAEffects.AddPosition(x, y, z);
}

void CEfx3dDrawBatch::EndElement() {
  if (!emitting || !inElement) return;
  // The cursor has moved by the vertices added since BeginElement, so a quad element with two
  // squares asks for 8 indices.
  gNRAEffects.AddSequentialIndices(gNRAEffects.Cursor() - elementStart);
  gNRAEffects.EndElement();
  inElement = false;
}

void CEfx3dDrawBatch::End(CBoundingBox& worldBox) {
  if (emitting && !ended) {
    if (inElement) EndElement();
    gNRAEffects.EndBatch();
  }
  // Keeps the destructor from closing the batch a second time.
  ended = true;
  worldBox.Reset();
  // With no vertices the local box is invalid and the world box stays reset.
  if (local.IsValid()) worldBox.Expand(local, world);
}
