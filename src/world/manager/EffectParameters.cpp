/*
 * Turns keyword text into an effect element's fields. Next steps to a token, and each ParseEffect
 * helper compares that token with its keyword. On a match it reads the values that follow; on a
 * mismatch it leaves the reader where it was, so the next helper can try the same token. The
 * reader's position is thus shared state, and values are taken strictly in text order.
 * ParseBaseParameter chains the helpers over the common fields and stops at the first keyword that
 * matches.
 */
#include "world/manager/EffectParameters.h"

#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "core/NumberText.h"
#include "mesh/animation/EventNames.h"
#include "platform/Ascii.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"
#include "world/math/MathTypes.h"

namespace {

// Next and ReadValue split at the same characters, so "posvec=1,2,3" gives the keyword posvec and
// then the values 1, 2 and 3.
constexpr std::string_view kDelimiters = " \t,=\n";
// Only the quote ends a quoted value, so blanks, commas and "=" inside it are kept.
constexpr std::string_view kQuote = "\"";

// A value as decimal text gives: its leading number, 0 when it does not start with one.
double NumberOf(const char* value) {
  double number = 0;
  if (!ReadDouble(value, value + std::strlen(value), number)) return 0;
  return number;
}

// The next value as a number; 0 when the text has ended.
double ReadNumber(CEffectParameterText& text) {
  char value[CEffectParameterText::kTokenSize];
  return text.ReadValue(value, sizeof value) ? NumberOf(value) : 0;
}

float ReadFloat(CEffectParameterText& text) { return float(ReadNumber(text)); }

// The keywords that choose an anchor, with the anchor kind each chooses.
struct sAnchorKeyword {
  const char* keyword;
  int32_t kind;
};
// Used in both directions: ParseBaseParameter goes from keyword to kind, GetEffectAnchorName from
// kind to keyword. Each kind stands here once, so the name found for it is unambiguous.
const sAnchorKeyword kAnchorKeywords[] = {
    {"useLHandMount", 0},  {"useRHandMount", 1},  {"useLeftFoot", 2},    {"useRightFoot", 3},
    {"useWeapMountB", 4},  {"useBarrel", 5},      {"useCzubekMount", 6}, {"useHeadMount", 7},
    {"useFxMount1", 8},    {"useFxMount2", 9},    {"useMountEyeL", 10},  {"useMountEyeR", 11},
    {"useEyeL", 12},       {"useEyeR", 13},       {"useMouth", 19},      {"useBBCenter", 22},
    {"useTBBCenter", 23},  {"useBBYMin", 24},     {"useTBBYMin", 25},    {"useObjPos", 26},
    {"useTObjPos", 27},    {"useTargetP", 29},    {"useHit", 30},        {"useHitM", 31},
    {"useHitN", 32},       {"useHitT", 33},       {"useHitU", 34},
};

}  // namespace

CEffectParameterText::CEffectParameterText(std::string_view text) : Reader(text) {}

const char* GetEffectAnchorName(int kind) {
  for (const sAnchorKeyword& anchor : kAnchorKeywords)
    if (anchor.kind == kind) return anchor.keyword;
  return kind == CEffectElement::ANCHOR_STAY_STILL ? "stayStill" : "default";
}

// ReadQuoted relies on this step: in endEvent="hit" the "=" goes with the keyword, so the next
// character is the opening quote.
void CEffectParameterText::TakeDelimiter() { Reader.SkipChar(); }

bool CEffectParameterText::Next() {
  const bool found = Reader.ReadWord(CurrentToken, sizeof CurrentToken, kDelimiters);
  TakeDelimiter();
  return found;
}

bool CEffectParameterText::Is(const char* keyword) const {
  return EqualsNoCase(CurrentToken, keyword);
}

bool CEffectParameterText::ReadValue(char* value, size_t size) {
  // The token is read into a local buffer first, so the caller's value stays untouched when the
  // text has ended.
  char token[kTokenSize];
  const bool found = Reader.ReadWord(token, sizeof token, kDelimiters);
  TakeDelimiter();
  if (found && size > 0) {
    // strncpy writes no terminator when the token fills the space, hence the explicit one after
    // it.
    std::strncpy(value, token, size - 1);
    value[size - 1] = '\0';
  }
  return found;
}

bool CEffectParameterText::ReadQuoted(char* value, size_t size) {
  if (Reader.AtEnd()) return false;
  // Cut at quotes: the opening quote is skipped, and a pair that holds nothing reads as empty
  // rather than as whatever text follows it.
  if (Reader.PeekChar() == '"') {
    Reader.SkipChar();
    if (Reader.PeekChar() == '"') {
      Reader.SkipChar();
      if (size > 0) value[0] = '\0';
      return true;
    }
  }
  if (!Reader.ReadWord(value, size, kQuote)) return false;
  TakeDelimiter();
  return true;
}

bool ParseEffectFloat(CEffectParameterText& text, const char* keyword, float& out) {
  if (!text.Is(keyword)) return false;
  out = ReadFloat(text);
  return true;
}

