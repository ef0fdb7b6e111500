// A picture that shows a value between a minimum and a maximum: image 0 is the background, drawn
// in a colour of its own, and image 1 the bar, cut from the left to the value's fraction.
#pragma once

#include "ui/LEUserInterfacePicture.h"

class CLEUserInterfaceProgressBar : public CLEUserInterfacePicture {
 public:
  // Either name may be null; the size comes from the background, else from the bar.
  CLEUserInterfaceProgressBar(const char* barTexture, const char* backgroundTexture, float x,
                              float y, float minimum, float maximum);

  virtual void SetMaxValue(float value) { Maximum = value; }
  virtual float MaxValue() const { return Maximum; }
  virtual void SetMinValue(float value) { Minimum = value; }
  virtual float MinValue() const { return Minimum; }
  virtual void SetCurrentValue(float value) { Value = value; }
  virtual float CurrentValue() const { return Value; }
  virtual void SetBackgroundColor(float r, float g, float b, float a);
  virtual void SetBackgroundColorV(const Vector& color);
  void Draw() override;

  float Minimum = 0;
  float Maximum = 0;
  float Value = 0;
  float BackgroundColor[4] = {1, 1, 1, 1};
};
