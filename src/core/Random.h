// The random streams. Every random choice of the game draws from one of five streams, each kind
// of randomness from its own, so that drawing for a particle never changes the next combat roll;
// the input recording keeps the five seeds so a replay repeats every choice.
//
// Each stream is the classic C library generator (0 to 32767), so seeded streams repeat the
// sequences recorded games and tuned data were made with.
#pragma once

#include <cstdint>

enum {
  RANDOM_STREAM_COUNT = 5,
  RANDOM_MESH_ANIMATION = 0,  // mesh objects' animation choices
  RANDOM_ROLLS = 1,           // RandomRoll, combat rolls, dialog action choices
  RANDOM_OBJECT_PICK = 2,     // the object manager's pick of a random object by kind
  RANDOM_VISUAL = 3,          // effects, particles, idle variation and other incidentals
  RANDOM_TEMPLATE = 4,        // template variation
};

// Read and written as they are by the input recording, in stream order.
extern uint32_t gRandomSeeds[RANDOM_STREAM_COUNT];

int RandomNext(int stream);  // 0 to 32767
// The same generator on a state of the caller's own, for a thread that must not share the streams.
int RandomNextFrom(uint32_t& state);  // 0 to 32767
float RandomFloat(int stream);  // 0 to 1
int RandomInt(int stream, int n);  // 0 to n - 1 for 0 < n < 2^30
float RandomRoll(float x, int n);  // x times a roll of 1 to n from stream 1; 0 when n <= 0
void RandomSetSeed(int stream, int seed);
