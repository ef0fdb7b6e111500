// Numerical integration of a float function over an interval: Romberg's method at a class-wide
// order, and the five-point Gauss-Legendre rule.
#pragma once

class CIntegrator {
 public:
  // The integrand: the abscissa and the caller's data.
  typedef float (*Function)(float x, void* userData);

  // The order Romberg starts with, and the largest it accepts: level i of the method evaluates
  // the integrand 2^(i - 2) times.
  static constexpr int DefaultRombergOrder = 5;
  static constexpr int MaxRombergOrder = 24;

  // Each call keeps its table on its own stack, so an integrand may integrate in turn.
  static float RombergIntegral(float a, float b, Function f, void* userData);
  // Exact for polynomials up to degree 9.
  static float GaussLegendreIntegral(float a, float b, Function f, void* userData);

  // An order outside 1 to MaxRombergOrder is ignored.
  static void SetRombergOrder(int order);
  static int GetRombergOrder();
};
