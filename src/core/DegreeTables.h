// Sine and cosine of every whole degree. Start-up fills them once; the drawing of rings and
// cylinders reads them in place of the library functions.
#pragma once

extern float gSinTable[360];
extern float gCosTable[360];

// Fills both tables (angle i degrees at index i).
void FillDegreeTables();
