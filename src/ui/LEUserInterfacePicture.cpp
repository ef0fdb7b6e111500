/*
 * Draws a textured rectangle from one or more images, each holding references on a texture manager
 * slot. The element's size is not set freely but derived from picture size, scale and crop, and is
 * worked out again whenever one of them changes. Draw first turns crop and animation frame into
 * TexRect, then hands over to the single or the multitexture path, which share the corner and
 * coordinate helpers. Image 0 leads: it supplies the picture size, and without it nothing is
 * drawn.
 */
#include "ui/LEUserInterfacePicture.h"

#include <cmath>

#include "core/Console.h"
#include "render/GLContext.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"
#include "world/objects/BaseObject.h"
#include "world/templates/ItemTemplate.h"

namespace {

// Null for -1, for a slot out of range and when there is no texture manager, so callers test the
// result instead of the index.
CTextureSlot* SlotOf(int slot) {
  if (!gTextureManager || slot < 0 || slot >= int(gTextureManager->Slots.size())) return nullptr;
  return &gTextureManager->Slots[size_t(slot)];
}

// Truncates: 1.0 gives 255, 0.5 gives 127. The value must lie in 0 to 1, as a float outside the
// byte's range has no defined conversion.
uint8_t Byte(float value) { return uint8_t(value * 255.0f); }

}  // namespace

CLEUserInterfacePicture::CLEUserInterfacePicture(const char* textureName, float x, float y,
                                                 int category)
    : CLEUserInterfaceElement(x, y, 0, 0) {
  SetTag("CLEUserInterfacePicture");
  if (textureName && gTextureManager) SetImage(gTextureManager->Register(textureName, category), 0);
  Crop(0, 0, 1, 1);
}

// Emptying each image gives back the bind and load references it holds.
CLEUserInterfacePicture::~CLEUserInterfacePicture() {
  for (int i = 0; i < kImages; ++i) SetImage(-1, i);
}

bool CLEUserInterfacePicture::ValidImage(int index, const char* operation) {
  if (index >= 0 && index < kImages) return true;
  CConsole::print(1, "%s: image %d outside 0 to %d", operation, index, kImages - 1);
  return false;
}

// Each held image owns one load and one bind reference, taken and given back here in pairs.
// Setting the slot already held returns early, so crop and size stay as they are.
void CLEUserInterfacePicture::SetImage(int slot, int index) {
  if (!ValidImage(index, "SetImage") || Images[index] == slot) return;
  if (CTextureSlot* old = SlotOf(Images[index])) {
    old->Release();
    old->FreeImage();
  }
  // Emptied before loading, so a failed load leaves -1 and not a slot whose references are already
  // given back.
  Images[index] = -1;
  if (slot != -1 && gTextureManager) {
    // A texture that cannot be loaded gives the fallback, which the image then holds.
    const int loaded = gTextureManager->Load(slot, 0);
    if (CTextureSlot* texture = SlotOf(loaded)) {
      texture->Bind();
      Images[index] = loaded;
    }
  }
  // A new image 0 discards the crop and any overridden picture size; emptying it keeps the last
  // picture size.
  if (index == 0) {
    CropRect[0] = CropRect[1] = 0;
    CropRect[2] = CropRect[3] = 1;
    const CTextureSlot* texture = SlotOf(Images[0]);
    if (texture && texture->Width > 0)
      PictureSize.Set(float(texture->Width), float(texture->Height));
  }
  UpdateSize();
}

// A 64 x 32 picture at scale 2 with crop 0.5 to 1 across and 0 to 1 down becomes 64 x 64. The
// absolute value keeps the size positive when crop edges are swapped to mirror the picture.
void CLEUserInterfacePicture::UpdateSize() {
  Size.Set(PictureSize.x * Scale * std::fabs(CropRect[2] - CropRect[0]),
           PictureSize.y * Scale * std::fabs(CropRect[3] - CropRect[1]));
}

int CLEUserInterfacePicture::CurrentFrame() const { return Frame; }
int CLEUserInterfacePicture::FrameCount() const { return Frames; }

void CLEUserInterfacePicture::SetItemIcon(CBaseObject* item, bool second) {
  const auto* itemTemplate = item && (item->GetType() & OBJ_ITEM)
                                 ? dynamic_cast<CItemTemplate*>(item->GetTemplate())
                                 : nullptr;
  // Null, a non-item or a template of another class empties the image.
  SetImage(itemTemplate ? itemTemplate->iconSlots[second ? 1 : 0] : -1, 0);
}

