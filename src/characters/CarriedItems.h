// The carried-items description of a character template: lines separated by the two characters
// "\n" written in the text, tokens by blanks, tabs and line feeds. A line whose first token is
// "#P", "#D" or "#S" opens the section p (handed over), d (dropped at death) or s (spawned at the
// start); every other line of a section is an entry:
//
//   <template file name> <chance in percent> [<count> [<extra count>]]
//
// Lines before the first section marker are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of a description, as its tokens.
using CarriedItemsLine = std::vector<std::string>;

// The description's lines, each with at least one token.
std::vector<CarriedItemsLine> SplitCarriedItemsLines(std::string_view text);

// The section letter ('p', 'd', 's') a line opens, or 0 for an entry line.
char CarriedItemsSectionOf(const CarriedItemsLine& line);

// One entry line read: the chance is required, the counts are not. Numbers saturate at the int
// range; a negative count or extra count makes the entry bad.
struct sCarriedItemEntry {
  std::string name;
  int32_t chance = 0;
  int32_t count = 1;  // 1 when missing or 0
  int32_t extra = 0;
  bool valid = false;
};
sCarriedItemEntry ReadCarriedItemEntry(const CarriedItemsLine& line);

// The number of items an entry makes for a draw of 0 to 32767: n = count + extra; for n above 1
// from n / 2 to twice n / 2, else 1.
int64_t CarriedItemsNumber(const sCarriedItemEntry& entry, int draw);
