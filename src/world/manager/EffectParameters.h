// An effect element's parameter text: keywords with their values, tokens split at blanks, tabs,
// commas, "=" and line feeds, keywords compared without regard to case. An element walks the
// tokens in order and offers each to the common parameters, then to its own keywords; a helper
// below reads a keyword's values when the current token is that keyword, and the walk skips any
// token nobody knows.
//
//   CEffectParameterText text(parameters);
//   while (text.Next()) {
//     if (ParseBaseParameter(text)) continue;
//     ParseEffectFloat(text, "life", life);
//   }
#pragma once

#include <cstddef>
#include <string_view>

#include "core/TextReader.h"

class CVector3;
class Vector;

class CEffectParameterText {
 public:
  // The longest token kept; a longer one is cut (and matches no keyword).
  static constexpr size_t kTokenSize = 256;

  explicit CEffectParameterText(std::string_view text);  // the text must outlive the reader

  // Moves to the next token; false when none is left.
  bool Next();
  // The current token ("" before the first and after the last).
  const char* Token() const { return CurrentToken; }
  // Whether the current token is the keyword, without regard to case.
  bool Is(const char* keyword) const;

  // The next token as a value, or false (the output untouched) when the text has ended.
  bool ReadValue(char* value, size_t size);
  // A quoted value: the text between the double quote after the keyword and the next one, or to
  // the end of the text when it is not closed; "" when the quotes hold nothing. Cut to `size`.
  bool ReadQuoted(char* value, size_t size);

 private:
  // strtok's way: the delimiter that ended a token is taken with it.
  void TakeDelimiter();

  CTextReader Reader;
  char CurrentToken[kTokenSize] = {};
};

// The value helpers: when the current token is the keyword, each reads its values (a missing
// one reads as the default named) and answers true; otherwise it reads nothing and answers false.
bool ParseEffectFloat(CEffectParameterText& text, const char* keyword, float& out);  // 0
bool ParseEffectInt(CEffectParameterText& text, const char* keyword, int& out);  // 0, truncated
// "true", "false", else true exactly when the value is 1; false when missing.
bool ParseEffectBool(CEffectParameterText& text, const char* keyword, bool& out);
bool ParseEffectVector(CEffectParameterText& text, const char* keyword, float& x, float& y,
                       float& z);
bool ParseEffectFloat4(CEffectParameterText& text, const char* keyword, float& x, float& y,
                       float& z, float& w);
// Red, green, blue and, with fourComponents, alpha (else alpha 1.0); with divideBy256 all four
// are then scaled by 1/256, alpha included.
bool ParseEffectColor(CEffectParameterText& text, const char* keyword, Vector& out,
                      bool divideBy256, bool fourComponents);
bool ParseEffectVector3(CEffectParameterText& text, const char* keyword, CVector3& out);
bool ParseEffectPoint(CEffectParameterText& text, const char* keyword, Vector& out);  // w 1.0
// The quoted text after the keyword (ReadQuoted); left unchanged when the text has ended.
bool ParseEffectString(CEffectParameterText& text, const char* keyword, char* out, size_t size);

// The keyword that chooses an anchor kind ("useBBCenter", "stayStill" ...), for traces;
// "default" for the kinds that no keyword chooses.
const char* GetEffectAnchorName(int kind);
