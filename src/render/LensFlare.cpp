#include "render/LensFlare.h"

#include <algorithm>

#include "render/GameCamera.h"
#include "render/RenderState.h"
#include "render/ScreenRect.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"

sFlareQueue gFlareQuads;

void ClearFlare(int32_t (&textures)[kFlareElements]) {
  std::fill(textures, textures + kFlareElements, 0);
}

namespace {

void ReleaseFlareTexture(int32_t& slot) {
  if (slot == 0) return;
  if (gTextureManager && slot > 0 && slot < int(gTextureManager->Slots.size())) {
    CTextureSlot& texture = gTextureManager->Slots[size_t(slot)];
    texture.Release();
    texture.FreeImage();
  }
  slot = 0;
}

}  // namespace

void ReleaseFlareTextures(int32_t (&textures)[kFlareElements]) {
  for (int32_t& slot : textures) ReleaseFlareTexture(slot);
}

void LoadFlareTextures(int32_t (&textures)[kFlareElements],
                       const sFlareElement (&elements)[kFlareElements]) {
  for (int i = 0; i < kFlareElements; i++) {
    ReleaseFlareTexture(textures[i]);
    if (!elements[i].texture || !gTextureManager) continue;
    const int slot = gTextureManager->Register(elements[i].texture, 0);
    textures[i] = slot;
    const int loaded = gTextureManager->Load(slot, 0);
    // Uploaded at once, so the pixels need not stay.
    if (loaded > 0 && loaded < int(gTextureManager->Slots.size()))
      gTextureManager->Slots[size_t(loaded)].Bind(true);
  }
}

void DrawLensFlare(const int32_t (&textures)[kFlareElements], const Vector& source,
                   const sFlareElement (&elements)[kFlareElements]) {
  const auto* camera = dynamic_cast<const GameCamera*>(gMainCamera);
  if (!camera) return;
  const Vector eye = camera->lastModelview * Vector(source.x, source.y, source.z, 1.0f);
  const Vector clip = camera->lastProjection * eye;
  // Behind the camera or nearer than its near plane. GL's clip depth is -w there, not 0: a test
  // of clip.z alone would also drop every source between the near plane and twice its distance.
  if (!(clip.w > 0.0f) || clip.z < -clip.w) return;
  const float u = (clip.x / clip.w + 1.0f) / 2.0f;
  const float v = 1.0f - (clip.y / clip.w + 1.0f) / 2.0f;
  // Off the screen (a NaN too) shows no flare.
  if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) return;
  // Fully visible up to a depth of 200, gone at 600.
  const float fade = clip.z < 200.0f ? 0.0f : std::min((clip.z - 200.0f) * 0.0025f, 1.0f);
  for (int i = 0; i < kFlareElements; i++) {
    if (textures[i] == 0) continue;
    const float s = elements[i].scale, d = elements[i].distance;
    const float cx = u + ((1.0f - u) - u) * d;
    const float cy = v + ((1.0f - v) - v) * d;
    // 0.1 by 0.13333 keeps the glow round on a 4:3 screen.
    gFlareQuads.Add({cx - 0.1f * s, cy - 0.13333f * s, cx + 0.1f * s, cy + 0.13333f * s, fade,
                     textures[i]});
  }
}

void DrawFlareQueue() {
  if (gFlareQuads.count == 0) return;
  GLSet2DMode(true, 1, 1);
  GLEnable(GL_TEXTURE_2D);
  GLSetBlendMode(2);
  for (int i = 0; i < gFlareQuads.count; i++) {
    const sFlareQuad& q = gFlareQuads.quads[i];
    GLBindTexture(gTextureManager ? gTextureManager->GetGLName(q.texture) : 0);
    CScreenRect rect;
    rect.Set(q.left, q.top, q.right, q.bottom);
    rect.DrawTextured(1, 1, 1, 1.0f - q.fade);
  }
  GLSetBlendMode(0);
  GLDisable(GL_TEXTURE_2D);
  GLSet2DMode(false, 0, 0);
}
