// An object's set of render shaders, and its fading: a faded object's shaders switch to a
// constant alpha through their texture combiner, move into a depth-sorted blended class, and
// share one sort reference point, so that the render queue keeps the object's pieces together.
#pragma once

#include <GL/gl.h>

#include <cstdint>

class CRenderShader;

class CRenderShaderList {
 public:
  CRenderShaderList() = default;
  // Destroys both chains.
  ~CRenderShaderList();
  CRenderShaderList(const CRenderShaderList&) = delete;
  CRenderShaderList& operator=(const CRenderShaderList&) = delete;

  void SetFade(float alpha);
  // The first chain back to full opacity; the second chain keeps its fade, and is queued only
  // while the list is faded.
  void ClearFade();

  CRenderShader* firstChain = nullptr;
  CRenderShader* secondChain = nullptr;
  uint8_t isFaded = 0;
};

// 0 GL_ONE, 1 GL_ZERO, 2 GL_SRC_COLOR, 3 GL_ONE_MINUS_SRC_COLOR, 4 GL_DST_COLOR,
// 5 GL_ONE_MINUS_DST_COLOR, 6 GL_SRC_ALPHA, 7 GL_ONE_MINUS_SRC_ALPHA, any other GL_ZERO.
GLenum BlendFactorFromKind(int32_t kind);
