/*
 * Draws a value as a bar over a background by running the base picture's single-texture drawing
 * twice. Both passes read the inherited Color, Size and TexRect, so Draw changes these between the
 * passes and puts Color and Size.x back. The constructor settles the size, and the setters only
 * store what the next Draw reads.
 */
#include "ui/LEUserInterfaceProgressBar.h"

#include "render/TextureManager.h"

CLEUserInterfaceProgressBar::CLEUserInterfaceProgressBar(const char* barTexture,
                                                         const char* backgroundTexture, float x,
                                                         float y, float minimum, float maximum)
    : CLEUserInterfacePicture(backgroundTexture, x, y, TEXTURE_UI),
      Minimum(minimum),
      Maximum(maximum),
      Value(minimum) {
  SetTag("CLEUserInterfaceProgressBar");
  for (int i = 0; i < 4; ++i) BackgroundColor[i] = Color[i];
  if (barTexture && gTextureManager) SetImage(gTextureManager->Register(barTexture, TEXTURE_UI), 1);
  // Only image 0 sets the picture size, so without a background the bar's texture supplies it.
  if (Images[0] < 0 && Images[1] >= 0) {
    const CTextureSlot& bar = gTextureManager->Slots[size_t(Images[1])];
    PictureSize.Set(float(bar.Width), float(bar.Height));
    UpdateSize();
  }
}

void CLEUserInterfaceProgressBar::SetBackgroundColor(float r, float g, float b, float a) {
  BackgroundColor[0] = r;
  BackgroundColor[1] = g;
  BackgroundColor[2] = b;
  BackgroundColor[3] = a;
}

void CLEUserInterfaceProgressBar::SetBackgroundColorV(const Vector& color) {
  SetBackgroundColor(color.x, color.y, color.z, color.w);
}

void CLEUserInterfaceProgressBar::Draw() {
  for (int i = 0; i < 4; ++i) TexRect[i] = CropRect[i];
  float saved[4];
  for (int i = 0; i < 4; ++i) {
    saved[i] = Color[i];
    Color[i] = BackgroundColor[i];
  }
  DrawSingleTexture(0);
  for (int i = 0; i < 4; ++i) Color[i] = saved[i];
  // A range of no width has no fraction: no bar.
  if (Maximum == Minimum) return;
  float f = (Value - Minimum) / (Maximum - Minimum);
  if (!(f >= 0)) return;  // below the minimum, or no number at all
  if (f > 1) f = 1;
  const float width = Size.x;
  Size.x *= f;
  // Width and crop shrink together, so the bar is cut, not squeezed: 25 in 0 to 100 gives f =
  // 0.25, 200 units become 50, and a crop from 0 to 1 ends at 0.25.
  TexRect[2] = (1 - f) * CropRect[0] + f * CropRect[2];
  DrawSingleTexture(1);
  Size.x = width;
}
