/*
 * Turns each index into radians in single precision; 360 lies past the end, so callers must wrap
 * angles.
 */
#include "core/DegreeTables.h"

#include <cmath>

float gSinTable[360];
float gCosTable[360];

void FillDegreeTables() {
  const float degree = float(3.14159265358979323846 / 180.0);
  for (int i = 0; i < 360; i++) {
    const float angle = float(i) * degree;
    gSinTable[i] = std::sin(angle);
    gCosTable[i] = std::cos(angle);
  }
}
