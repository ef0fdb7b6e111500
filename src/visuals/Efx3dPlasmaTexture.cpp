#include "visuals/Efx3dPlasmaTexture.h"

#include <cmath>
#include <cstring>

#include "render/Image.h"
#include "render/TextureManager.h"

namespace {

constexpr float kRadians = 3.14159265358979f / 180;

// The wave sin(angle in degrees) + 1, in 0..2.
inline float Wave(float degrees) { return std::sin(degrees * kRadians) + 1; }

// The sum as a byte: truncated towards zero, within 0..255; NaN gives 0.
inline uint32_t ToByte(float value) {
  if (!(value > 0)) return 0;
  if (value >= 255) return 255;
  return uint32_t(value);
}

}  // namespace

CEfx3dDynamicTexture::CEfx3dDynamicTexture(int w, int h)
    : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {
  if (!gTextureManager) return;
  // A slot of its own whatever slots exist already: no name is looked up.
  const bool wasSystem = CTextureManager::SystemTextureFlag;
  CTextureManager::SystemTextureFlag = true;
  slot = gTextureManager->Register(nullptr, TEXTURE_UI);
  CTextureManager::SystemTextureFlag = wasSystem;
  CTextureSlot& texture = gTextureManager->Slots[size_t(slot)];
  texture.Mipmaps = 0;
  auto* image = new CImage;
  image->CreateFromMemory(pixels.data(), width, height, 32);
  texture.AttachImage(image);
  // The pixels stay with the slot's image, which a new upload needs.
  texture.Bind(false);
}

CEfx3dDynamicTexture::~CEfx3dDynamicTexture() {
  if (gTextureManager && slot >= 0 && slot < int(gTextureManager->Slots.size()))
    gTextureManager->Slots[size_t(slot)].Unload();
}

void CEfx3dDynamicTexture::Upload() {
  if (!gTextureManager || slot < 0 || slot >= int(gTextureManager->Slots.size())) return;
  gTextureManager->Slots[size_t(slot)].Reupload(pixels.data());
}

unsigned CEfx3dDynamicTexture::GetGLName() const {
  return gTextureManager ? gTextureManager->GetGLName(slot) : 0;
}

CEfx3dPlasmaTexture::CEfx3dPlasmaTexture() : CEfx3dDynamicTexture(kSize, kSize) {}

void CEfx3dPlasmaTexture::Update(CGameTime time) {
  // The row waves once per row, the column waves once per column.
  float columns[kSize][4];
  for (int x = 0; x < width; ++x) {
    const float fx = float(x);
    columns[x][0] = Wave((fx + phase[0]) * columnFrequency[0]);
    columns[x][1] = Wave((fx + 99 + phase[2]) * columnFrequency[1]);
    columns[x][2] = Wave((fx + 199 + phase[4]) * columnFrequency[2]);
    columns[x][3] = Wave((fx + 599 + phase[6]) * columnFrequency[3]);
  }
  for (int y = 0; y < height; ++y) {
    const float fy = float(y);
    const float y1 = Wave((fy + phase[1]) * rowFrequency[0]);
    const float y2 = Wave((fy - 23 + phase[3]) * rowFrequency[1]);
    const float y3 = Wave((fy - 123 + phase[5]) * rowFrequency[2]);
    const float y4 = Wave((fy - 323 + phase[7]) * rowFrequency[3]);
    uint32_t* row = &pixels[size_t(y) * size_t(width)];
    for (int x = 0; x < width; ++x) {
      const float* c = columns[x];
      const float sum = c[0] * y1 + c[1] * y2 + c[2] * y3 + c[3] * y4;
      const uint32_t v = ToByte((sum - colorShift) * colorScale * 255);
      row[x] = v * 0x01010101u;
    }
  }
  const float seconds = float(double(time.Value) / CGlobalTimer::GetFrequency());
  for (int k = 0; k < 8; ++k) phase[k] = seconds * speed[k];
  Upload();
}
