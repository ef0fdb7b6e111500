// A small class bound through a package of the tests' own, generated like the engine's: flags,
// a fixed array, overloads, a value returned by value and a reference argument.
#pragma once

#include <cstring>

class CBaseObject;

struct sBindingProbe {
  sBindingProbe() { Live++; }
  sBindingProbe(const sBindingProbe& other) : Flag(other.Flag) {
    std::memcpy(Slots, other.Slots, sizeof Slots);
    Live++;
  }
  ~sBindingProbe() { Live--; }

  bool IsSet() const { return Flag; }
  const char* Pick(const char*) const { return "string"; }
  const char* Pick(double) const { return "number"; }
  sBindingProbe Copy() const { return *this; }
  void Take(const sBindingProbe& other) { Flag = other.Flag; }

  bool Flag = false;
  int Slots[3] = {0, 0, 0};
  static int Live;  // probes in existence
};

// A member of the game object class for the tests: the object's name.
const char* ScriptProbeObjectName(const CBaseObject* object);

struct lua_State;
int tolua_TestPackage_open(lua_State* L);
