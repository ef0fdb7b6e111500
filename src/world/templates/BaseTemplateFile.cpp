// The template file: the general ".tmpdata" reader and writer, the grouping block and its side
// file, the file's time stamp, renaming and copies under new names.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "world/templates/BaseTemplate.h"
#include "world/templates/TemplateManager.h"

namespace {

// A word is read into 256 bytes, a value is the rest of its line up to 65,535 characters.
constexpr size_t kWordSize = 256;
constexpr size_t kMaxValueLength = 65535;
// Template and grouping files are small texts; a larger one is damaged, not data.
constexpr long kMaxTemplateFileSize = 16L << 20;
// A copy's name search that finds nothing free in this many steps gives up rather than spin.
constexpr int kMaxNameAttempts = 100000;

// The class's own keys compare exactly; the inherited ones, as old files wrote them, without
// regard to case.
const CPropertyField* FindTemplateField(CItem* item, const char* word, CItem*& record) {
  const CPropertySchema* own = item->GetSchema();
  record = item;
  if (const CPropertyField* field = own->FindField(word, record)) return field;
  for (const CPropertySchema* parent = own->Parent; parent; parent = parent->Parent) {
    record = item;
    if (const CPropertyField* field = parent->FindFieldIgnoringCase(word, record)) return field;
  }
  return nullptr;
}

// The side file of a template file: the same folder and base name with the extension "group".
std::string GroupingFileFor(const std::string& templatePath) {
  return PathFolder(templatePath) + PathBaseName(templatePath) + ".group";
}

void WriteDataFile(const std::string& path, const std::string& text) {
  if (!gFileSystem.WriteAtomically(path.c_str(), text.data(), text.size()))
    CConsole::print(1, "Cannot write the file %s", path.c_str());
}

}  // namespace

void CBaseTemplate::ReadTemplateFile() {
  std::string text;
  if (!gFileSystem.ReadWhole(&gTemplatesPak, FilePath.c_str(), kMaxTemplateFileSize, text,
                             DATA_QUIET))
    return;  // not loaded: the registry reports it
  LoadTemplateText(text);
  ReadFileTime();
  UpdateProperties();
}

void CBaseTemplate::LoadTemplateText(std::string_view text) {
  CTextReader reader(text);
  char word[kWordSize];
  ReadTemplateSections(reader, word, sizeof word);
  Loaded = 1;
}

bool CBaseTemplate::ReadTemplateSections(CTextReader& reader, char* word, size_t size) {
  Format_version = 0;
  std::string value;
  bool ended = false;
  word[0] = '\0';
  for (bool cut = false; reader.ReadWord(word, size, &cut);) {
    // A word longer than any key names no field.
    if (cut) continue;
    if (std::strcmp(word, "end-variables") == 0) {
      ended = true;
      break;
    }
    // A word that names no field is skipped alone: the words of its value are looked up next.
    CItem* record = this;
    const CPropertyField* field = FindTemplateField(this, word, record);
    if (!field) continue;
    reader.ReadRestOfLine(value, kMaxValueLength);
    field->Parse(record, value);
  }
  word[0] = '\0';
  if (!ended) return false;
  if (!reader.ReadWord(word, size)) word[0] = '\0';
  // Old files may carry a scripts section; nothing writes one any more.
  if (std::strcmp(word, "scripts") == 0) {
    while (reader.ReadWord(word, size) && std::strcmp(word, "end-scripts") != 0) {
    }
    if (!reader.ReadWord(word, size)) word[0] = '\0';
  }
  if (std::strcmp(word, "begin-grouping-template") == 0) {
    LoadGroupingTemplate(reader);
    if (!reader.ReadWord(word, size)) word[0] = '\0';
  }
  return true;
}

void CBaseTemplate::WriteTemplateFile(bool keepBackup) {
  if (keepBackup && FileExists(FilePath.c_str()))
    BackupFile(gFileSystem.GetDataRoot().c_str(), FilePath.c_str());
  Format_version = 3;
  std::string text;
  WriteTemplateSections(text);
  WriteTemplateText(text);
}

void CBaseTemplate::WriteTemplateSections(std::string& text) {
  text += "template\n";
  GetSchema()->WriteFields(this, text);
  text += "  end-variables\n";
  SaveGroupingTemplate(text);
}

void CBaseTemplate::WriteTemplateText(const std::string& text) {
  WriteDataFile(FilePath, text);
  ReadFileTime();
}

void CBaseTemplate::SaveGroupingTemplate(std::string& text) {
  if (GroupingText.empty()) return;
  const std::string side = GroupingFileFor(FilePath);
  text += "begin-grouping-template\n";
  text += "group-template-file ";
  text += side.substr(PathFolder(side).size());
  text += "\nend-grouping-template\n";
  WriteDataFile(side, GroupingText);
}

