/*
 * Holds the built-in names of the category rows and appends the names that the list file adds to
 * them. Load is the way in: it settles the path, creates the file if need be, resets the rows to
 * their defaults and hands the file's text to Read, which adds names at the end of the rows. A
 * name's position in its row is its number, so the order of the arrays below and of the lines in
 * the file matters. FindName and GetName translate between name and number.
 */
#include "properties/CategoryTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/FileUtilities.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "platform/Platform.h"
#include "properties/GlobalsFile.h"

// RowCount is 0 until the rows are filled, so before Load FindName answers 0 and GetName false for
// any row.
CCategoryTable gCategoryTable;

namespace {

const char kFileName[] = "Categories.set";
// What a missing file is created with: its one name line gives the attitudes row "- Neutral".
const char kNewFileText[] = "; E - attitudes\nE - Neutral";
// Counted without the terminator; Read reports a longer line on the console and uses what is left
// of it.
constexpr size_t kMaxLineLength = 2047;

struct sRowDefinition {
  const char* title;
  char letter;
};

// Paired with the rows by position: rows 11 to 13 have none.
const sRowDefinition kRowDefinitions[] = {
    {"Weapon types", 'W'},
    {"Weapon classes", 'V'},
    {"Attitudes", 'E'},
    {"Damage effect types", 'D'},
    {"Standard animations", 'A'},
    {"Combat visualization", 'C'},
    {"Select: Conditional operators", '2'},
    {"Select: Possible directions", '3'},
    {"Difficulty levels", 'L'},
    {"Loading screens", 'e'},
    {"Loading screens (alt)", 'f'},
};
// Eleven, so rows 11 to 13 (forms, progress states and the empty row) get a null title and letter
// 0.
constexpr int kDefinedRows = int(sizeof kRowDefinitions / sizeof kRowDefinitions[0]);

// The position is the number: Unarmed is 0 and Sp3 is 15, so the first W line of the file becomes
// weapon type 16. Inserting a name in the middle would shift the numbers after it.
const char* const kWeaponTypes[] = {"Unarmed",   "Knife",  "LSword",  "HSword", "Axe",  "Bow",
                                    "XBow",      "Pistol", "Shotgun", "Sniper", "MGun", "RL",
                                    "Throwable", "Sp1",    "Sp2",     "Sp3",    nullptr};
const char* const kWeaponClasses[] = {"Close combat", "Ranged", nullptr};
// No built-in attitudes: the first E line of the file takes number 0.
const char* const kAttitudes[] = {nullptr};
const char* const kDamageEffectTypes[] = {
    "Standard",  "Drowning", "Poison",          "Fire",     "Freeze",       "Forbid-Attack",
    "Blindness", "Deafness", "Special/Psionic", "Hypnosis", "EarthBurning", nullptr};
// clang-format off
const char* const kStandardAnimations[] = {
    "Idle", "Walk-F", "Sneak-F", "Sneak-B", "Sneak-L", "Sneak-R", "Sneak-FL", "Sneak-FR",
    "Sneak-BL", "Sneak-BR", "Run-F", "Run-B", "Run-L", "Run-R", "Run-FL", "Run-FR", "Run-BL",
    "Run-BR", "Run-Attack-F", "Run-Attack-B", "Run-Attack-L", "Run-Attack-R", "Run-Attack-FL",
    "Run-Attack-FR", "Run-Attack-BL", "Run-Attack-BR", "Turn-L", "Turn-R", "Squat-Up",
    "Squat-Down", "Squat-Idle", "Squat-F", "Squat-B", "Squat-L", "Squat-R", "Squat-FL",
    "Squat-FR", "Squat-BL", "Squat-BR", "Squat-Turn-L", "Squat-Turn-R", "Fall", "Fall-End",
    "Fall-Short-End", "Jump-Up-1", "Jump-Up-5", "Jump-Up-Start", "Jump-Up-Middle", "Jump-Up-End",
    "Jump-Run-F-Start", "Jump-Run-F-Middle", "Jump-Run-F-End", "Jump-Run-B-Start",
    "Jump-Run-B-Middle", "Jump-Run-B-End", "Jump-Run-L-Start", "Jump-Run-L-Middle",
    "Jump-Run-L-End", "Jump-Run-R-Start", "Jump-Run-R-Middle", "Jump-Run-R-End", "Jump-Run-F-5",
    "Jump-Run-B-5", "Jump-Run-L-5", "Jump-Run-R-5", "Slide", "Ladder-Up-Catch", "Ladder-Up-Climb",
    "Ladder-Up-LetGo", "Ladder-Down-Catch", "Ladder-Down-Climb", "Ladder-Down-LetGo", "Draw",
    "Hide", "Block", "Attack", "Attack-Special-1", "Idle-Targetting", "Squat-Idle-Targetting",
    "Reload", "Hit", "Hit-Dead", "Death", "Drowning", "Pickup-Ground", "Pickup-Table", "Stick",
    "Change-Start", "Change-End", "Press-Button", "Fly-F", "Idle-Activity", "Attack-w/o-ammo",
    "Attack-Sneak-F", "Attack-Sneak-B", "Attack-Sneak-L", "Attack-Sneak-R", "Attack-Sneak-FL",
    "Attack-Sneak-FR", "Attack-Sneak-BL", "Attack-Sneak-BR", "Attack-Run-F", "Attack-Run-B",
    "Attack-Run-L", "Attack-Run-R", "Attack-Run-FL", "Attack-Run-FR", "Attack-Run-BL",
    "Attack-Run-BR", "Attack-Squat-F", "Attack-Squat-B", "Attack-Squat-L", "Attack-Squat-R",
    "Attack-Squat-FL", "Attack-Squat-FR", "Attack-Squat-BL", "Attack-Squat-BR", "Hit-Idle",
    "Idle-Dialog", "UltraSquat-Idle", "UltraSquat-F", "UltraSquat-B", "UltraSquat-L",
    "UltraSquat-R", "UltraSquat-FL", "UltraSquat-FR", "UltraSquat-BL", "UltraSquat-BR",
    "UltraSquat-Turn-L", "UltraSquat-Turn-R", "Attack-UltraSquat-F", "Attack-UltraSquat-B",
    "Attack-UltraSquat-L", "Attack-UltraSquat-R", "Attack-UltraSquat-FL", "Attack-UltraSquat-FR",
    "Attack-UltraSquat-BL", "Attack-UltraSquat-BR", nullptr};
// clang-format on
const char* const kCombatVisualization[] = {"Shooting", "Explosion", nullptr};
const char* const kConditionalOperators[] = {"<", "<=", "=", ">=", ">", "=/=", nullptr};
const char* const kPossibleDirections[] = {"Front", "Left", "Right", "Back", "Front+Left",
                                           "Front+Right", "Left+Front+Right",
                                           "Front+Left+Right+Back", nullptr};
const char* const kDifficultyLevels[] = {"Easy", "Normal", "Hard", nullptr};
const char* const kLoadingScreens[] = {"None", "Simple", "Tease", "Hit-and-Hide", nullptr};
const char* const kLoadingScreensAlt[] = {"Maintain-distance", "Shape-mover", "Random", nullptr};
const char* const kForms[] = {"Form-1", "Form-2", "Form-3", "Form-4",
                              "Form-5", "Form-6", "Form-7", nullptr};
const char* const kProgressStates[] = {"Loading", "Saving", "Finishing", "Pause", nullptr};
const char* const kEmpty[] = {nullptr};

// Each group ends in a null.
// clang-format off
const char* const* const kDefaultNames[CCategoryTable::kUsedRows] = {
    kWeaponTypes, kWeaponClasses, kAttitudes, kDamageEffectTypes, kStandardAnimations,
    kCombatVisualization, kConditionalOperators, kPossibleDirections, kDifficultyLevels,
    kLoadingScreens, kLoadingScreensAlt, kForms, kProgressStates, kEmpty};
// clang-format on

char* CopyName(const char* text, size_t length) {
  // The extra byte is for the terminator, which length leaves out. The row that receives the copy
  // owns it, and ClearNames releases it with delete[].
  char* name = new char[length + 1];
  std::memcpy(name, text, length);
  name[length] = '\0';
  return name;
}

[[noreturn]] void AbortOnListFile(const char* text) {
  Sys_MessageBox(nullptr, text, "Error", MB_OK | MB_SYSTEMMODAL);
  // The list sizes the animation grids and armour arrays: without it nothing can load. The end
  // is a failure, and says so.
  std::exit(1);
}

}  // namespace

