#include "properties/EnvironmentMaterialManager.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/Console.h"
#include "core/FileUtilities.h"
#include "core/NumberText.h"
#include "core/TextReader.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/GlobalsFile.h"
#include "properties/MainFeel.h"
#include "properties/TextureSlotHooks.h"

CEnvironmentMaterialManager gMaterialManager;

namespace {

const char kFileName[] = "Material.set";

// A whole word that is a "%d" number.
bool ParseWholeInt(const char* word, int32_t* value) {
  const char* end = word + std::strlen(word);
  return ReadInt(word, end, *value) == end && end != word;
}

}  // namespace

bool CEnvironmentMaterialManager::BuildPath() {
  return BuildGlobalsFilePath(Path, sizeof Path, kFileName);
}

bool CEnvironmentMaterialManager::ReadFileTime(int64_t* time) const {
  SysFileInfo info;
  const std::string real = Sys_ResolvePath(Path);
  if (real.empty() || !Sys_GetFileInfo(real, &info, true)) return false;
  *time = info.modifiedNs;
  return true;
}

void CEnvironmentMaterialManager::Append(const char* name, int32_t id) {
  sEnvironmentMaterial record;
  const size_t length = std::strlen(name);
  const size_t kept = std::min(length, size_t(sEnvironmentMaterial::kNameSize - 1));
  if (kept < length)
    CConsole::print(2, "Material name \"%s\" cut to %d characters", name,
                    sEnvironmentMaterial::kNameSize - 1);
  std::memcpy(record.Name, name, kept);
  record.Name[kept] = '\0';
  record.Id = id;
  Records.Add(record, true);
}

void CEnvironmentMaterialManager::Load() {
  if (!BuildPath()) return;
  std::string text;
  if (!ReadGlobalsList(Path, text)) return;
  CTextReader reader(text);
  Read(reader);
  HasFileTime = ReadFileTime(&FileTime);
}

void CEnvironmentMaterialManager::Read(CTextReader& reader) {
  // Numbers are read as words: a word too long for the buffer is no number.
  char word[32];
  bool cut = false;
  int32_t count = 0;
  if (reader.ReadWord(word, sizeof word, &cut) && !cut && ParseWholeInt(word, &count)) {
    // The count only bounds the loop; every record must still be in the text.
    bool stoppedAtEnd = false;
    for (int32_t i = 0; i < count && !stoppedAtEnd; i++) {
      int32_t id = 0;
      // One character over the field, so that Append sees and reports a longer name.
      char name[sEnvironmentMaterial::kNameSize + 1];
      // A word that holds only a NUL names nothing: written back, the list would not read.
      stoppedAtEnd = !reader.ReadWord(word, sizeof word, &cut) || cut ||
                     !ParseWholeInt(word, &id) || !reader.ReadWord(name, sizeof name) ||
                     name[0] == '\0';
      if (stoppedAtEnd) break;
      if (id != Records.count)
        CConsole::print(1, "%s: material \"%s\" has the id %d at position %d", kFileName, name,
                        int(id), Records.count);
      Append(name, id);
    }
    // The "*end" line, unless the loop has already taken it.
    if (!stoppedAtEnd) reader.ReadWord(word, sizeof word);
  }
  Changed = false;
}

void CEnvironmentMaterialManager::Write(std::string& text) const {
  AppendInt(text, Records.count);
  text += '\n';
  for (const sEnvironmentMaterial& record : Records) {
    AppendInt(text, record.Id);
    text += ' ';
    text += record.Name;
    text += '\n';
  }
  text += "*end\n";
}

void CEnvironmentMaterialManager::Write(std::FILE* file) const {
  std::string text;
  Write(text);
  std::fwrite(text.data(), 1, text.size(), file);
}

void CEnvironmentMaterialManager::Save() {
  if (!Changed || !BuildPath()) return;
  int64_t current = 0;
  if (ReadFileTime(&current) && (!HasFileTime || current != FileTime)) {
    Sys_MessageBox(nullptr,
                   "No wlasnie!!!! W czasie gdy Ty zmieniales materialy, ktos rowniez je "
                   "zmienial. Zapytaj sie kto i podziekujcie sobie na wzajem.",
                   "Error", MB_OK);
  }
  BackupFile(gMainFeel->Main_data_directory, Path);
  std::string text;
  Write(text);
  // Never half written: the list goes to a temporary name renamed over the file.
  if (!gFileSystem.WriteAtomically(Path, text.data(), text.size())) return;
  HasFileTime = ReadFileTime(&FileTime);
}

void CEnvironmentMaterialManager::Add(const char* name) {
  if (!name) return;
  // The smallest unused id lies at or below the count: mark the ids in that range.
  std::vector<bool> used(size_t(Records.count) + 1, false);
  for (const sEnvironmentMaterial& record : Records)
    if (record.Id >= 0 && record.Id <= Records.count) used[size_t(record.Id)] = true;
  int32_t id = 0;
  while (used[size_t(id)]) ++id;
  Append(name, id);
  Changed = true;
}

void CEnvironmentMaterialManager::UnassignMaterial(const char* name) {
  Changed = true;
  if (!name) return;
  const std::string_view wanted(name);
  const sEnvironmentMaterial* found = nullptr;
  for (const sEnvironmentMaterial& record : Records) {
    if (EqualsNoCase(record.Name, wanted)) {
      found = &record;
      break;
    }
  }
  if (!found || found->Id == -1 || !gTextureSlotHooks.UnassignMaterial) return;
  gTextureSlotHooks.UnassignMaterial(found->Id);
}
