#include "render/Frame.h"

#include "render/GLContext.h"
#include "render/RenderState.h"

void GLBeginFrame() {
  // The stencil buffer is cleared even when the context has no stencil bits: the GL ignores it.
  GLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GLSwapBuffers() {
  const sGLContext* context = GLGetCurrentContext();
  if (context && context->deviceContext) Sys_GLSwapBuffers(context->deviceContext);
}
