// Shared by the file-format fuzz targets: the console kept quiet (the game's start mode with its
// log switched off) and the input written to a scratch file of this process.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Console.h"

inline void QuietConsole() {
  sConsoleOptions options;
  options.saveToFile = false;
  CConsole::SetOptions(options);
  CConsole::SetStartMode(2);
}

inline std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
  std::string path = "/tmp/dunvarrow-fuzz-" + std::to_string(getpid()) + "-" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return path;
}
