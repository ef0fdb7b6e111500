// The item initializer: a text of sections, each of which picks one entry for a new item.
//
//   #P <value> <name> <value> <weight> <number> <name> <value> <weight> <number> ...
//   #S ...
//
// A "#" always ends the current token and the section's entries; the two characters "\n" stand
// for a line break. The limits (entries, word and result lengths, forced fields) hold for any
// text: what lies beyond them is read and dropped or cut, and the item's name is logged once.
#include <cstring>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "script/LuaSystem.h"
#include "world/objects/ItemObject.h"
#include "world/templates/ItemTemplate.h"
#include "world/manager/ObjectManager.h"

namespace {

bool IsWordChar(int c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c > 0 && std::strchr("!@$%^&*()-_=+[]{};:',./", c) != nullptr;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The token reader over one initializer text.
class CInitializerReader {
 public:
  explicit CInitializerReader(CTextReader& text) : Text(text) {}

  // Passes over what cannot start a token; false at the end or at a "#" (which stays).
  bool SkipToToken() {
    for (;;) {
      const int c = Text.PeekChar();
      if (c < 0 || c == '#') return false;
      if (IsWordChar(c) || c == '"') return true;
      Text.SkipChar();
      if (c == '\\' && Text.PeekChar() == 'n') Text.SkipChar();
    }
  }

  // A word, cut to the word limit; false when it runs into the end or a "#".
  bool ReadWord(std::string& word) {
    word.clear();
    if (!SkipToToken()) return false;
    if (Text.PeekChar() == '"') return ReadQuoted(word);
    for (;;) {
      const int c = Text.PeekChar();
      if (c < 0 || c == '#') return false;
      if (c == '\\' && IsLineBreak()) return true;
      if (!IsWordChar(c)) return true;
      Append(word, char(c));
      Text.SkipChar();
    }
  }

  // A number: optional "-", digits, optional "." and digits. Characters that cannot start one
  // are passed over; a number that ends the text or touches a "#" fails.
  bool ReadNumber(float& value) {
    std::string digits;
    for (;;) {
      const int c = Text.PeekChar();
      if (c < 0 || c == '#') return false;
      if (IsDigit(c)) break;
      Text.SkipChar();
      if (c == '-' && IsDigit(Text.PeekChar())) {
        digits = "-";
        break;
      }
    }
    return ReadDigitsAfter(digits, value);
  }

  // A number, or a word naming an object of the scene.
  bool ReadValue() {
    if (!SkipToToken()) return false;
    const int c = Text.PeekChar();
    if (IsDigit(c)) {
      float number = 0;
      return ReadNumber(number);
    }
    if (c == '-') {
      Text.SkipChar();
      if (IsDigit(Text.PeekChar())) {
        float number = 0;
        std::string digits = "-";
        return ReadDigitsAfter(digits, number);
      }
      std::string rest;
      if (!ReadWord(rest)) return false;
      return NamesObject("-" + rest);
    }
    std::string word;
    return ReadWord(word) && NamesObject(word);
  }

  bool overLimit = false;

 private:
  bool ReadDigitsAfter(std::string& digits, float& value) {
    bool point = false;
    for (;;) {
      const int c = Text.PeekChar();
      if (c < 0 || c == '#') return false;
      if (IsDigit(c) || (c == '.' && !point)) {
        point = point || c == '.';
        if (digits.size() < 64) digits += char(c);
        Text.SkipChar();
        continue;
      }
      break;
    }
    value = float(std::strtod(digits.c_str(), nullptr));
    return true;
  }

  // Inside quotes blanks belong to the word, "" stands for one quote and "\n" for a line break.
  bool ReadQuoted(std::string& word) {
    Text.SkipChar();
    for (;;) {
      const int c = Text.PeekChar();
      if (c < 0 || c == '#') return false;
      Text.SkipChar();
      if (c == '"') {
        if (Text.PeekChar() != '"') return true;
        Text.SkipChar();
      } else if (c == '\\' && Text.PeekChar() == 'n') {
        Text.SkipChar();
        Append(word, '\n');
        continue;
      }
      Append(word, char(c));
    }
  }

  // At a backslash: whether an "n" follows, which the pair then stands for (both are taken).
  bool IsLineBreak() {
    Text.SkipChar();
    if (Text.PeekChar() != 'n') return false;
    Text.SkipChar();
    return true;
  }

  void Append(std::string& word, char c) {
    if (word.size() < CItemTemplate::kInitializerWord)
      word += c;
    else
      overLimit = true;
  }

  static bool NamesObject(const std::string& name) {
    return gObjectManager && gObjectManager->FindObjectByName(name.c_str());
  }

  CTextReader& Text;
};

// Field n of the forced text (fields separated by ";"), cut to the field limit; false when the
// text has fewer fields.
bool ForcedField(const std::string& text, int n, std::string& field, bool& overLimit) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) {
    const size_t end = text.find(';', start);
    if (end == std::string::npos) return false;
    start = end + 1;
  }
  size_t end = text.find(';', start);
  if (end == std::string::npos) end = text.size();
  field = text.substr(start, end - start);
  if (field.size() > CItemTemplate::kForcedField) {
    field.resize(CItemTemplate::kForcedField);
    overLimit = true;
  }
  return true;
}

