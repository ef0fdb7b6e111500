#include "render/StencilState.h"

#include <GL/glext.h>

#include "render/GLTable.h"
#include "render/RenderShader.h"

namespace {
bool StencilOptionOn() { return (gRenderDrawFilter & DRAW_FILTER_STENCIL) == 0; }
}  // namespace

void sStencilState::Apply(const sStencilState* state) {
  if (!StencilOptionOn()) return;
  const uint8_t clamp = state ? state->depthClamp : 0;
  if (clamp != depthClamp) {
    depthClamp = clamp;
    if (clamp) {
      gGL.Enable(GL_DEPTH_CLAMP);
    } else {
      gGL.Disable(GL_DEPTH_CLAMP);
    }
  }
  if (!state) {
    if (active) {
      active = 0;
      gGL.Disable(GL_STENCIL_TEST);
    }
    return;
  }
  active = 1;
  gGL.Enable(GL_STENCIL_TEST);
  if (state->function != function || state->reference != reference || state->mask != mask) {
    function = state->function;
    reference = state->reference;
    mask = state->mask;
    gGL.StencilFunc(function, reference, mask);
  }
  if (state->failOperation != failOperation || state->depthFailOperation != depthFailOperation ||
      state->passOperation != passOperation) {
    failOperation = state->failOperation;
    depthFailOperation = state->depthFailOperation;
    passOperation = state->passOperation;
    gGL.StencilOp(failOperation, depthFailOperation, passOperation);
  }
}

void sStencilState::Restore() const {
  if (!StencilOptionOn()) return;
  gGL.Disable(GL_STENCIL_TEST);
  if (depthClamp) gGL.Disable(GL_DEPTH_CLAMP);
  gGL.StencilFunc(function, reference, mask);
  gGL.StencilOp(failOperation, depthFailOperation, passOperation);
}
