/*
 * Fills the directory settings with defaults, describes them as named fields and turns them into
 * full data paths on request. A getter passes the main data folder and its own key through one
 * path rule, which returns the key itself or formats the joined path into one of two static
 * buffers. The scene functions start from a separately stored scene folder and write the first
 * buffer too. A caller that needs a result for longer must therefore copy it before the next call
 * that uses the same buffer.
 */
#include "properties/MainFeel.h"

#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "platform/Ascii.h"
#include "properties/DescribedClassRow.h"

CMainFeel* gMainFeel = nullptr;

namespace {

constexpr size_t kPathBufferSize = 264;
char FirstBuffer[kPathBufferSize];
char SecondBuffer[kPathBufferSize];
char CurrentSceneFolder[kPathBufferSize];

// Formats into a path buffer; a result too long for it is cut rather than overrunning it, and
// said so.
void FormatPath(char* buffer, const char* format, const char* first, const char* second) {
  const int length = std::snprintf(buffer, kPathBufferSize, format, first, second);
  // A length of 264 already means a cut, because one byte goes to the terminator and only 263
  // characters fit.
  if (length >= int(kPathBufferSize))
    CConsole::print(2, "Data path cut to %d characters: %s", int(kPathBufferSize) - 1, buffer);
}

const char* ApplyPathRule(const char* dataFolder, const char* path, char* buffer) {
  // Testing path[0] first keeps path[1] inside the text when the path is empty. With the data
  // folder ".", the key "Sounds" gives ".\Sounds", while "c:\temp" comes back as the caller's own
  // pointer and leaves the buffer untouched.
  if ((path[0] == '\\' && path[1] == '\\') || (path[0] != '\0' && path[1] == ':')) return path;
  FormatPath(buffer, "%s\\%s", dataFolder, path);
  return buffer;
}

// Taking the array by reference keeps its size in the type: sizeof key is 261 here, where a plain
// pointer parameter would give the size of a pointer.
void CopyDefault(char (&key)[261], const char* text) { std::snprintf(key, sizeof key, "%s", text); }

}  // namespace

// The character members have no initializers of their own, so each one needs a default here; a new
// member left out would start with indeterminate bytes.
CMainFeel::CMainFeel() : CFeel(FEEL_STANDARD_FILE, "Directories") {
  CopyDefault(Main_data_directory, ".");
  CopyDefault(Templates_directory, "Templates");
  CopyDefault(Animations_directory, "Animations");
  CopyDefault(Scenes_directory, "Scenes");
  CopyDefault(Textures_directory, "Textures");
  CopyDefault(Compressed_textures_directory, "Compressed Textures");
  CopyDefault(Terrain_textures_directory, "Terrain textures");
  CopyDefault(Compressed_terrain_textures_directory, "Compressed Terrain Textures");
  CopyDefault(Sounds_directory, "Sounds");
  CopyDefault(Movies_directory, "Video");
  CopyDefault(Deleted_templates_directory, "Deleted templates");
  CopyDefault(Deleted_textures_directory, "Deleted textures");
  CopyDefault(Deleted_terrain_textures_directory, "Deleted terrain textures");
  CopyDefault(Softimage_bin_directory, ".");
  CopyDefault(Globals_directory, "Globals");
  CopyDefault(Import_directory, "Softimage objects");
  CopyDefault(Dialogs_directory, "Dialogs");
  CopyDefault(Screenshots_directory, "c:\\temp");
  CopyDefault(Backup_directory, "Backup");
  CopyDefault(Project_name, "default");
}

void CMainFeel::UpdateProperties() {
  gFileSystem.SetDataRoot(Main_data_directory);
  // This getter writes the first buffer unless the backup key is an absolute path, so a path held
  // there from an earlier call is replaced.
  gFileSystem.SetBackupFolder(GetBackupDirectory());
}

