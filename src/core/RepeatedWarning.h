// A warning that a frame step would give again every frame for the same owner and cause (an
// object that plays no animation in a slot, say) is printed once; the record counts its returns,
// and when the cause ends (Stop) or the owner and its record go away one more line says how many
// times it came back: "<the warning> (repeated N times)".
//
// Each owner keeps one record; a cause is a small number the owner picks for each kind of
// warning it gives this way. Nothing is allocated while a cause keeps repeating or while no
// cause is on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRepeatedWarning {
 public:
  CRepeatedWarning() = default;
  // A copy starts with no cause on: the lines belong to the owner that gave them.
  CRepeatedWarning(const CRepeatedWarning&) {}
  CRepeatedWarning& operator=(const CRepeatedWarning&) { return *this; }
  ~CRepeatedWarning() { StopAll(); }

  // The console line of the kind, the first time the cause comes since it last stopped; a count
  // after that.
  void Warn(int cause, int kind, const char* format, ...) __attribute__((format(printf, 4, 5)));
  // The cause is over: its count line when it came back at least once.
  void Stop(int cause);
  void StopAll();

  bool IsOn(int cause) const;
  // How many times the cause came back since its line; 0 when it is not on.
  int64_t GetRepeats(int cause) const;

 private:
  struct sCause {
    int cause;
    int kind;
    int64_t repeats;
    std::string text;  // the line as first printed, for the count line
  };
  std::vector<sCause> Causes;  // the causes on; an owner has few
};
