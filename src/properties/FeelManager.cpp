#include "properties/FeelManager.h"

#include <cstring>
#include <string_view>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/TextReader.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"

CFeelManager* gFeelManager = nullptr;

namespace {

// The reader's bounds: the header word, a key, a section's name line.
constexpr size_t kHeaderWordSize = 260;
constexpr size_t kWordSize = 256;
constexpr size_t kMaxNameLineLength = 31999;
// Far above any settings file; a larger one is not read at all rather than filling memory.
constexpr long kMaxSettingsFileSize = 16 << 20;

// Reads the word every settings file begins with; false when the text begins otherwise.
bool ReadSettingsHeader(CTextReader& reader) {
  char word[kHeaderWordSize];
  bool cut = false;
  return reader.ReadWord(word, sizeof word, &cut) && !cut && std::strcmp(word, "settings") == 0;
}

bool IsSettingsText(const std::string& text) {
  CTextReader reader(text);
  return ReadSettingsHeader(reader);
}

}  // namespace

CFeelManager::~CFeelManager() { DeleteAll(); }

CFeel* CFeelManager::Add(CFeel* feel) {
  if (!feel || feel->Manager) return feel;
  feel->Manager = this;
  feel->PreviousFeel = Tail;
  feel->NextFeel = nullptr;
  if (Tail) {
    Tail->NextFeel = feel;
  } else {
    Head = feel;
  }
  Tail = feel;
  return feel;
}

void CFeelManager::Remove(CFeel* feel) {
  if (!feel || feel->Manager != this) return;
  if (feel->PreviousFeel) {
    feel->PreviousFeel->NextFeel = feel->NextFeel;
  } else {
    Head = feel->NextFeel;
  }
  if (feel->NextFeel) {
    feel->NextFeel->PreviousFeel = feel->PreviousFeel;
  } else {
    Tail = feel->PreviousFeel;
  }
  feel->PreviousFeel = feel->NextFeel = nullptr;
  feel->Manager = nullptr;
}

CFeel* CFeelManager::FindByName(const char* name) const {
  const std::string_view wanted(name);
  for (CFeel* feel = Head; feel; feel = feel->NextFeel)
    if (EqualsNoCase(feel->Name, wanted)) return feel;
  return nullptr;
}

void CFeelManager::DeleteAll() {
  // Each section unlinks itself as it goes.
  while (Head) delete Head;
}

bool CFeelManager::LoadSettings(const char* path, CPakFile* archive) {
  if (gConsole) gConsole->PushStateString("load settings");
  CConsole::print(0, "Loading file %s", path);
  bool loaded = false;
  std::string text;
  if (ReadSettingsFile(path, archive, text)) {
    CTextReader reader(text);
    if (ReadSettingsHeader(reader)) {
      ReadSections(reader);
      loaded = true;
    } else {
      CConsole::print(1, "%s is no settings file: it does not begin with \"settings\"", path);
    }
  }
  if (gConsole) gConsole->PopStateString();
  return loaded;
}

void CFeelManager::ReadSections(CTextReader& reader) {
  char word[kWordSize];
  std::string line;
  for (;;) {
    bool cut = false;
    if (!reader.ReadWord(word, sizeof word, &cut)) return;
    if (cut || std::strcmp(word, "Name") != 0) return;
    reader.ReadRestOfLine(line, kMaxNameLineLength);
    // The blank after "Name" goes; the rest of the line, blanks and all, is the name.
    const std::string name = line.empty() ? std::string() : line.substr(1);
    CConsole::print(0, "Loading settings %s", name.c_str());
    CFeel* feel = name.find('\0') == std::string::npos ? FindByName(name.c_str()) : nullptr;
    if (!feel) {
      while (reader.ReadWord(word, sizeof word, &cut))
        if (!cut && std::strcmp(word, "end-variables") == 0) break;
      continue;
    }
    CPropertySchema::ReadFields(feel, reader);
    feel->UpdateProperties();
  }
}

bool CFeelManager::SaveSettings(const char* path, eFeelFileKind kind) {
  const std::string target = gFileSystem.GetUserCopyPath(path);
  if (target.empty()) {
    CConsole::print(1, "Settings file %s not written: settings are written only into the user "
                       "folder", path);
    return false;
  }
  std::string text = "settings\n";
  WriteSections(text, kind);
  return gFileSystem.WriteAtomically(target.c_str(), text.data(), text.size());
}

void CFeelManager::WriteSections(std::string& text, eFeelFileKind kind) const {
  for (const CFeel* feel = Head; feel; feel = feel->NextFeel) {
    if (feel->FileKind != kind) continue;
    feel->GetSchema()->WriteFields(feel, text);
    text += "end-variables\n\n";
  }
}

void CFeelManager::WriteSections(std::FILE* file, eFeelFileKind kind) const {
  std::string text;
  WriteSections(text, kind);
  std::fwrite(text.data(), 1, text.size(), file);
}

bool ReadSettingsFile(const char* path, CPakFile* archive, std::string& text) {
  // The user folder's copy is what the program saved last. One that does not read as settings
  // (emptied, cut short by a full disk, overwritten) must not hide the file as shipped: read
  // alone, its defaults would not even find the game's archives.
  const std::string copy = gFileSystem.GetUserCopyPath(path);
  if (!copy.empty() && copy != Sys_ResolvePath(path) &&
      gFileSystem.ReadWhole(nullptr, copy.c_str(), kMaxSettingsFileSize, text)) {
    if (IsSettingsText(text)) return true;
    CConsole::print(2, "The user folder's copy %s is no settings file; %s is read as shipped",
                    copy.c_str(), path);
  }
  if (gFileSystem.ReadWhole(archive, path, kMaxSettingsFileSize, text, DATA_QUIET)) return true;
  CConsole::print(2, "Cannot open settings file %s", path);
  return false;
}