// Also works before the section exists: without gMainFeel the data folder counts as ".".
const char* MakeAbsoluteDataPath(const char* path, int useSecondBuffer) {
  return ApplyPathRule(gMainFeel ? gMainFeel->Main_data_directory : ".", path,
                       useSecondBuffer ? SecondBuffer : FirstBuffer);
}

// The path is formatted again on each call, so a changed key or data folder takes effect at the
// next one.
#define FIRST_BUFFER_GETTER(Getter, Key) \
  const char* CMainFeel::Getter() const { return ApplyPathRule(Main_data_directory, Key, FirstBuffer); }
FIRST_BUFFER_GETTER(GetTemplatesDirectory, Templates_directory)
FIRST_BUFFER_GETTER(GetAnimationsDirectory, Animations_directory)
FIRST_BUFFER_GETTER(GetScenesDirectory, Scenes_directory)
FIRST_BUFFER_GETTER(GetTexturesDirectory, Textures_directory)
FIRST_BUFFER_GETTER(GetTerrainTexturesDirectory, Terrain_textures_directory)
FIRST_BUFFER_GETTER(GetSoundsDirectory, Sounds_directory)
FIRST_BUFFER_GETTER(GetMoviesDirectory, Movies_directory)
FIRST_BUFFER_GETTER(GetDeletedTemplatesDirectory, Deleted_templates_directory)
FIRST_BUFFER_GETTER(GetDeletedTexturesDirectory, Deleted_textures_directory)
FIRST_BUFFER_GETTER(GetDeletedTerrainTexturesDirectory, Deleted_terrain_textures_directory)
FIRST_BUFFER_GETTER(GetSoftimageBinDirectory, Softimage_bin_directory)
FIRST_BUFFER_GETTER(GetGlobalsDirectory, Globals_directory)
FIRST_BUFFER_GETTER(GetImportDirectory, Import_directory)
FIRST_BUFFER_GETTER(GetDialogsDirectory, Dialogs_directory)
FIRST_BUFFER_GETTER(GetBackupDirectory, Backup_directory)
#undef FIRST_BUFFER_GETTER

std::string CMainFeel::SoundsFolder() const {
  char buffer[kPathBufferSize];
  // The returned string copies the characters before the local buffer goes out of scope, and
  // neither static buffer is written.
  return ApplyPathRule(Main_data_directory, Sounds_directory, buffer);
}

// Shares its buffer with the compressed terrain folder below, so those two results cannot be held
// at the same time.
const char* CMainFeel::GetCompressedTexturesDirectory() const {
  return ApplyPathRule(Main_data_directory, Compressed_textures_directory, SecondBuffer);
}

const char* CMainFeel::GetCompressedTerrainTexturesDirectory() const {
  return ApplyPathRule(Main_data_directory, Compressed_terrain_textures_directory, SecondBuffer);
}

// The quoted names are what lines of text are matched by, case included; renaming one cuts
// existing text off from its member.
void DescribeMainFeel(CSchemaBuilder<CMainFeel>& fields) {
  fields.Chars<&CMainFeel::Main_data_directory>("Main_data_directory");
  fields.Section("Data_directories");
  fields.Chars<&CMainFeel::Templates_directory>("Templates_directory");
  fields.Chars<&CMainFeel::Animations_directory>("Animations_directory");
  fields.Chars<&CMainFeel::Scenes_directory>("Scenes_directory");
  fields.Chars<&CMainFeel::Textures_directory>("Textures_directory");
  fields.Chars<&CMainFeel::Compressed_textures_directory>("Compressed_textures_directory");
  fields.Chars<&CMainFeel::Terrain_textures_directory>("Terrain_textures_directory");
  fields.Chars<&CMainFeel::Compressed_terrain_textures_directory>(
      "Compressed_terrain_textures_directory");
  fields.Chars<&CMainFeel::Sounds_directory>("Sounds_directory");
  fields.Chars<&CMainFeel::Movies_directory>("Movies_directory");
  fields.Chars<&CMainFeel::Deleted_templates_directory>("Deleted_templates_directory");
  fields.Chars<&CMainFeel::Deleted_textures_directory>("Deleted_textures_directory");
  fields.Chars<&CMainFeel::Deleted_terrain_textures_directory>(
      "Deleted_terrain_textures_directory");
  fields.Chars<&CMainFeel::Softimage_bin_directory>("Softimage_bin_directory");
  fields.Chars<&CMainFeel::Globals_directory>("Globals_directory");
  fields.Chars<&CMainFeel::Import_directory>("Import_directory");
  fields.Chars<&CMainFeel::Dialogs_directory>("Dialogs_directory");
  fields.Chars<&CMainFeel::Screenshots_directory>("Screenshots_directory");
  fields.Chars<&CMainFeel::Backup_directory>("Backup_directory");
  fields.Chars<&CMainFeel::Project_name>("Project_name");
  fields.Section("Options");
  fields.Bool<&CMainFeel::Import_from_current_dir>("Import_from_current_dir");
  fields.Bool<&CMainFeel::Scenes_from_current_dir>("Scenes_from_current_dir");
}

