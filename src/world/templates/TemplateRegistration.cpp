// Registering template files: folders from the data tree or, in the game's start mode, the
// entries of the templates archive; one file's header records; the placeholder slot.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/NumberText.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "world/templates/BaseTemplate.h"
#include "world/templates/TemplateManager.h"

namespace {

constexpr size_t kWordSize = 256;
// The four header records fit in this many bytes (seven words of at most 255 characters and the
// blanks between them); only so much of a file is read to register it.
constexpr long kHeaderBytes = 4096;
const char kExtension[] = ".tmpdata";

bool HasTemplateExtension(std::string_view name) {
  const size_t length = sizeof kExtension - 1;
  return name.size() >= length && EqualsNoCase(name.substr(name.size() - length), kExtension);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether the file's folder is the folder or lies below it. Separators of either kind match,
// letters without regard to case; "Templates" does not take in "Templates_old".
bool LiesBelow(std::string_view fileFolder, std::string_view folder) {
  while (!folder.empty() && IsSeparator(folder.back())) folder.remove_suffix(1);
  if (fileFolder.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    const char a = fileFolder[i], b = folder[i];
    if (IsSeparator(a) && IsSeparator(b)) continue;
    if (AsciiLower(a) != AsciiLower(b)) return false;
  }
  return fileFolder.size() == folder.size() || IsSeparator(fileFolder[folder.size()]);
}

// Kind numbers of old files.
uint32_t TranslateOldKind(uint32_t kind) {
  switch (kind) {
    case 3: return 0x8;
    case 4: return 0x18;
    case 6: return 0x48;
    default: return kind;
  }
}

bool ReadIntWord(CTextReader& reader, int32_t* value) {
  char word[kWordSize];
  bool cut = false;
  if (!reader.ReadWord(word, sizeof word, &cut) || cut) return false;
  const char* end = word + std::strlen(word);
  return ReadInt(word, end, *value) != nullptr;
}

bool ExpectWord(CTextReader& reader, const char* expected, bool* overlong) {
  char word[kWordSize];
  bool cut = false;
  if (!reader.ReadWord(word, sizeof word, &cut)) return false;
  if (cut) *overlong = true;
  return !cut && std::strcmp(word, expected) == 0;
}

[[noreturn]] void StopWithTooManyTemplates() {
  const char* text = "Too much templates defined.";
  Sys_MessageBox(nullptr, text, "Exception", MB_OK | MB_SYSTEMMODAL);
  // Nothing can go on with templates that cannot be registered; the end is a failure.
  std::exit(1);
}

}  // namespace

bool CTemplateManager::ParseTemplateHeader(const char* shownPath, const char* text, size_t size,
                                           uint32_t* kind, std::string* internalName,
                                           int32_t* version) {
  CTextReader reader(std::string_view(text, size));
  bool overlong = false;
  int32_t type = 0, number = 0;
  char name[kWordSize];
  bool nameCut = false;
  const bool ok = ExpectWord(reader, "template", &overlong) && ExpectWord(reader, "Type", &overlong) &&
                  ReadIntWord(reader, &type) && ExpectWord(reader, "Name", &overlong) &&
                  reader.ReadWord(name, sizeof name, &nameCut) && !nameCut &&
                  ExpectWord(reader, "Version", &overlong) && ReadIntWord(reader, &number);
  if (overlong || nameCut) {
    CConsole::print(1, "Template file %s: a header word is longer than %d characters; the file "
                    "is not registered", shownPath, int(kWordSize - 1));
    return false;
  }
  if (!ok) return false;
  // A word that starts with a zero byte reads as an empty name, which no slot can be found by.
  if (name[0] == '\0') {
    CConsole::print(1, "Template file %s: the name is empty; the file is not registered",
                    shownPath);
    return false;
  }
  if (std::strlen(name) > size_t(CTemplatePlug::kNameLength)) {
    CConsole::print(1, "Template file %s: the name %s is longer than %d characters; the file is "
                    "not registered", shownPath, name, CTemplatePlug::kNameLength);
    return false;
  }
  *kind = uint32_t(type);
  *internalName = name;
  *version = number;
  return true;
}

bool CTemplateManager::ReadTemplateHeader(const char* filePath, uint32_t* kind,
                                          std::string* internalName, int32_t* version) {
  CDataFile file;
  if (!gFileSystem.Open(file, &gTemplatesPak, filePath, DATA_QUIET)) return false;
  // An archive entry's stream runs on into the next entry: never read past the entry's size.
  const long want = file.GetSize() < kHeaderBytes ? file.GetSize() : kHeaderBytes;
  std::vector<char> head(size_t(want > 0 ? want : 0));
  const size_t got = head.empty() ? 0 : std::fread(head.data(), 1, head.size(), file.GetStream());
  return ParseTemplateHeader(filePath, head.data(), got, kind, internalName, version);
}

int CTemplateManager::RegisterTemplateFile(const char* filePath, bool checkDuplicates) {
  uint32_t kind = 0;
  int32_t version = 0;
  std::string name;
  if (!filePath || !ReadTemplateHeader(filePath, &kind, &name, &version)) return -1;
  if (checkDuplicates) {
    const int existing = FindTemplateByPath(filePath);
    if (existing >= 0) return existing;
  }
  if (Count >= kMaxRegistered) StopWithTooManyTemplates();
  return PutTemplate(new CTemplatePlug(TranslateOldKind(kind), name.c_str(), version, filePath),
                     -1);
}

void CTemplateManager::RegisterTemplate(const char* folder, bool checkDuplicates) {
  if (!folder) return;
  if (IsPakGameMode()) {
    RegisterFolderFromArchive(folder, checkDuplicates);
  } else {
    RegisterFolderFromDisk(folder, checkDuplicates);
  }
}

void CTemplateManager::RegisterFolderFromArchive(const char* folder, bool checkDuplicates) {
  const std::string root = gFileSystem.GetDataRoot();
  for (int i = 0; i < gTemplatesPak.GetEntryCount(); ++i) {
    const char* entry = gTemplatesPak.GetEntryName(i);
    if (!entry) continue;
    const std::string path = root + entry;
    if (!HasTemplateExtension(path) || !LiesBelow(PathFolder(path), folder)) continue;
    RegisterTemplateFile(path.c_str(), checkDuplicates);
  }
}

// Files of a folder before its subfolders, each in byte order. Links are not followed, so a
// link back up the tree cannot make the walk endless.
void CTemplateManager::RegisterFolderFromDisk(const std::string& folder, bool checkDuplicates) {
  const std::string real = Sys_ResolvePath(folder);
  std::vector<std::string> names;
  if (real.empty() || !Sys_ListFolder(real, &names)) return;
  std::vector<std::string> subfolders;
  for (const std::string& name : names) {
    SysFileInfo info;
    if (!Sys_GetFileInfo(real + "/" + name, &info, false) || info.isLink) continue;
    if (info.isFolder) {
      subfolders.push_back(name);
    } else if (HasTemplateExtension(name)) {
      RegisterTemplateFile((folder + "\\" + name).c_str(), checkDuplicates);
    }
  }
  for (const std::string& name : subfolders)
    RegisterFolderFromDisk(folder + "\\" + name, checkDuplicates);
}
