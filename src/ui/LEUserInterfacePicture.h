// The textured element: a quad showing up to eight textures at once, layered on texture units,
// with a crop, a frame-grid animation, a scale, and a mode that pins a texture to a rectangle of
// the screen instead of the element. The element's size follows from the first texture's size,
// the crop and the scale. Each image holds one load and one bind reference on its texture slot.
#pragma once

#include <cstdint>

#include "ui/LEUserInterfaceElement.h"

class CBaseObject;

// Texture-coordinate modes of an image.
enum : int {
  UI_TEXCOORD_STANDARD = 0,     // the element's texture rectangle
  UI_TEXCOORD_SCREEN_MASK = 1,  // pinned to a rectangle of the virtual screen
};

class CLEUserInterfacePicture : public CLEUserInterfaceElement {
 public:
  static constexpr int kImages = 8;

  // Without a name the picture is empty and of size 0.
  CLEUserInterfacePicture(const char* textureName, float x, float y, int category);
  // Drops every image's texture references.
  ~CLEUserInterfacePicture() override;

  // Image 0 also takes the texture's size as the picture size and resets the crop.
  virtual void SetImage(int slot, int index);
  virtual void UpdateSize();
  virtual int CurrentFrame() const;
  virtual int FrameCount() const;
  // Image 0 shows the item's first (or second) inventory icon; anything not an item clears it.
  virtual void SetItemIcon(CBaseObject* item, bool second);
  // Registers and shows the texture; a reload reads it again while its users keep their
  // references. True when the image shows a texture of its own, not the fallback.
  virtual bool SetTexture(const char* name, int index, int category, bool reload);
  virtual void SetTexCoordMode(int index, int mode, float x0, float y0, float x1, float y1,
                               int environmentMode);
  virtual void Crop(float u0, float v0, float u1, float v1);
  virtual void CropV(const Vector& crop);
  // A grid of frames read left to right, top to bottom, from image 0's texture.
  virtual void DefineAnimation(float frameWidth, float frameHeight, int frameCount);
  // Negative frames count from the end.
  virtual void SetAnimationFrame(int frame);
  virtual void OverridePictureSize(float width, float height);
  virtual void SetScale(float scale);
  virtual float GetScale() const;
  virtual void DrawSingleTexture(int index);
  virtual void DrawMultiTexture();
  void Draw() override;

  int32_t Images[kImages] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t CoordinateModes[kImages] = {};
  int32_t EnvironmentModes[kImages] = {};
  float ScreenRects[kImages][4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1},
                                   {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
  float CropRect[4] = {0, 0, 1, 1};
  uint8_t Animated = 0;
  int32_t Frame = 0;
  int32_t Frames = 0;
  int32_t FramesPerRow = 0;
  CVector2 PictureSize{0, 0};
  CVector2 FrameExtent{0, 0};
  float Scale = 1;

 protected:
  // Logs and refuses an image index outside 0 to 7.
  static bool ValidImage(int index, const char* operation);
  // The four corners of the quad in the element's frame, scaled about the centre.
  void QuadCorners(CVector2* corners) const;
  // The texture coordinates of an image at the four corners.
  void ImageCoordinates(int index, const CVector2* corners, CVector2* uv) const;
  // Binds an image's texture on the active unit.
  void BindImage(int index) const;
};