// Walks all 32 rows rather than the used ones, so it does not depend on RowCount. Null entries
// need no test, since delete[] accepts null. The lists are emptied as well, because both a refill
// and the destructor come through here and must not meet freed pointers.
void CCategoryTable::ClearNames() {
  for (sCategoryRow& row : Rows) {
    for (char* name : row.Names) delete[] name;
    row.Names.Clear();
  }
}

// Clearing first makes a repeated Load start afresh instead of adding the names a second time. It
// also drops every name that came from the file, so Read has to follow if those are wanted.
void CCategoryTable::FillDefaultRows() {
  ClearNames();
  for (int index = 0; index < kUsedRows; index++) {
    sCategoryRow& row = Rows[index];
    row.Title = index < kDefinedRows ? kRowDefinitions[index].title : nullptr;
    row.Letter = index < kDefinedRows ? kRowDefinitions[index].letter : 0;
    // Stops at the null that ends each group; a group holding just the null leaves its row empty.
    for (const char* const* name = kDefaultNames[index]; *name; name++)
      row.Names.Add(CopyName(*name, std::strlen(*name)), true);
  }
  RowCount = kUsedRows;
}

void CCategoryTable::Load() {
  if (!BuildGlobalsFilePath(Path, sizeof Path, kFileName))
    AbortOnListFile("Cannot open Categories.set file. Press OK to Abort");
  // In pak mode nothing is written to disk, and a missing list shows up when ReadGlobalsList fails
  // below.
  if (!IsPakGameMode() && !FileExists(Path)) {
    std::FILE* file = OpenDataFile(Path, "wt");
    bool created = file != nullptr;
    if (file) {
      created = std::fputs(kNewFileText, file) >= 0;
      // Buffered text may reach the disk only at the close, so a failure here, such as a full
      // disk, counts as a failed creation too.
      if (std::fclose(file) != 0) created = false;
    }
    if (!created) AbortOnListFile("Cannot create Categories.set file. Press OK to abort program");
  }
  // The defaults must go in before the file's names: this keeps the built-in numbers fixed, and
  // Read finds rows only through the letters and RowCount set here.
  FillDefaultRows();
  std::string text;
  if (!ReadGlobalsList(Path, text))
    AbortOnListFile("Cannot open Categories.set file. Press OK to Abort");
  Read(text);
}