void CBaseTemplate::LoadGroupingTemplate(CTextReader& reader) {
  char word[kWordSize];
  for (bool cut = false; reader.ReadWord(word, sizeof word, &cut);) {
    if (EqualsNoCase(word, "end-grouping-template")) return;
    if (!EqualsNoCase(word, "group-template-file")) continue;
    GroupingText.clear();
    GroupingFilePath.clear();
    if (!reader.ReadWord(word, sizeof word, &cut)) return;
    // The name comes from the file and becomes a path: only a plain name beside the template
    // file is opened.
    if (cut || !Sys_IsPlainName(word)) {
      CConsole::print(1, "Template %s: the grouping file name \"%s\" is not a plain file name; "
                      "the template has no grouping", FilePath.c_str(), word);
      continue;
    }
    GroupingFilePath = PathFolder(FilePath) + word;
    gFileSystem.ReadWhole(&gTemplatesPak, GroupingFilePath.c_str(), kMaxTemplateFileSize,
                          GroupingText, DATA_QUIET);
    gTemplatesPak.AddEntry(GroupingFilePath.c_str(), true, false);
  }
}

// The old side file needs no copy first: the new one receives the whole grouping text.
void CBaseTemplate::CopyNeededFiles(const char* newPath) {
  if (GroupingText.empty() || !newPath) return;
  GroupingFilePath = GroupingFileFor(newPath);
  WriteDataFile(GroupingFilePath, GroupingText);
}

void CBaseTemplate::ReadFileTime() {
  std::snprintf(FileTime, sizeof FileTime, "N/A");
  SysFileInfo info;
  const std::string real = Sys_ResolvePath(FilePath);
  if (real.empty() || !Sys_GetFileInfo(real, &info, true)) return;
  const std::time_t seconds = std::time_t(info.modifiedNs / 1000000000);
  const std::tm* calendar = std::gmtime(&seconds);
  if (!calendar) return;
  std::snprintf(FileTime, sizeof FileTime, "%d-%d-%d-%d-%d-%d-%d", calendar->tm_year + 1900,
                calendar->tm_mon + 1, calendar->tm_mday, calendar->tm_hour, calendar->tm_min,
                calendar->tm_sec, int((info.modifiedNs / 1000000) % 1000));
}

bool CBaseTemplate::RenameTemplateFile(const char* newPath) {
  if (!newPath || !*newPath) return false;
  if (gTemplateManager && gTemplateManager->FindTemplateByPath(newPath) >= 0) return false;
  const std::string from = Sys_ResolvePath(FilePath);
  const std::string to = Sys_ResolvePath(newPath);
  if (from.empty() || to.empty() || !Sys_RenameFile(from, to)) return false;
  FilePath = newPath;
  return true;
}

CBaseTemplate* CBaseTemplate::SaveTemplateCopy() {
  CTemplateManager* registry = gTemplateManager;
  if (!registry) return nullptr;
  std::string name = Name;
  std::string base = IsNullTemplatePath(FilePath) ? std::string(Name) : PathBaseName(FilePath);
  bool nameFree = false, baseFree = false;
  for (int attempt = 0; attempt < kMaxNameAttempts && !nameFree; ++attempt) {
    name = IncrementNameNumber(name);
    nameFree = name.size() <= size_t(kNameLength) &&
               registry->FindTemplateByInternalName(name.c_str()) < 0;
  }
  for (int attempt = 0; attempt < kMaxNameAttempts && !baseFree; ++attempt) {
    base = IncrementNameNumber(base);
    baseFree = registry->FindTemplateByFileName(base.c_str()) < 0;
  }
  if (!nameFree || !baseFree) {
    CConsole::print(1, "No free name for a copy of template %s", Name);
    return nullptr;
  }
  // A built-in template has no folder of its own: its copies go to the templates folder.
  std::string folder = PathFolder(FilePath);
  if (IsNullTemplatePath(FilePath) && gMainFeel)
    folder = std::string(gMainFeel->GetTemplatesDirectory()) + "\\";
  const std::string newPath = folder + base + ".tmpdata";

  const std::string oldPath = FilePath;
  char oldName[sizeof Name];
  std::memcpy(oldName, Name, sizeof Name);
  char oldTime[sizeof FileTime];
  std::memcpy(oldTime, FileTime, sizeof FileTime);
  CopyNeededFiles(newPath.c_str());
  FilePath = newPath;
  std::snprintf(Name, sizeof Name, "%s", name.c_str());
  SaveText();
  CopyNeededFiles(oldPath.c_str());
  FilePath = oldPath;
  std::memcpy(Name, oldName, sizeof Name);
  std::memcpy(FileTime, oldTime, sizeof FileTime);

  const int index = registry->RegisterTemplateFile(newPath.c_str(), false);
  return index < 0 ? nullptr : registry->GetTemplate(index);
}
