// The base of everything that can drive a hierarchy node: animation tracks and procedural bone
// controllers. A node holds one of each, never owning them, and asks them for its pose entry.
#pragma once

#include <cstdint>

struct sAnimPoseEntry;

class CNamedValue {
 public:
  enum : int32_t { kNameSize = 60 };
  // What the kinds mean to a node: a track of KIND_FROZEN is never evaluated by the node's
  // plain evaluation, which keeps the entry it has.
  enum : int32_t { KIND_TRACK = 0, KIND_FROZEN = 1, KIND_PROCEDURAL = 2, KIND_BASE = 3 };

  // The name is cut to 59 characters; null gives an empty name.
  CNamedValue(const char* name, int32_t id);
  virtual ~CNamedValue() = default;
  CNamedValue(const CNamedValue&) = delete;
  CNamedValue& operator=(const CNamedValue&) = delete;

  // The pose entry at a time in seconds.
  virtual void Evaluate(sAnimPoseEntry& out, float time) const = 0;
  virtual float GetEndTime() const = 0;
  // A hook that no kind uses; kept so that every kind has the same operations.
  virtual void Reserved(int32_t) {}

  char name[kNameSize] = {};
  int32_t id = 0;
  int32_t kind = KIND_BASE;
};
