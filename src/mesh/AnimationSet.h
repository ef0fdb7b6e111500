// An animation set: the tracks of one animation for a model's nodes. So far its length; the
// tracks, their evaluation and the binary cache come with the animation sets.
#pragma once

class CAnimationSet {
 public:
  float GetLength() const { return length; }

  float length = 0;  // seconds
};
