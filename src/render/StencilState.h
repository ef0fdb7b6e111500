// The per-object stencil settings that the render queue applies around a queued shader's draw.
// A record serves twice: as a shader's wanted settings, and, during a flush, as the mirror of
// what the GL holds, so that only differences reach the GL. Main thread only.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct sStencilState {
  // With a state: the stencil test on and the state's settings sent where they differ from this
  // record. With none: the test off when it was on. Nothing while the draw filter switches
  // per-object stencil off.
  void Apply(const sStencilState* state);
  // The test off and this record's function and operations sent again.
  void Restore() const;

  uint8_t active = 0;
  // Depth clamping on while the state holds: a shadow volume's far cap lies at infinity, past
  // the far plane, and would be clipped away.
  uint8_t depthClamp = 0;
  GLenum function = GL_ALWAYS;
  int32_t reference = 0;
  uint32_t mask = 0xFFFFFFFFu;
  GLenum failOperation = GL_KEEP;
  GLenum depthFailOperation = GL_KEEP;
  GLenum passOperation = GL_KEEP;
};
static_assert(sizeof(sStencilState) == 28, "the stencil record is seven 32-bit words");