// The fraction is cut towards zero, so 3.9 gives 3 and -3.9 gives -3, while 3000000000 is held at
// 2147483647. The bounds are tested before the cast because converting a double outside the range
// of int is undefined.
bool ParseEffectInt(CEffectParameterText& text, const char* keyword, int& out) {
  if (!text.Is(keyword)) return false;
  // A value beyond the integers (or not a number) has no truncation: it is held at the bound.
  const double number = ReadNumber(text);
  if (std::isnan(number))
    out = 0;
  else if (number >= 2147483647.0)
    out = 2147483647;
  else if (number <= -2147483648.0)
    out = int(-2147483647 - 1);
  else
    out = int(number);
  return true;
}

// Words are tried before numbers. "1.0" gives true; "2" gives false, and so does "yes", which
// NumberOf reads as 0.
bool ParseEffectBool(CEffectParameterText& text, const char* keyword, bool& out) {
  if (!text.Is(keyword)) return false;
  char value[CEffectParameterText::kTokenSize];
  if (!text.ReadValue(value, sizeof value))
    out = false;
  else if (EqualsNoCase(value, "true"))
    out = true;
  else if (EqualsNoCase(value, "false"))
    out = false;
  else
    out = NumberOf(value) == 1.0;
  return true;
}

bool ParseEffectVector(CEffectParameterText& text, const char* keyword, float& x, float& y,
                       float& z) {
  if (!text.Is(keyword)) return false;
  // Separate statements fix the order of the reads; as arguments of one call they could be
  // evaluated in any order and swap the components.
  x = ReadFloat(text);
  y = ReadFloat(text);
  z = ReadFloat(text);
  return true;
}

bool ParseEffectFloat4(CEffectParameterText& text, const char* keyword, float& x, float& y,
                       float& z, float& w) {
  if (!ParseEffectVector(text, keyword, x, y, z)) return false;
  w = ReadFloat(text);
  return true;
}

bool ParseEffectColor(CEffectParameterText& text, const char* keyword, Vector& out,
                      bool divideBy256, bool fourComponents) {
  if (!ParseEffectVector(text, keyword, out.x, out.y, out.z)) return false;
  out.w = fourComponents ? ReadFloat(text) : 1.0f;
  // 0.00390625 is 1/256, so a component of 128 becomes 0.5.
  if (divideBy256) out = out * 0.00390625f;
  return true;
}

bool ParseEffectVector3(CEffectParameterText& text, const char* keyword, CVector3& out) {
  return ParseEffectVector(text, keyword, out.x, out.y, out.z);
}

bool ParseEffectPoint(CEffectParameterText& text, const char* keyword, Vector& out) {
  if (!ParseEffectVector(text, keyword, out.x, out.y, out.z)) return false;
  out.w = 1.0f;
  return true;
}

bool ParseEffectString(CEffectParameterText& text, const char* keyword, char* out, size_t size) {
  if (!text.Is(keyword)) return false;
  // The result is ignored on purpose: the keyword was recognised even if no text follows, so the
  // token counts as handled.
  text.ReadQuoted(out, size);
  return true;
}

bool CEffectElement::ParseBaseParameter(CEffectParameterText& text) {
  bool flag = false;
  if (ParseEffectVector3(text, "posvec", posvec)) return true;
  if (ParseEffectBool(text, "rotateTowardsCamera", flag)) {
    rotateTowardsCamera = flag;
    return true;
  }
  // Zeroed so that a missing value leaves an empty name, which the test below takes as no event.
  char name[CEffectParameterText::kTokenSize] = {};
  if (ParseEffectString(text, "endEvent", name, sizeof name)) {
    if (name[0]) {
      for (char* c = name; *c; ++c) *c = AsciiUpper(*c);
      endEvent = GetEventCode(name);
      CConsole::print(0, "EndEvent code: %s", name);
    }
    return true;
  }
  if (ParseEffectBool(text, "abortWithAttack", flag)) {
    abortWithAttack = flag;
    return true;
  }
  // A later true keyword replaces an earlier one. A false value is consumed but leaves the anchor
  // as it was.
  for (const sAnchorKeyword& anchor : kAnchorKeywords) {
    if (ParseEffectBool(text, anchor.keyword, flag)) {
      if (flag) anchorKind = anchor.kind;
      return true;
    }
  }
  if (ParseEffectBool(text, "reflect", flag)) {
    if (flag) reflect = 1;
    return true;
  }
  if (ParseEffectBool(text, "stayStill", flag)) {
    if (flag) {
      if (!owner)
        CConsole::print(3, "%s", "Problem in 'StayStill'. No parent.");
      else if (!owner->GetSource())
        CConsole::print(3, "%s", "Problem in 'StayStill'. No sourceC.");
      // The matrix is taken while anchorKind still holds the anchor chosen so far, and only then
      // does the kind change. An anchor keyword must therefore come before stayStill in the text
      // to decide where the effect stays; one after it replaces the stay-still kind.
      GetAnchorMatrix(stillMatrix);
      anchorKind = ANCHOR_STAY_STILL;
    }
    return true;
  }
  return ParseEffectFloat(text, "delay", delay);
}
