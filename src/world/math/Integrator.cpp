/*
 * Integrates by halving trapezoid strips and extrapolating, or by five fixed nodes mapped from
 * [-1, 1] onto the interval. The Romberg order is shared by all callers and read once per call.
 */
#include "world/math/Integrator.h"

namespace {
int rombergOrder = CIntegrator::DefaultRombergOrder;

const float kGaussNodes[5] = {-0.90617985f, -0.53846931f, 0.0f, 0.53846931f, 0.90617985f};
const float kGaussWeights[5] = {0.23692689f, 0.47862867f, 0.56888890f, 0.47862867f, 0.23692689f};
}  // namespace

float CIntegrator::RombergIntegral(float a, float b, Function f, void* userData) {
  const int order = rombergOrder;
  float previous[MaxRombergOrder];
  float current[MaxRombergOrder];
  float h = b - a;
  previous[0] = h * (f(a, userData) + f(b, userData)) * 0.5f;
  for (int level = 2; level <= order; ++level) {
    float sum = 0;
    const int points = 1 << (level - 2);
    // Only the midpoints of the current strips are new. Over [0, 1], level 2 adds f(0.5) and level
    // 3 adds f(0.25) and f(0.75).
    for (int j = 1; j <= points; ++j) sum += f(a + (j - 0.5f) * h, userData);
    current[0] = (previous[0] + h * sum) * 0.5f;
    float power = 4;
    for (int k = 1; k < level; ++k) {
      // Each column cancels the next even power of h in the error. For x^2 over [0, 1], trapezoids
      // 0.5 and 0.375 give (4 * 0.375 - 0.5) / 3 = 1/3.
      current[k] = (power * current[k - 1] - previous[k - 1]) / (power - 1);
      power *= 4;
    }
    for (int k = 0; k < level; ++k) previous[k] = current[k];
    h *= 0.5f;
  }
  return previous[order - 1];
}

float CIntegrator::GaussLegendreIntegral(float a, float b, Function f, void* userData) {
  const float middle = (a + b) * 0.5f;
  const float radius = (b - a) * 0.5f;
  float sum = 0;
  for (int i = 0; i < 5; ++i) {
    sum += kGaussWeights[i] * f(radius * kGaussNodes[i] + middle, userData);
  }
  return radius * sum;
}

void CIntegrator::SetRombergOrder(int order) {
  if (order < 1 || order > MaxRombergOrder) return;
  rombergOrder = order;
}

int CIntegrator::GetRombergOrder() { return rombergOrder; }
