// Paths: the one place that turns the data's backslashed, case-blind paths into real ones, and
// the folders the program reads from and writes to.
#include "platform/Platform.h"
#include "platform/SystemPlatform.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Names compare by ASCII case only, as everywhere in the engine; the helper depends on nothing.
#include "platform/Ascii.h"

namespace {

// Paths in log lines are cut short: a runaway path must not flood the console.
std::string Shown(const std::string& path) {
  const size_t limit = 400;
  std::string shown = path.substr(0, std::min(path.size(), path.find('\0')));
  if (shown.size() > limit) {
    shown.resize(limit);
    shown += "...";
  }
  return shown;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The real name of a component inside a folder ("" for the current directory). Empty when no
// entry matches. Several matches (names differing only in case) give the first in byte order,
// so the same tree always resolves the same way.
std::string FindComponent(const std::string& folder, const std::string& component,
                          const std::string& dataPath) {
  if (EntryExists(folder + component)) return component;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::string();
  std::vector<std::string> matches;
  while (struct dirent* entry = readdir(dir)) {
    if (EqualsNoCase(component, entry->d_name)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) return std::string();
  std::sort(matches.begin(), matches.end());
  if (matches.size() > 1) {
    Sys_Log(2, "Path \"%s\": %d names in \"%s\" differ only in case from \"%s\"; using \"%s\"",
            Shown(dataPath).c_str(), int(matches.size()),
            Shown(folder.empty() ? "." : folder).c_str(), Shown(component).c_str(),
            Shown(matches.front()).c_str());
  }
  return matches.front();
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A text field of the password database's entry for the real user id, empty when there is none.
// getpwuid_r: the plain call's shared record may be rewritten by another thread's lookup.
std::string AccountField(char* passwd::*field) {
  struct passwd record;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &record, buffer, sizeof buffer, &found) != 0 || !found ||
      !(found->*field))
    return std::string();
  return found->*field;
}

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string Sys_ResolvePath(const std::string& dataPath) {
  if (dataPath.empty()) {
    Sys_Log(1, "Refusing an empty path");
    return std::string();
  }
  if (dataPath.find('\0') != std::string::npos) {
    Sys_Log(1, "Refusing the path \"%s\": it contains a NUL byte", Shown(dataPath).c_str());
    return std::string();
  }
  // Two leading separators name a network share ("\\srv\share"); there is nothing here it
  // could sensibly mean.
  if (dataPath.size() >= 2 && IsSeparator(dataPath[0]) && IsSeparator(dataPath[1])) {
    Sys_Log(1, "Refusing the network path \"%s\"", Shown(dataPath).c_str());
    return std::string();
  }

  std::string base;  // the real folder the components are looked up in ("" = current directory)
  size_t rest = 0;
  const unsigned char first = static_cast<unsigned char>(dataPath[0]);
  if (dataPath.size() >= 2 && dataPath[1] == ':' &&
      ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) {
    // "c:\temp\x", "C:/x" and the drive-relative "c:x" all land in the drive's folder.
    base = Sys_GetUserFolder() + "drive_" + AsciiLower(char(first)) + "/";
    rest = 2;
  } else if (IsSeparator(dataPath[0])) {
    base = "/";
    rest = 1;
  }

  std::string result = base;
  bool found = true;  // false once a component is missing: the rest stays as written
  bool any = false;
  size_t position = rest;
  while (position < dataPath.size()) {
    size_t end = position;
    while (end < dataPath.size() && !IsSeparator(dataPath[end])) ++end;
    std::string component = dataPath.substr(position, end - position);
    position = end + 1;
    if (component.empty() || component == ".") continue;
    if (found && component != "..") {
      std::string real = FindComponent(result, component, dataPath);
      if (real.empty()) {
        found = false;
      } else {
        component = real;
      }
    }
    result += component;
    result += '/';
    any = true;
  }
  // The loop leaves a separator after the last component; keep it only where the caller wrote
  // one, so "Saves\" still reads as a folder.
  const bool trailing = IsSeparator(dataPath.back());
  if (any && !trailing) result.pop_back();
  if (result.empty()) result = trailing ? "./" : ".";
  return result;
}

bool Sys_IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == '\0') return false;
  }
  return true;
}

std::string Sys_JoinPlainName(const std::string& folder, const std::string& name) {
  if (!Sys_IsPlainName(name)) {
    Sys_Log(1,
            "Refusing the name \"%s\": a plain name is needed here (no folders, drives or \"..\")",
            Shown(name).c_str());
    return std::string();
  }
  // An empty folder means the current directory, never the root.
  if (folder.empty()) return name;
  return WithTrailingSlash(folder) + name;
}

void Sys_SplitPath(const std::string& path, std::string* drive, std::string* folder,
                   std::string* baseName, std::string* extension) {
  const size_t driveLength = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  const size_t slash = path.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos || slash < driveLength ? driveLength
                                                                              : slash + 1;
  const size_t dot = path.rfind('.');
  const size_t extensionStart = dot == std::string::npos || dot < nameStart ? path.size() : dot;
  *drive = path.substr(0, driveLength);
  *folder = path.substr(driveLength, nameStart - driveLength);
  *baseName = path.substr(nameStart, extensionStart - nameStart);
  *extension = path.substr(extensionStart);
}