bool CLEUserInterfacePicture::SetTexture(const char* name, int index, int category, bool reload) {
  if (!ValidImage(index, "SetTexture")) return false;
  if (!name || !gTextureManager) {
    SetImage(-1, index);
    return false;
  }
  const int slot = gTextureManager->Register(name, category);
  CTextureSlot* texture = SlotOf(slot);
  if (reload && texture && slot > 0) {
    // Read again under the same slot: every load reference is given back afterwards and the
    // bind references are never touched, so the texture's other users keep theirs.
    const int dropped = texture->LoadReferences;
    for (int i = 0; i < dropped; ++i) texture->FreeImage();
    if (texture->LoadReferences == 0) texture->Unload();
    texture->Failed = 0;
    if (dropped > 0 && gTextureManager->Load(slot, 0) == slot) {
      // Load has put back one reference, so three dropped ones need two more.
      texture->LoadReferences += dropped - 1;
      // Users hold bind references on a texture whose GL name is gone: upload it again.
      if (texture->BindReferences > 0) {
        texture->Bind();
        texture->Release();
      }
    }
  }
  // If this image already shows the slot, this does nothing, and only the reload above has renewed
  // the texture.
  SetImage(slot, index);
  return Images[index] > 0;
}

// The rectangle counts only in screen mask mode, and the environment mode only when several images
// are drawn.
void CLEUserInterfacePicture::SetTexCoordMode(int index, int mode, float x0, float y0, float x1,
                                              float y1, int environmentMode) {
  if (!ValidImage(index, "SetTexCoordMode")) return;
  CoordinateModes[index] = mode;
  ScreenRects[index][0] = x0;
  ScreenRects[index][1] = y0;
  ScreenRects[index][2] = x1;
  ScreenRects[index][3] = y1;
  EnvironmentModes[index] = environmentMode;
}

void CLEUserInterfacePicture::Crop(float u0, float v0, float u1, float v1) {
  CropRect[0] = u0;
  CropRect[1] = v0;
  CropRect[2] = u1;
  CropRect[3] = v1;
  UpdateSize();
}

void CLEUserInterfacePicture::CropV(const Vector& crop) { Crop(crop.x, crop.y, crop.z, crop.w); }

// Image 0 must be set first, since the grid is measured from its texture; setting another image 0
// later resets the picture size to the whole texture.
void CLEUserInterfacePicture::DefineAnimation(float frameWidth, float frameHeight, int frameCount) {
  CropRect[0] = CropRect[1] = 0;
  CropRect[2] = CropRect[3] = 1;
  Frames = frameCount;
  const CTextureSlot* texture = SlotOf(Images[0]);
  if (texture && texture->Width > 0 && texture->Height > 0 && frameWidth > 0) {
    // A 256 x 128 texture with 64 x 64 frames gives 4 per row and a frame extent of 0.25 by 0.5.
    FramesPerRow = int(std::floor(float(texture->Width) / frameWidth));
    FrameExtent.Set(frameWidth / float(texture->Width), frameHeight / float(texture->Height));
  } else {
    FramesPerRow = 0;
  }
  PictureSize.Set(frameWidth, frameHeight);
  UpdateSize();
  Animated = 1;
}

void CLEUserInterfacePicture::SetAnimationFrame(int frame) {
  // Without frames there is nothing to count in; a negative frame counts from the end.
  Frame = Frames > 0 ? (frame % Frames + Frames) % Frames : 0;
}

void CLEUserInterfacePicture::OverridePictureSize(float width, float height) {
  PictureSize.Set(width, height);
  UpdateSize();
}

void CLEUserInterfacePicture::SetScale(float scale) {
  Scale = scale;
  UpdateSize();
}

float CLEUserInterfacePicture::GetScale() const { return Scale; }

// ---------------------------------------------------------------------------------------------
// Drawing

void CLEUserInterfacePicture::Draw() {
  if (Images[0] < 0) return;
  // A grid without frames or without a column has no frame to show: the crop stands alone.
  if (Animated && Frames > 0 && FramesPerRow > 0) {
    // Frame 5 with 4 per row is column 1, row 1. The crop applies within the frame: at extent
    // 0.25, a crop of 0 to 0.5 across gives 0.25 to 0.375.
    const float fu = float(Frame % FramesPerRow) * FrameExtent.x;
    const float fv = float(Frame / FramesPerRow) * FrameExtent.y;
    TexRect[0] = fu + CropRect[0] * FrameExtent.x;
    TexRect[1] = fv + CropRect[1] * FrameExtent.y;
    TexRect[2] = fu + CropRect[2] * FrameExtent.x;
    TexRect[3] = fv + CropRect[3] * FrameExtent.y;
  } else {
    for (int i = 0; i < 4; ++i) TexRect[i] = CropRect[i];
  }
  if (Images[1] < 0) {
    DrawSingleTexture(0);
  } else {
    DrawMultiTexture();
  }
}

