/*
 * Sends a queued shader's stencil settings to the GL, with the record it is called on as a mirror
 * of what the GL holds, so that unchanged functions and operations are not sent again. The
 * mirror's defaults are the GL's own initial values. Both methods do nothing while the draw filter
 * switches stencil off.
 */
#include "render/StencilState.h"

#include <GL/glext.h>

#include "render/GLTable.h"
#include "render/RenderShader.h"

namespace {
bool StencilOptionOn() { return (gRenderDrawFilter & DRAW_FILTER_STENCIL) == 0; }
}  // namespace

void sStencilState::Apply(const sStencilState* state) {
  if (!StencilOptionOn()) return;
  // No state counts as clamp 0, so a clamp left on by the state before ends here, ahead of the
  // early return below.
  const uint8_t clamp = state ? state->depthClamp : 0;
  if (clamp != depthClamp) {
    depthClamp = clamp;
    if (clamp) {
      GLEnable(GL_DEPTH_CLAMP);
    } else {
      GLDisable(GL_DEPTH_CLAMP);
    }
  }
  if (!state) {
    if (active) {
      active = 0;
      GLDisable(GL_STENCIL_TEST);
    }
    return;
  }
  active = 1;
  GLEnable(GL_STENCIL_TEST);
  if (state->function != function || state->reference != reference || state->mask != mask) {
    function = state->function;
    reference = state->reference;
    mask = state->mask;
    GLStencilFunc(function, reference, mask);
  }
  if (state->failOperation != failOperation || state->depthFailOperation != depthFailOperation ||
      state->passOperation != passOperation) {
    failOperation = state->failOperation;
    depthFailOperation = state->depthFailOperation;
    passOperation = state->passOperation;
    GLStencilOp(failOperation, depthFailOperation, passOperation);
  }
}

void sStencilState::Restore() const {
  if (!StencilOptionOn()) return;
  GLDisable(GL_STENCIL_TEST);
  if (depthClamp) GLDisable(GL_DEPTH_CLAMP);
  GLStencilFunc(function, reference, mask);
  GLStencilOp(failOperation, depthFailOperation, passOperation);
}
