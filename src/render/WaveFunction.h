// Functions of time: the animated numbers of material shaders ("rgbmod", "tcmod...") and of
// texture transforms. One hierarchy serves both: a texture transform's offsets, angles and scales
// and a render shader's colour animation are all value functions.
#pragma once

class CTextureValueFunction {
 public:
  virtual ~CTextureValueFunction() = default;
  // The value at a time, in the caller's unit (seconds for the renderer).
  virtual float GetValue(float time) = 0;
};

class CConstantValue : public CTextureValueFunction {
 public:
  explicit CConstantValue(float value) : Value(value) {}
  float GetValue(float) override { return Value; }
  float Value;
};

class CLinearValue : public CTextureValueFunction {
 public:
  CLinearValue(float offset, float rate) : Offset(offset), Rate(rate) {}
  float GetValue(float time) override { return time * Rate + Offset; }
  float Offset;
  float Rate;
};

// Wave kinds as the material-shader files number them.
enum eWaveKind : int {
  WAVE_CONST = 0,
  WAVE_LINEAR = 1,
  WAVE_SIN = 2,
  WAVE_TRIANGLE = 3,
  WAVE_SQUARE = 4,
  WAVE_SAW = 5,
  WAVE_INVERSE_SAW = 6,
  WAVE_RANDOM = 7,
  WAVE_KIND_COUNT = 8,
};

// The periodic kinds (sin to inversesaw) of an amplitude, a phase and a frequency, and the random
// kind, which holds each value it draws for an interval.
class CWaveFunction : public CTextureValueFunction {
 public:
  CWaveFunction(int kind, float amplitude, float phase, float frequency);
  float GetValue(float time) override;

  int Kind;
  float Amplitude;
  float Phase;
  float Frequency;  // the random kind: the interval between draws
  float Held = 0;      // the random kind's value and the time it was drawn
  float LastDraw = 0;
};

// The function of a kind and its numbers (one for const, two for linear, three otherwise); a kind
// outside 0 to 7 gives the constant 0.
CTextureValueFunction* MakeWaveFunction(int kind, const float* numbers);