// Puts the pivot at the origin. Center is in unscaled units and needs Scale, while Size already
// contains it. The order, clockwise from top left, must match that of ImageCoordinates.
void CLEUserInterfacePicture::QuadCorners(CVector2* corners) const {
  const float left = -Scale * Center.x;
  const float top = -Scale * Center.y;
  corners[0].Set(left, top);
  corners[1].Set(Size.x + left, top);
  corners[2].Set(Size.x + left, Size.y + top);
  corners[3].Set(left, Size.y + top);
}

void CLEUserInterfacePicture::ImageCoordinates(int index, const CVector2* corners,
                                               CVector2* uv) const {
  if (CoordinateModes[index] != UI_TEXCOORD_SCREEN_MASK) {
    // Texture rows run bottom-up.
    uv[0].Set(TexRect[0], 1 - TexRect[1]);
    uv[1].Set(TexRect[2], 1 - TexRect[1]);
    uv[2].Set(TexRect[2], 1 - TexRect[3]);
    uv[3].Set(TexRect[0], 1 - TexRect[3]);
    return;
  }
  const float* rect = ScreenRects[index];
  const float r = RotationDegrees * 3.1415927f / 180.0f;
  const float c = std::cos(r);
  const float s = std::sin(r);
  const float width = rect[2] - rect[0];
  const float height = rect[3] - rect[1];
  for (int i = 0; i < 4; ++i) {
    // The corner is turned and moved to its global place, so the mask stays fixed on screen while
    // the picture moves: in a rectangle from 100 to 300, x = 150 gives 0.25.
    const float x = LastGlobalPosition.x + corners[i].x * c - corners[i].y * s;
    const float y = LastGlobalPosition.y + corners[i].x * s + corners[i].y * c;
    // An empty rectangle pins the texture's edge rather than dividing by zero.
    uv[i].Set(width != 0 ? (x - rect[0]) / width : 0,
              1 - (height != 0 ? (y - rect[1]) / height : 0));
  }
}

void CLEUserInterfacePicture::BindImage(int index) const {
  CTextureSlot* texture = SlotOf(Images[index]);
  if (!texture) return;
  if (texture->GetGLName()) {
    GLBindTexture(texture->GetGLName());
  } else {
    // Not uploaded yet (the picture was made before a GL context): upload, keeping the count.
    texture->Bind();
    texture->Release();
  }
}

void CLEUserInterfacePicture::DrawSingleTexture(int index) {
  if (index < 0 || index >= kImages || Images[index] < 0) return;
  GLSetBlendMode(Blend);
  BindImage(index);
  GLEnable(GL_TEXTURE_2D);
  gRenderStatistics.AddTriangles(2);
  CVector2 corners[4];
  CVector2 uv[4];
  QuadCorners(corners);
  ImageCoordinates(index, corners, uv);
  const uint8_t r = Byte(Color[0]);
  const uint8_t g = Byte(Color[1]);
  const uint8_t b = Byte(Color[2]);
  const uint8_t a = Byte(Color[3]);
  sTexturedColorVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    quad[i].Set(corners[i].x, corners[i].y, Depth, r, g, b, a, uv[i].x, uv[i].y);
  }
  GLDrawVertexArray(GL_QUADS, 4, quad, 3);
  GLDisable(GL_TEXTURE_2D);
  // Texturing and blend mode are put back so that later drawing does not inherit them.
  GLSetBlendMode(0);
}

void CLEUserInterfacePicture::DrawMultiTexture() {
  if (!GLHasMultitexture()) return;
  gRenderStatistics.AddTriangles(2);
  GLColor4V(Color);
  GLSetBlendMode(Blend);
  CVector2 corners[4];
  CVector2 uv[2][4];
  QuadCorners(corners);
  // Never more images than the GL has units.
  const int units = gRendererCaps.textureUnits > 0 ? gRendererCaps.textureUnits : 1;
  int used = 0;
  // Stops at the first empty image, so one set behind a gap is not drawn.
  for (; used < kImages && used < units && Images[used] > -1; ++used) {
    GLActiveTexture(GL_TEXTURE0 + used);
    BindImage(used);
    GLEnable(GL_TEXTURE_2D);
    GLSetTextureEnv(EnvironmentModes[used]);
    if (used < 2) ImageCoordinates(used, corners, uv[used]);
  }
  GLBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    for (int unit = 0; unit < used && unit < 2; ++unit) {
      const float st[2] = {uv[unit][i].x, uv[unit][i].y};
      GLMultiTexCoord2V(GL_TEXTURE0 + unit, st);
    }
    GLVertex3(corners[i].x, corners[i].y, Depth);
  }
  GLEnd();
  // Counting down leaves unit 0 active, which single-texture drawing relies on.
  for (int unit = used - 1; unit >= 0; --unit) {
    GLActiveTexture(GL_TEXTURE0 + unit);
    GLSetTextureEnv(0);
    GLDisable(GL_TEXTURE_2D);
  }
  GLSetBlendMode(0);
}
