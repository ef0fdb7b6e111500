/*
 * Carries out debug commands by finding settings, statistics rows or global switches by name,
 * number or bit and changing them in place. The setting commands go from a section name to the
 * section, then to a field and the record that holds it, and mostly handle the value as text
 * through the field. Settings and statistics tolerate missing feel objects, in which case the
 * lookup finds nothing or the change is not noted in the settings.
 */
#include "app/Debug.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "app/Game.h"
#include "app/Startup.h"
#include "app/UserInterfaceLayer.h"
#include "core/StatsTable.h"
#include "navigation/Pathfinder.h"
#include "platform/Ascii.h"
#include "properties/FeelManager.h"
#include "properties/GameDebugFeel.h"
#include "render/InGameConsole.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "sound/SoundEngine.h"

CDebug gDebug;

namespace {

// A key of one section: searched in the section's own fields, entering sub-records, with the
// case counting. Null when the section has no such key.
const CPropertyField* FindKey(CFeel* section, const char* key, CItem*& record) {
  // The search starts at the section and may move the record into a sub-record. Callers must hand
  // this record, not the section, to the field found.
  record = section;
  return section->GetSchema()->FindField(key ? key : "", record);
}

// Sections of one name are searched in turn until one has the key.
const CPropertyField* FindKeyInSections(const char* section, const char* key, CItem*& record) {
  if (!gFeelManager || !section) return nullptr;
  for (CFeel* feel = gFeelManager->Head; feel; feel = feel->NextFeel) {
    if (!EqualsNoCase(feel->Name, section)) continue;
    if (const CPropertyField* field = FindKey(feel, key, record)) return field;
  }
  return nullptr;
}

// With word 5 and bits 3, on gives 7 and off gives 4; bits outside the mask keep their state.
void SetBits(int32_t& word, int32_t bits, bool on) { word = on ? word | bits : word & ~bits; }

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

// The pattern must already be in lower case, as only the row name is converted here. "script*"
// compares the first six characters, so "Script3" matches and "Scr" does not; a lone "*" compares
// none and matches every row.
bool RowMatches(const std::string& pattern, const char* rowName) {
  const std::string name = LowerCase(rowName);
  if (!pattern.empty() && pattern.back() == '*') {
    return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  }
  return name == pattern;
}

}  // namespace

void CDebug::ListFeelAttributes(const char* section) {
  CFeel* feel = gFeelManager && section ? gFeelManager->FindByName(section) : nullptr;
  if (!feel) return;
  std::string value;
  // The schema chain runs from the section's own class up through its parents, so inherited fields
  // are listed after its own.
  for (const CPropertySchema* schema = feel->GetSchema(); schema; schema = schema->Parent) {
    for (const CPropertyField* field = schema->FirstField; field; field = field->Next) {
      value.clear();
      field->Format(feel, value);
      gUserInterfaceLayer.InGameConsole.Printf("%s = %s", field->Name.c_str(), value.c_str());
    }
  }
}

void CDebug::SetFeelAttribute(const char* section, const char* key, const char* value) {
  // Only the first section of that name is searched.
  CFeel* feel = gFeelManager && section ? gFeelManager->FindByName(section) : nullptr;
  if (!feel) return;
  CItem* record = nullptr;
  const CPropertyField* field = FindKey(feel, key, record);
  if (!field) return;
  std::string old;
  // The old text must be taken before Parse overwrites the value, because the console message
  // shows both.
  field->Format(record, old);
  field->Parse(record, value ? value : "");
  gUserInterfaceLayer.InGameConsole.Printf("Changed %s.%s from %s to %s", section, key,
                                           old.c_str(), value ? value : "");
}

// The value goes through its text form, so a text that does not begin with a number gives 0, the
// same result as a key that was not found.
float CDebug::GetFloatFeelAttribute(const char* section, const char* key) {
  CItem* record = nullptr;
  const CPropertyField* field = FindKeyInSections(section, key, record);
  if (!field) return 0;
  std::string text;
  field->Format(record, text);
  return static_cast<float>(std::atof(text.c_str()));
}

const char* CDebug::GetStringFeelAttribute(const char* section, const char* key) {
  if (!section) return nullptr;
  std::string name(section);
  // A section named with underscores is looked up with spaces, so "My_Section" finds "My Section".
  // The key is left as it is.
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  CItem* record = nullptr;
  const CPropertyField* field = FindKeyInSections(name.c_str(), key, record);
  if (!field) return nullptr;
  // Both branches return a pointer into the record itself. For a std::string field it stops being
  // valid when that string is next changed or destroyed.
  if (field->GetType() == PT_CHARS) return static_cast<const char*>(field->GetAddress(record));
  if (field->GetType() == PT_STRING)
    return static_cast<const std::string*>(field->GetAddress(record))->c_str();
  return nullptr;
}

void CDebug::SaveUserSettings() {
  if (gFeelManager) gFeelManager->SaveSettings(gStandardSettingsPath.c_str(), FEEL_STANDARD_FILE);
}

void CDebug::EnableStats(const char* pattern, bool on) {
  const std::string lower = LowerCase(pattern ? pattern : "");
  char* visible = gGameDebugFeel ? gGameDebugFeel->Visible_statistics : nullptr;
  for (int row = 0; row < STAT_ROW_COUNT; ++row) {
    if (!lower.empty() && !RowMatches(lower, gStatsTable[row].Name)) continue;
    ShowStatRow(gGame.StatRows, gGame.PathfinderRate, row, on);
    // Also noted in the setting that CGame::Init reads its visible rows from. The size is taken
    // from the member because the pointer alone does not carry the array's length.
    if (visible) WriteVisibleStatistic(visible, sizeof gGameDebugFeel->Visible_statistics, row, on);
  }
  gUserInterfaceLayer.LayoutGraphs();
}

void CDebug::PerfBegin(int n) {
  if (n < 1 || n > 9) return;
  // The nine script rows must stay consecutive in the table: n = 3 picks the row two after
  // STAT_ROW_SCRIPT1.
  if (CStopwatch* watch = gGame.StatRows[STAT_ROW_SCRIPT1 + n - 1].Watch) watch->Start();
}

void CDebug::PerfEnd(int n) {
  if (n < 1 || n > 9) return;
  if (CStopwatch* watch = gGame.StatRows[STAT_ROW_SCRIPT1 + n - 1].Watch) watch->Stop();
}

void CDebug::ReportPathfinderStats() { CPathfinder::ReportStatistics(); }

void CDebug::SetNRAFlag(int32_t bits, bool on) { SetBits(gNRAEffects.Flags, bits, on); }

void CDebug::SetDrawFilter(int32_t bits, bool on) {
  SetBits(gGame.DrawFilter, bits, on);
  gRenderDrawFilter = gGame.DrawFilter;  // the renderer reads its own copy
  gSoundEngine.SetDrawFilter(gGame.DrawFilter);
}

void CDebug::MakeScreenshot() {
  gGame.ScreenshotsPending = 1;
  gGame.TgaSeriesCounter = 0;
}

// A series and a single screenshot replace each other: starting the series drops a pending
// screenshot, and MakeScreenshot sets the series counter back to 0.
void CDebug::EnableTgaSeries(bool on) {
  if (!on) {
    gGame.TgaSeriesCounter = 0;
    return;
  }
  gGame.TgaSeriesCounter = 1;
  gGame.ResetGameTime = gGlobalTimer.GetScaledUniversalTime();
  gGame.ScreenshotsPending = 0;
}

void CDebug::SetMusicVolume(int volume) { gSoundEngine._Music_SetVolume(volume); }

void CDebug::Quit() { gGame.SetRunning(false); }