// Appends to the rows as they stand, so reading the same text twice doubles its names. For "E -
// Neutral" the letter E picks row 2, the space is skipped unchecked, and "- Neutral" is stored.
void CCategoryTable::Read(std::string_view text) {
  // Only the last line can lack its line end.
  const bool endsInLineEnd = !text.empty() && text.back() == '\n';
  CTextReader reader(text);
  std::string line;
  bool cut = false;
  while (reader.ReadRestOfLine(line, kMaxLineLength, &cut)) {
    if (cut)
      CConsole::print(2, "%s: a line longer than %d characters is cut: %.40s...", kFileName,
                      int(kMaxLineLength), line.c_str());
    const bool hasLineEnd = endsInLineEnd || !reader.AtEnd();
    // The line end counts towards the minimum of 3. "W " followed by a line end passes and adds an
    // empty entry, while "W " closing the text without one is skipped. Whatever passes has at
    // least two characters, so line[0] and the offset of 2 below stay in range.
    if (line.size() + (hasLineEnd ? 1 : 0) < 3) continue;
    sCategoryRow* row = nullptr;
    // The match is case-sensitive: E is attitudes, e is loading screens. The test for 0 keeps a
    // line that starts with a NUL from landing in a row without a letter.
    for (int index = 0; index < RowCount && !row; index++)
      if (Rows[index].Letter != 0 && Rows[index].Letter == line[0]) row = &Rows[index];
    if (!row) continue;
    // A name holds no NUL: it ends at the first one, as a C text would.
    const size_t length = strnlen(line.c_str() + 2, line.size() - 2);
    // A line without a name still takes a place as a null entry, so the names after it keep the
    // numbers their lines give them.
    row->Names.Add(length > 0 ? CopyName(line.c_str() + 2, length) : nullptr, true);
  }
}

// A result of 0 is ambiguous: "Unarmed" in row 0 gives 0, and so does an unknown name or "axe" in
// lower case, where "Axe" gives 4. Null entries are passed over.
int CCategoryTable::FindName(int row, const char* name) const {
  if (row < 0 || row >= RowCount || !name) return 0;
  const Dynarray<char*>& names = Rows[row].Names;
  for (int index = 0; index < names.count; index++)
    if (names.data[index] && std::strcmp(names.data[index], name) == 0) return index;
  return 0;
}

bool CCategoryTable::GetName(int row, int column, char* buffer, size_t size) const {
  // Done before the range checks, so a failed lookup also leaves a terminated text. With size 0
  // the buffer is never touched.
  if (size > 0) buffer[0] = '\0';
  if (row < 0 || row >= RowCount || column < 0 || column >= Rows[row].Names.count) return false;
  const char* name = Rows[row].Names.data[column];
  // snprintf keeps room for the terminator: "Pistol" in a buffer of 4 becomes "Pis". For a null
  // entry the buffer stays empty from above.
  if (name && size > 0) std::snprintf(buffer, size, "%s", name);
  return true;
}
