// Romberg and Gauss-Legendre integration: accuracy on polynomials, the class-wide order and
// nested integration.
#include <gtest/gtest.h>

#include <cmath>

#include "world/math/Integrator.h"

namespace {

float Square(float x, void*) { return x * x; }

// x^9 - 2x^4 + 3
float DegreeNine(float x, void*) { return std::pow(x, 9.0f) - 2 * std::pow(x, 4.0f) + 3; }

class IntegratorTest : public ::testing::Test {
 protected:
  void TearDown() override { CIntegrator::SetRombergOrder(CIntegrator::DefaultRombergOrder); }
};

TEST_F(IntegratorTest, RombergByOrder) {
  EXPECT_EQ(CIntegrator::GetRombergOrder(), 5);
  struct Case {
    int order;
    float expected;
  };
  // Order 1 is the trapezoid rule; from order 2 on a square is integrated exactly.
  for (const Case& c : {Case{1, 0.5f}, Case{2, 1.0f / 3}, Case{5, 1.0f / 3}}) {
    CIntegrator::SetRombergOrder(c.order);
    EXPECT_FLOAT_EQ(CIntegrator::RombergIntegral(0, 1, Square, nullptr), c.expected) << c.order;
  }
}

TEST_F(IntegratorTest, OrdersOutsideTheTableAreIgnored) {
  CIntegrator::SetRombergOrder(3);
  CIntegrator::SetRombergOrder(0);
  EXPECT_EQ(CIntegrator::GetRombergOrder(), 3);
  CIntegrator::SetRombergOrder(CIntegrator::MaxRombergOrder + 1);
  EXPECT_EQ(CIntegrator::GetRombergOrder(), 3);
  CIntegrator::SetRombergOrder(CIntegrator::MaxRombergOrder);
  EXPECT_EQ(CIntegrator::GetRombergOrder(), CIntegrator::MaxRombergOrder);
}

TEST_F(IntegratorTest, GaussLegendreIsExactToDegreeNine) {
  // The integral of x^9 - 2x^4 + 3 from -1 to 2: 1023/10 - 66/5 + 9.
  EXPECT_NEAR(CIntegrator::GaussLegendreIntegral(-1, 2, DegreeNine, nullptr), 98.1, 2e-4);
  EXPECT_FLOAT_EQ(CIntegrator::GaussLegendreIntegral(0, 1, Square, nullptr), 1.0f / 3);
}

float InnerIntegrand(float y, void*) { return y * y; }

// The integral of y^2 from 0 to x, itself integrated.
float OuterIntegrand(float x, void*) {
  return CIntegrator::RombergIntegral(0, x, InnerIntegrand, nullptr);
}

TEST_F(IntegratorTest, NestedRombergIntegration) {
  // The integral of x^3 / 3 from 0 to 1.
  EXPECT_NEAR(CIntegrator::RombergIntegral(0, 1, OuterIntegrand, nullptr), 1.0f / 12, 1e-7f);
}

}  // namespace
