// How far a path reaches: the bands of the distance between two points. A band says how many
// straight segments the smoothing of a side-passing path keeps, and how long a character that
// chases a moving target keeps its old path before it asks for a new one.
#pragma once

#include <cfloat>

struct sPathDistanceBand {
  float delay;     // seconds
  float bound;     // units: the distances of the band lie below it
  int segments;
};

// The four bands, nearest first; the last one reaches every distance.
extern const sPathDistanceBand gPathDistanceBands[4];

// The first band whose bound exceeds the distance.
const sPathDistanceBand& GetPathDistanceBand(float distance);
