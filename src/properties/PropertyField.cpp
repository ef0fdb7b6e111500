/*
 * Turns the members of a record into text and back, with a Parse and Format pair for each kind of
 * value. Parse gets a view that need not be terminated, so the number readers take its start and
 * end; they return the position after the number, or null when there is none. Format appends, so a
 * caller that wants one value alone empties the string first. CopyItemProperties feeds the output
 * of one field's Format to another's Parse, so a change to one side of a pair must be matched in
 * the other.
 */
#include "properties/PropertyField.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "core/Dynarray.h"
#include "core/NumberText.h"
#include "platform/Ascii.h"
#include "properties/CategoryTable.h"
#include "properties/GridLists.h"

namespace {

std::string_view DropLeadingSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

bool IsBlank(const char* p, const char* end) {
  return std::all_of(p, end, IsAsciiSpace);
}

// A grid value read as a float and kept as an integer, truncated toward zero; values beyond the
// integer range stop at its ends, and a NaN counts as 0.
int TruncateToInt(float value) {
  // A NaN fails both comparisons below and would reach the cast, whose result is undefined for it.
  if (std::isnan(value)) return 0;
  if (value <= float(INT_MIN)) return INT_MIN;
  // float(INT_MAX) rounds up to 2147483648, which no int can hold, so equality has to stop here as
  // well.
  if (value >= float(INT_MAX)) return INT_MAX;
  return int(value);
}

}  // namespace

CPropertyField::CPropertyField(const char* name, Locator locate) : Name(name), Locate(locate) {}

void CVector4Field::Parse(CItem* record, std::string_view text) const {
  float values[4] = {0, 0, 0, 0};
  const char* p = text.data();
  const char* end = p + text.size();
  for (float& value : values) {
    p = ReadFloat(p, end, value);
    // Nothing is searched for after a failed read: "1 2 x 4" gives 1, 2, 0, 0.
    if (!p) break;
  }
  // The member is any record of four floats (a vector, a colour, float[4]).
  std::memcpy(GetAddress(record), values, sizeof values);
}

void CVector4Field::Format(const CItem* record, std::string& text) const {
  float values[4];
  std::memcpy(values, GetAddress(record), sizeof values);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += ' ';
    // Nine significant digits already identify a float, so 16 bring the same value back.
    AppendGeneral(text, values[i], 16);
  }
}

void CIntField::Parse(CItem* record, std::string_view text) const {
  // The position ReadInt returns is not needed: the starting 0 is the fallback when no number is
  // found.
  int32_t value = 0;
  ReadInt(text.data(), text.data() + text.size(), value);
  Member<int32_t>(record) = value;
}

void CIntField::Format(const CItem* record, std::string& text) const {
  AppendInt(text, Member<int32_t>(record));
}

void CFloatField::Parse(CItem* record, std::string_view text) const {
  double value = 0;
  ReadDouble(text.data(), text.data() + text.size(), value);
  Member<float>(record) = float(value);
}

void CFloatField::Format(const CItem* record, std::string& text) const {
  // Six decimals bound what survives a write or a copy: 0.0000001 becomes "0.000000" and reads
  // back as 0.
  AppendFixed(text, Member<float>(record), 6);
}

void CCharsField::Parse(CItem* record, std::string_view text) const {
  text = DropLeadingSpaces(text);
  const size_t kept = std::min(text.size(), size_t(Length));
  char* chars = static_cast<char*>(GetAddress(record));
  // An empty view can carry a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (kept > 0) std::memcpy(chars, text.data(), kept);
  // kept is at most Length, so at least one byte is cleared and the text stays terminated. With
  // Length 260 and "abc", 3 bytes are copied and 258 cleared.
  std::memset(chars + kept, 0, size_t(Length) + 1 - kept);
}

void CCharsField::Format(const CItem* record, std::string& text) const {
  const char* chars = static_cast<const char*>(GetAddress(record));
  const void* zero = std::memchr(chars, '\0', size_t(Length));
  text.append(chars, zero ? size_t(static_cast<const char*>(zero) - chars) : size_t(Length));
}

int CEnumField::GetValueCount() const {
  int count = 0;
  // A field without a name table counts no values, so when range-checked it refuses every number.
  if (ValueNames)
    while (ValueNames[count]) ++count;
  return count;
}

const char* CEnumField::GetValueName(int32_t value) const {
  return value >= 0 && value < GetValueCount() ? ValueNames[value] : nullptr;
}

void CEnumField::Parse(CItem* record, std::string_view text) const {
  int32_t value = 0;
  ReadInt(text.data(), text.data() + text.size(), value);
  int32_t& member = Member<int32_t>(record);
  const int count = GetValueCount();
  // With three names, 0 to 2 pass and 3 is refused. Text without a number has become 0 by now, so
  // it selects the first value instead of keeping the old one.
  if (RangeChecked && (value < 0 || value >= count)) {
    CConsole::print(1, "Field %s: %d names none of its %d values; it keeps %d", Name.c_str(),
                    value, count, member);
    return;
  }
  member = value;
}

