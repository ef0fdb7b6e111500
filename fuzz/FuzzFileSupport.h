// Shared by the file-format fuzz targets: the console kept quiet (the game's start mode with its
// log switched off) and the input written to a scratch file of this process.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/Console.h"
#include "core/FileSystem.h"

inline void QuietConsole() {
  sConsoleOptions options;
  options.saveToFile = false;
  CConsole::SetOptions(options);
  CConsole::SetStartMode(2);
}

// A folder of this process's own under `base`, made on first use and removed with all it holds
// when the fuzzer ends, so runs leave nothing behind however many files they write.
inline std::string ScratchFolderUnder(const std::filesystem::path& base) {
  // Never freed: the removal at exit still reads it after static objects are gone.
  static auto* made = new std::map<std::string, std::string>;
  const auto found = made->find(base.string());
  if (found != made->end()) return found->second;
  if (made->empty())
    std::atexit([] {
      std::error_code error;
      for (const auto& folder : *made) std::filesystem::remove_all(folder.second, error);
    });
  const std::filesystem::path folder = base / ("dunvarrow-fuzz-" + std::to_string(getpid()));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return (*made)[base.string()] = folder.string();
}

// Once a process: the console quiet, and files read from the folder tree, not the game's archives.
inline void StartOnFolderTree() {
  static const bool ready = (QuietConsole(), gFileSystem.SetGameMode(false), true);
  (void)ready;
}

// A path in this process's scratch folder in the temporary folder.
inline std::string FuzzScratchPath(const char* name) {
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) temporary = "/tmp";
  return ScratchFolderUnder(temporary) + "/" + name;
}

inline std::string WriteFileAt(const std::string& path, const uint8_t* data, size_t size) {
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return path;
}

// A file's bytes, or none when it cannot be read.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
  return WriteFileAt(FuzzScratchPath(name), data, size);
}

// A scratch folder made the data root, so the names a text gives find nothing but what it holds.
inline std::string ScratchDataRoot(const char* name) {
  StartOnFolderTree();
  const std::string made = FuzzScratchPath(name);
  std::error_code error;
  std::filesystem::create_directories(made, error);
  gFileSystem.SetDataRoot(made.c_str());
  return made;
}
