#include "render/WaveFunction.h"

#include <cmath>

#include "core/Random.h"

CWaveFunction::CWaveFunction(int kind, float amplitude, float phase, float frequency)
    : Kind(kind), Amplitude(amplitude), Phase(phase), Frequency(frequency) {}

float CWaveFunction::GetValue(float time) {
  if (Kind == WAVE_RANDOM) {
    if (time - LastDraw > Frequency) {
      // Drawn from the project's generator: 0 to 32767, so the value stays within the amplitude.
      const int r = RandomNext(RANDOM_VISUAL);
      Held = Amplitude - Amplitude * float(r) * 2.0f / 32767.0f;
      LastDraw = time;
    }
    return Held;
  }
  if (Kind == WAVE_SIN) return Amplitude * std::sin(time * Frequency + Phase);
  // fmod keeps the sign of its first operand: times before the phase give a negative fraction.
  const float f = std::fmod(time * Frequency + Phase, 1.0f);
  switch (Kind) {
    case WAVE_TRIANGLE: return f < 0.5f ? Amplitude * (1 - 4 * f) : Amplitude * (4 * f - 3);
    case WAVE_SQUARE: return f > 0.5f ? Amplitude : -Amplitude;
    case WAVE_SAW: return 2 * f * Amplitude - Amplitude;
    case WAVE_INVERSE_SAW: return Amplitude - 2 * f * Amplitude;
    default: return 0;
  }
}

CTextureValueFunction* MakeWaveFunction(int kind, const float* numbers) {
  switch (kind) {
    case WAVE_CONST: return new CConstantValue(numbers[0]);
    case WAVE_LINEAR: return new CLinearValue(numbers[0], numbers[1]);
    case WAVE_SIN:
    case WAVE_TRIANGLE:
    case WAVE_SQUARE:
    case WAVE_SAW:
    case WAVE_INVERSE_SAW:
    case WAVE_RANDOM: return new CWaveFunction(kind, numbers[0], numbers[1], numbers[2]);
    default: return new CConstantValue(0);
  }
}