void CUIntField::Parse(CItem* record, std::string_view text) const {
  uint32_t value = 0;
  ReadUInt(text.data(), text.data() + text.size(), value);
  uint32_t& member = Member<uint32_t>(record);
  if (RangeChecked) {
    // The count is asked for at each read, so the category table must have its names before
    // range-checked fields are parsed.
    const int count = gCategoryTable.GetNameCount(CategoryRow);
    if (value >= uint32_t(count)) {
      CConsole::print(1, "Field %s: %u is past the %d names of category row %d; it keeps %u",
                      Name.c_str(), value, count, CategoryRow, member);
      return;
    }
  }
  member = value;
}

void CUIntField::Format(const CItem* record, std::string& text) const {
  AppendUInt(text, Member<uint32_t>(record));
}

void CFloatArrayField::Parse(CItem* record, std::string_view text) const {
  Dynarray<float>& array = Member<Dynarray<float>>(record);
  const char* p = text.data();
  const char* end = p + text.size();
  // Pairs fill the elements in order until the text or the array runs out; a text that holds no
  // further pair (trailing blanks, a broken pair) leaves the remaining elements as they are.
  for (int i = 0; i < array.count && p < end; ++i) {
    int32_t index = 0;
    float value = 0;
    const char* after = ReadInt(p, end, index);
    if (after) after = ReadFloat(after, end, value);
    if (!after) break;
    // The slot is the loop's i, not the index read: "5 1.5 2 2.5" sets elements 0 and 1.
    array.data[i] = value;
    p = after;
  }
}

void CFloatArrayField::Format(const CItem* record, std::string& text) const {
  const Dynarray<float>& array = Member<Dynarray<float>>(record);
  for (int i = 0; i < array.count; ++i) {
    text += ' ';
    AppendInt(text, i);
    text += ' ';
    AppendGeneral(text, array.data[i], 16);
  }
}

void CStringField::Parse(CItem* record, std::string_view text) const {
  Member<std::string>(record).assign(DropLeadingSpaces(text));
}

void CStringField::Format(const CItem* record, std::string& text) const {
  text += Member<std::string>(record);
}

void CGridListsField::Parse(CItem* record, std::string_view text) const {
  CGridLists& grid = Member<CGridLists>(record);
  const char* p = text.data();
  const char* end = p + text.size();
  int32_t marker = 0;
  p = ReadInt(p, end, marker);
  if (!p || marker != kGridListsMarker) return;
  // Four characters or fewer cannot hold a cell's row, column and count.
  while (end - p > 4) {
    int32_t row = 0, column = 0, count = 0;
    const char* after = ReadInt(p, end, row);
    if (after) after = ReadInt(after, end, column);
    if (after) after = ReadInt(after, end, count);
    if (!after) {
      if (!IsBlank(p, end))
        CConsole::print(1, "Grid list %s: no cell at \"%.40s\"; the rest is not read", Name.c_str(),
                        std::string(p, end).c_str());
      return;
    }
    p = after;
    // Every value takes at least one character: a larger count cannot be true, and a negative
    // one leaves no way to tell where the next cell begins.
    if (count < 0 || count > end - p) {
      CConsole::print(1, "Grid list %s: cell (%d, %d) has a bad count %d; the rest is not read",
                      Name.c_str(), row, column, count);
      return;
    }
    Dynarray<int>* list = nullptr;
    // MakeCell accepts only cells inside the grid, so the range is tested first. For a cell
    // outside, list stays null and the loop below still reads its values, which brings p to the
    // next cell.
    if (row >= 0 && row < grid.GetRows() && column >= 0 && column < grid.GetColumns()) {
      list = &grid.MakeCell(row, column);
      list->Clear();
      if (count > 0) list->Grow(count, false, true);
    }
    for (int i = 0; i < count; ++i) {
      float value = 0;
      const char* next = ReadFloat(p, end, value);
      if (!next) {
        CConsole::print(1, "Grid list %s: cell (%d, %d) holds %d of its %d values", Name.c_str(),
                        row, column, i, count);
        // The count is lowered to the values really read: a cell that announces 5 and yields 3
        // keeps those 3.
        if (list) list->count = i;
        return;
      }
      p = next;
      // Values pass through a float, so whole numbers are certain to be exact only up to 16777216.
      if (list) list->data[i] = TruncateToInt(value);
    }
  }
}

// A grid whose only list is 7, 8 in row 0, column 1 gives "-2561  0 1 2 7 8", with two spaces
// after the marker.
void CGridListsField::Format(const CItem* record, std::string& text) const {
  const CGridLists& grid = Member<CGridLists>(record);
  AppendInt(text, kGridListsMarker);
  text += ' ';
  for (int row = 0; row < grid.GetRows(); ++row) {
    for (int column = 0; column < grid.GetColumns(); ++column) {
      const Dynarray<int>* list = grid.GetCell(row, column);
      // Only a cell without a list is skipped; an empty list is written with count 0 and is made
      // again on reading.
      if (!list) continue;
      for (int number : {row, column, list->count}) {
        text += ' ';
        AppendInt(text, number);
      }
      for (int value : *list) {
        text += ' ';
        AppendGeneral(text, value, 16);
      }
    }
  }
}