void AppendResult(std::string& result, const std::string& text, bool& overLimit) {
  const size_t room = CItemTemplate::kInitializerResult - result.size();
  if (text.size() > room) overLimit = true;
  result.append(text, 0, std::min(room, text.size()));
}

}  // namespace

int FindInitializerSection(CTextReader& text) {
  for (;;) {
    const int c = text.PeekChar();
    if (c < 0) return 0;
    text.SkipChar();
    if (c != '#') continue;
    const int kind = text.PeekChar();
    if (kind == 'P' || kind == 'p') {
      text.SkipChar();
      return 1;
    }
    if (kind == 'S' || kind == 's') {
      text.SkipChar();
      return 2;
    }
  }
}

int DrawWeightedEntry(const float* weights, int count, float x) {
  if (count <= 0) return -1;
  float sum = 0;
  for (int i = 0; i < count; ++i) {
    sum += weights[i];
    if (sum >= x) return i;
  }
  return count - 1;
}

bool CItemTemplate::ApplyItemInitializer(CItemObject* item) {
  if (!item || Item_initializer.empty()) return true;
  // A script run by "OnItemInit" may delete the item; its life stamp tells.
  CObjectManager* manager = gObjectManager;
  const uint64_t stamp = manager ? manager->Registry.GetStamp(item) : 0;
  std::string name = item->Name;
  std::string resultP, resultS;
  const std::string forced = item->Forced_initializer;
  bool overLimit = false;
  CTextReader text(Item_initializer);
  CInitializerReader reader(text);

  std::vector<std::string> names;
  std::vector<float> weights;
  std::string word;
  for (int section = 0;; ++section) {
    const int kind = FindInitializerSection(text);
    if (kind == 0) break;
    names.clear();
    weights.clear();
    if (!reader.ReadValue() || !reader.ReadWord(word)) continue;
    for (;;) {
      float weight = 0, second = 0;
      if (!reader.ReadValue() || !reader.ReadNumber(weight) || !reader.ReadNumber(second)) break;
      if (int(names.size()) < kInitializerEntries) {
        names.push_back(word);
        weights.push_back(weight);
      } else {
        overLimit = true;
      }
      if (!reader.ReadWord(word)) break;
    }

    int chosen = -1;
    if (!forced.empty()) {
      std::string field;
      if (ForcedField(forced, section, field, overLimit))
        for (size_t i = 0; i < names.size() && chosen < 0; ++i)
          if (names[i] == field) chosen = int(i);
    } else if (!names.empty()) {
      float sum = 0;
      for (float w : weights) sum += w;
      chosen = DrawWeightedEntry(weights.data(), int(weights.size()),
                                 sum * RandomFloat(RANDOM_TEMPLATE));
    }
    if (chosen < 0) {
      CConsole::print(1, "Error: Item %s has invalid forced initializer", name.c_str());
      continue;
    }
    if (manager && manager->ScriptHost) {
      manager->ScriptHost->CallMethod(item, "OnItemInit");
      if (stamp && !manager->Registry.IsAlive(item, stamp)) return false;
    }
    const std::string& picked = names[size_t(chosen)];
    if (picked == "*") continue;
    if (kind == 1)
      AppendResult(resultP, picked + " ", overLimit);
    else
      AppendResult(resultS, " " + picked, overLimit);
  }
  if (overLimit)
    CConsole::print(2, "Item %s: its initializer goes beyond the initializer's limits; the rest is cut",
                    name.c_str());
  item->InitializerResult = resultP;
  if (!resultP.empty()) CConsole::print(0, "Item %s initialised: %s", name.c_str(), resultP.c_str());
  return true;
}