std::string Sys_GetProgramFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      Sys_Log(1, "Cannot find the program's folder: %s; using the current directory",
              std::strerror(errno));
      return "./";
    }
    if (size_t(length) < buffer.size()) {
      std::string path(buffer.data(), size_t(length));
      size_t slash = path.rfind('/');
      return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    }
    buffer.resize(buffer.size() * 2);  // the link may have been cut short: read it again
  }
}

std::string Sys_GetUserFolder() {
  // Read afresh each time: the environment is the configuration, and tests change it.
  std::string folder = EnvironmentValue("DUNVARROW_HOME");
  if (folder.empty()) {
    std::string data = EnvironmentValue("XDG_DATA_HOME");
    if (!data.empty() && data[0] == '/') {  // relative values are invalid and ignored
      folder = WithTrailingSlash(data) + "dunvarrow";
    } else {
      folder = WithTrailingSlash(Sys_GetHomeFolder()) + ".local/share/dunvarrow";
    }
  }
  folder = WithTrailingSlash(folder);
  if (!platform::MakeFolders(folder, 0700)) {
    Sys_Log(1, "Cannot create the user folder \"%s\": %s", Shown(folder).c_str(),
            std::strerror(errno));
  }
  return folder;
}

std::string Sys_GetHomeFolder() {
  std::string home = EnvironmentValue("HOME");
  if (home.empty()) home = AccountField(&passwd::pw_dir);
  return home.empty() ? std::string("/tmp") : home;
}

std::string Sys_GetLoginName() { return AccountField(&passwd::pw_name); }

bool Sys_SetCurrentDirectory(const char* folder) {
  return folder && *folder && chdir(folder) == 0;
}

struct SysAtomicFile {
  std::string target;
  std::string temporary;
  std::FILE* stream = nullptr;
};

namespace {

bool IsFileName(const std::string& path) { return !path.empty() && path.back() != '/'; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

SysAtomicFile* Sys_BeginAtomicWrite(const std::string& path) {
  if (!IsFileName(path)) {
    Sys_Log(1, "Cannot write \"%s\": not a file name", Shown(path).c_str());
    return nullptr;
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) {
    Sys_Log(1, "Cannot create a temporary file for \"%s\": %s", Shown(path).c_str(),
            std::strerror(errno));
    return nullptr;
  }
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    fchmod(fd, existing.st_mode & 07777);
  std::FILE* stream = fdopen(fd, "wb");
  if (!stream) {
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    Sys_Log(1, "Cannot write \"%s\": %s", Shown(path).c_str(), std::strerror(error));
    return nullptr;
  }
  return new SysAtomicFile{path, temporary, stream};
}

std::FILE* Sys_GetAtomicStream(SysAtomicFile* file) { return file ? file->stream : nullptr; }

bool Sys_EndAtomicWrite(SysAtomicFile* file, bool keep) {
  if (!file) return false;
  int error = 0;
  if (keep) {
    if (std::fflush(file->stream) != 0)
      error = errno;
    else if (std::ferror(file->stream))
      error = EIO;
    if (!error && fsync(fileno(file->stream)) != 0) error = errno;
  }
  if (std::fclose(file->stream) != 0 && keep && !error) error = errno;
  if (keep && !error && rename(file->temporary.c_str(), file->target.c_str()) != 0) error = errno;
  if (!keep || error) {
    unlink(file->temporary.c_str());
  } else {
    error = platform::SyncFolder(FolderOf(file->target));
  }
  if (error)
    Sys_Log(1, "Cannot write \"%s\": %s", Shown(file->target).c_str(), std::strerror(error));
  delete file;
  return keep && !error;
}

bool Sys_WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  if (!IsFileName(path)) {
    Sys_Log(1, "Cannot write \"%s\": not a file name", Shown(path).c_str());
    return false;
  }
  const std::string folder = FolderOf(path);
  if (!platform::MakeFolders(folder, 0700)) {
    Sys_Log(1, "Cannot create the folder \"%s\": %s", Shown(folder).c_str(), std::strerror(errno));
    return false;
  }
  SysAtomicFile* file = Sys_BeginAtomicWrite(path);
  if (!file) return false;
  // A short write leaves its mark on the stream, which ending the write reports.
  if (size > 0) std::fwrite(data, 1, size, file->stream);
  return Sys_EndAtomicWrite(file, true);
}

bool platform::MakeFolders(const std::string& folder, unsigned mode) {
  std::string partial;
  size_t start = 0;
  while (start <= folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    partial = folder.substr(0, end);
    if (!partial.empty() && mkdir(partial.c_str(), mode_t(mode)) != 0 && errno != EEXIST)
      return false;
    start = end + 1;
  }
  struct stat info;
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