// The argument must not be the pointer GetCurrentSceneFolder returns, since snprintf may not copy
// between overlapping buffers. A null folder is stored as the empty text that means no scene.
void SetCurrentSceneFolder(const char* folder) {
  std::snprintf(CurrentSceneFolder, sizeof CurrentSceneFolder, "%s", folder ? folder : "");
}

const char* GetCurrentSceneFolder() { return CurrentSceneFolder; }

const char* GetSceneLightmapsDirectory() {
  if (!CurrentSceneFolder[0]) return nullptr;
  FormatPath(FirstBuffer, "%s\\%s", CurrentSceneFolder, "Lightmaps");
  return FirstBuffer;
}

const char* GetScenePakDirectory() {
  if (!CurrentSceneFolder[0]) {
    FirstBuffer[0] = '\0';
  } else {
    FormatPath(FirstBuffer, "%s\\%s", CurrentSceneFolder, "Pak-Files");
  }
  return FirstBuffer;
}

namespace {

const char* ScenePakPath(const char* file) {
  char folder[kPathBufferSize];
  // The folder arrives in the first buffer, which is also where the result goes, and snprintf may
  // not read the text it is overwriting, so the folder is copied out first. Copying the full 264
  // bytes stays in bounds because GetScenePakDirectory returns that buffer in both of its cases.
  std::memcpy(folder, GetScenePakDirectory(), kPathBufferSize);
  FormatPath(FirstBuffer, "%s\\%s", folder, file);
  return FirstBuffer;
}

}  // namespace

const char* GetSceneTgaPakPath() { return ScenePakPath("tga.pak"); }
const char* GetSceneTexturePakPath() { return ScenePakPath("texture.pak"); }
const char* GetSceneColorsPakPath() { return ScenePakPath("colors.pak"); }

// With the scenes folder ".\Scenes", the path ".\Scenes\Town\Night" becomes "Town_Night". A path
// outside it keeps its parts: "d:\x\y" becomes "d__x_y".
std::string PathToFlatName(const std::string& path) {
  // The part below the scenes folder names the level; its separators become underscores.
  const std::string scenes = gMainFeel ? gMainFeel->GetScenesDirectory() : "";
  std::string flat = path;
  // The size test keeps the index inside the path. The separator test stops ".\Scenes2\Town" from
  // counting as a path below ".\Scenes".
  if (!scenes.empty() && path.size() > scenes.size() &&
      (path[scenes.size()] == '\\' || path[scenes.size()] == '/') &&
      EqualsNoCase(std::string_view(path).substr(0, scenes.size()), scenes))
    flat = path.substr(scenes.size() + 1);
  for (char& c : flat)
    if (c == '\\' || c == '/' || c == ':') c = '_';
  return flat;
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CMainFeel, CFeel, DescribeMainFeel> kMainFeelRow("CMainFeel", 13);

}  // namespace
