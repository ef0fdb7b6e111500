// The typed cell through which events, timed script calls, effect definitions and animation sound
// keys carry one argument: a number or an object, with a second object that goes with it (the
// target of an event). The cell records what kind of object it holds, so a receiver can check
// that an argument is of the kind it expects.
#pragma once

#include <cstdint>

class CBaseObject;

struct sEValue {
  enum : int32_t {
    KIND_OBJECT = 0,
    KIND_FLAG = 1,
    KIND_CHARACTER = 2,
    KIND_ITEM = 3,
    KIND_LIGHT = 4,
    KIND_CAMERA = 5,
    KIND_PATH = 6,
    KIND_NUMBER = 7,
    KIND_UNSET = 8,
    KIND_DEF_VALUE = 9,
    KIND_CONSTANT = 10,
    KIND_WEAPON = 11,
    KIND_WEAPON_MODULE = 12,
    KIND_TESTBOX = 13,
    KIND_COUNT = 14,
  };

  sEValue() = default;
  sEValue(const sEValue& other) = default;
  // Copies the kind; numbers copy only their value, an unset cell nothing else, objects the
  // object and the target.
  sEValue& operator=(const sEValue& other);

  void SetUnset() { kind = KIND_UNSET; }
  void SetNumber(float value);
  // The kind follows the object's kind bits. No object is an error: the cell becomes unset and
  // keeps its words.
  void SetObject(CBaseObject* value, CBaseObject* targetObject);
  static sEValue FromNumber(float value);
  static sEValue FromObject(CBaseObject* value, CBaseObject* targetObject);

  // Whether the cell holds an object reference (any object kind).
  bool HoldsObject() const { return AreKindsCompatible(kind, KIND_OBJECT); }
  // The referenced object, or null when the cell holds none.
  CBaseObject* GetObject() const { return HoldsObject() ? object : nullptr; }

  // Numbers match numbers and constants, any object kind any object kind; unset and default
  // values match nothing.
  static bool AreKindsCompatible(int32_t a, int32_t b);
  static int32_t KindOfObject(const CBaseObject* value);
  // "object", "flag" ... "testbox"; "" outside the kinds.
  static const char* GetKindName(int32_t kind);

  // The value word: an object for the object kinds, a number for kinds 7 and 10. Kept apart
  // rather than overlaid, so a stale word is never read as the other type.
  CBaseObject* object = nullptr;
  float number = 0;
  CBaseObject* target = nullptr;
  int32_t kind = KIND_UNSET;
};
