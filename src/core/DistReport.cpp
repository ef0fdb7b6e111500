/*
 * Appends formatted text to files that are opened and closed within each call. The report line
 * goes through the same AppendToFile, and a path that resolves to nothing or cannot be opened is
 * skipped silently.
 */
#include "core/DistReport.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/Platform.h"

bool gDistReport = false;

// Opened and closed for every line: the report must survive a crash of the run it describes.
void DistReportAddFile(const char* path) {
  if (!gDistReport || !path || !*path) return;
  AppendToFile((Sys_GetUserFolder() + "distreport.txt").c_str(), "%s\n", path);
}

// Mode "w" truncates, so a file already at this path loses its contents.
void CreateEmptyFile(const char* path) {
  const std::string file = Sys_ResolvePath(path ? path : "");
  if (file.empty()) return;
  if (std::FILE* stream = std::fopen(file.c_str(), "w")) std::fclose(stream);
}

void AppendToFile(const char* path, const char* format, ...) {
  const std::string file = Sys_ResolvePath(path ? path : "");
  if (file.empty()) return;
  std::FILE* stream = std::fopen(file.c_str(), "a");
  if (!stream) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stream, format, args);
  va_end(args);
  std::fclose(stream);
}
