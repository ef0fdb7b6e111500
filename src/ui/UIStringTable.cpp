/*
 * Holds pairs of identifier and wide text in one flat array, filled from chunk files, from
 * tab-separated text or by single calls to Add. Entries are only appended, never replaced, and
 * Find scans from the front, so with duplicates the one loaded first wins. The array holds bare
 * pointers to heap strings that belong to the table, and Clear is where they are freed.
 */
#include "ui/UIStringTable.h"

#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "core/UnicodeText.h"
#include "core/WideChunkFile.h"

CUIStringTable gUIStringTable;

void CUIStringTable::Clear() {
  for (sUIString& entry : Entries) {
    delete[] entry.Identifier;
    delete[] entry.Text;
  }
  Entries.Clear();
}

namespace {

// Folds only the letters A to Z, so other bytes, such as those of UTF-8 characters, must match
// exactly. The final comparison holds only if both strings ended together: "abc" and "abcd"
// differ.
bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// A string file holds at most what a text file of this size imports; more is no string file.
const long kMaxImportSize = 64L << 20;

}  // namespace

const char16_t* CUIStringTable::Find(const char* identifier) const {
  if (!identifier) return nullptr;
  // Entries without an identifier are passed over. A match whose text is null also returns null,
  // and later duplicates are not tried.
  for (const sUIString& entry : Entries)
    if (entry.Identifier && SameIgnoringCase(entry.Identifier, identifier)) return entry.Text;
  return nullptr;
}

void CUIStringTable::Add(const char* identifier, const char16_t* text) {
  // The entry has no destructor, so handing it to Entries passes both pointers to the table. With
  // a null identifier the text is still stored, but Find cannot reach it.
  sUIString entry{nullptr, CopyWide(text)};
  if (identifier) {
    const size_t length = std::strlen(identifier);
    entry.Identifier = new char[length + 1];
    std::memcpy(entry.Identifier, identifier, length + 1);
  }
  Entries.Add(entry, true);
}

void CUIStringTable::Load(const char* path) {
  CWideChunkFile file;
  file.Pak = &gGlobalsPak;
  if (!file.Open(CChunkFile::MODE_READ, path)) return;
  file.BeginChunk("UNST");
  int32_t count = 0;
  file.ItemI32("numS", &count);
  for (int32_t i = 0; i < count; i++) {
    // The count comes from the file, so the loop also stops at the first entry that is not there.
    // A count of zero or below reads none.
    if (!file.BeginNextChunk("entr")) break;
    sUIString entry{nullptr, nullptr};
    file.ItemOwnedString("iden", &entry.Identifier);
    file.ItemOwnedWideString("stri", &entry.Text);
    file.EndChunk("entr");
    Entries.Add(entry, true);
  }
  file.EndChunk("UNST");
  file.Close();
}

bool CUIStringTable::Save(const char* path) const {
  CWideChunkFile file;
  if (!file.Open(CChunkFile::MODE_WRITE, path)) {
    CConsole::print(1, "Cannot write the string table \"%s\"", path ? path : "");
    return false;
  }
  file.BeginChunk("UNST");
  int32_t count = Entries.count;
  file.ItemI32("numS", &count);
  for (const sUIString& entry : Entries) {
    // Writing only reads the fields through these.
    char* identifier = entry.Identifier;
    char16_t* text = entry.Text;
    file.BeginChunk("entr");
    // A null identifier is written as an empty string, so every entry in the file has its "iden"
    // item.
    if (identifier) {
      file.ItemOwnedString("iden", &identifier);
    } else {
      char none[1] = "";
      file.ItemString("iden", none);
    }
    file.ItemOwnedWideString("stri", &text);
    file.EndChunk("entr");
  }
  file.EndChunk("UNST");
  return file.Close();
}

bool CUIStringTable::ImportText(const char* path) {
  std::string text;
  if (!path || !gFileSystem.ReadWhole(nullptr, path, kMaxImportSize, text)) {
    CConsole::print(2, "Cannot import the string text \"%s\"", path ? path : "");
    return false;
  }
  // Success means that the file was read: lines skipped or refused do not change the result.
  ImportLines(text.data(), text.size());
  return true;
}

void CUIStringTable::ImportLines(const char* text, size_t size) {
  CTextReader reader(std::string_view(text, size));
  std::string line;
  int number = 0;
  // A line of two longest parts and its tab, each character at most 4 UTF-8 bytes.
  const size_t longest = size_t(2 * kMaxImportedText + 1) * 4;
  // The step sets cut back to false before the next read, so one overlong line does not get the
  // following line refused.
  for (bool cut = false; reader.ReadRestOfLine(line, longest, &cut); cut = false) {
    ++number;
    // Only the first tab divides the line: "a<tab>b<tab>c" gives "a" and "b<tab>c". A tab at the
    // very start gives an empty identifier, and the line is still added.
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::u16string identifier = Utf8ToUtf16(line.data(), tab);
    std::u16string wide = Utf8ToUtf16(line.data() + tab + 1, line.size() - tab - 1);
    // Both tests are needed. A text of 40000 ASCII letters fits into the byte limit of 262140 and
    // is not cut, yet exceeds 32767 units.
    if (cut || identifier.size() > size_t(kMaxImportedText) ||
        wide.size() > size_t(kMaxImportedText)) {
      CConsole::print(2, "String text line %d refused: longer than %d characters", number,
                      int(kMaxImportedText));
      continue;
    }
    // The identifier stays narrow: the line's own bytes, malformed ones made whole.
    const std::string narrow = Utf16ToUtf8(identifier.data(), identifier.size());
    Add(narrow.c_str(), wide.c_str());
  }
}
