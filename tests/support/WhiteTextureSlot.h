// A texture table of its own as the current texture manager, its slot 1 a 1 by 1 white GL
// texture, for drawing tests that need a textured slot without an image file. Made and destroyed
// while a GL context is current; the previous texture manager comes back with its destruction.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "render/TextureManager.h"

namespace test_support {

class CWhiteTextureSlot {
 public:
  CWhiteTextureSlot() : Saved(gTextureManager) {
    gTextureManager = &Textures;
    Textures.Slots.resize(2);
    glGenTextures(1, &White);
    glBindTexture(GL_TEXTURE_2D, White);
    const uint8_t pixel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    Textures.Slots[1].GLName = White;
    Textures.Slots[1].State = TEXTURE_UPLOADED;
  }
  ~CWhiteTextureSlot() {
    Textures.Slots[1].GLName = 0;
    glDeleteTextures(1, &White);
    gTextureManager = Saved;
  }
  CWhiteTextureSlot(const CWhiteTextureSlot&) = delete;
  CWhiteTextureSlot& operator=(const CWhiteTextureSlot&) = delete;

  static constexpr int kSlot = 1;

 private:
  CTextureManager Textures;
  CTextureManager* Saved;
  GLuint White = 0;
};

}  // namespace test_support
