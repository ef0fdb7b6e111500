// Files and folders: the system calls behind the engine's file utilities, archives and chunk
// files.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/SystemPlatform.h"

namespace {

// The user folder this process has locked, and the open lock file that holds the lock.
std::string gLockedFolder;
int gLockDescriptor = -1;

}  // namespace

bool Sys_LockUserFolder() {
  const std::string folder = Sys_GetUserFolder();
  if (gLockDescriptor >= 0 && folder == gLockedFolder) return true;
  const std::string path = folder + ".lock";
  // Close-on-exec: a program this one starts must not go on holding the lock after it ends.
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    Sys_Log(2, "Cannot open the lock file \"%s\": %s; another game on this user folder would "
               "go unnoticed", path.c_str(), std::strerror(errno));
    return true;
  }
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(descriptor);
    if (error == EWOULDBLOCK) return false;
    Sys_Log(2, "Cannot lock \"%s\": %s; another game on this user folder would go unnoticed",
            path.c_str(), std::strerror(error));
    return true;
  }
  if (gLockDescriptor >= 0) close(gLockDescriptor);
  gLockDescriptor = descriptor;
  gLockedFolder = folder;
  return true;
}

bool Sys_GetFileInfo(const std::string& path, SysFileInfo* info, bool followLinks) {
  struct stat status;
  if ((followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) != 0)
    return false;
  info->isFolder = S_ISDIR(status.st_mode);
  info->isLink = S_ISLNK(status.st_mode);
  info->size = int64_t(status.st_size);
  info->modifiedNs = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  return true;
}

bool Sys_ListFolder(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  while (struct dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names->emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names->begin(), names->end());
  return true;
}

bool Sys_RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool Sys_RemoveFolder(const std::string& path) { return rmdir(path.c_str()) == 0; }

bool Sys_MakeFolders(const std::string& path) { return platform::MakeFolders(path, 0755); }

bool Sys_RenameFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

// A rename lasts only once the folder entry that records it is on the disk. A file system that
// cannot sync a folder at all (EINVAL) keeps its entries as well as it can.
int platform::SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return error;
}

bool Sys_SyncFolder(const std::string& folder) { return platform::SyncFolder(folder) == 0; }

bool Sys_SyncStream(std::FILE* file) {
  if (!file || std::fflush(file) != 0 || std::ferror(file)) return false;
  return fsync(fileno(file)) == 0;
}

std::string Sys_MakeTempFile(const char* prefix) {
  std::string pattern = Sys_GetUserFolder() + prefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    Sys_Log(1, "Cannot make a temporary file \"%s\": %s", pattern.c_str(), std::strerror(errno));
    return std::string();
  }
  close(descriptor);
  return std::string(name.data());
}

namespace {

// The realpath of the path's deepest existing part with the rest appended as written; sets
// *dotSteps when that rest holds a "." or "..".
std::string ResolveExistingPart(const std::string& path, bool* dotSteps) {
  // Walk up to the deepest part that exists, resolve it, then put the rest back.
  std::string existing = path.empty() ? std::string(".") : path;
  std::string rest;
  for (;;) {
    char resolved[PATH_MAX];
    if (realpath(existing.c_str(), resolved)) {
      std::string result = resolved;
      if (!rest.empty()) {
        if (result.empty() || result.back() != '/') result += '/';
        result += rest;
      }
      return result;
    }
    while (existing.size() > 1 && existing.back() == '/') existing.pop_back();
    size_t slash = existing.rfind('/');
    std::string last = slash == std::string::npos ? existing : existing.substr(slash + 1);
    if (last == "." || last == "..") *dotSteps = true;
    rest = rest.empty() ? last : last + "/" + rest;
    if (slash == std::string::npos) {
      existing = ".";
    } else if (slash == 0) {
      if (existing == "/") return std::string();
      existing = "/";
    } else {
      existing.resize(slash);
    }
  }
}

// An absolute path without its "." and ".." steps, taken out as text ("/.." is "/").
std::string WithoutDotSteps(const std::string& path) {
  std::vector<std::string> steps;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string step = path.substr(start, end - start);
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& step : steps) result += "/" + step;
  return result.empty() ? std::string("/") : result;
}

}  // namespace

std::string Sys_CanonicalPath(const std::string& path) {
  bool dotSteps = false;
  std::string result = ResolveExistingPart(path, &dotSteps);
  if (!dotSteps || result.empty()) return result;
  // A ".." may lead back into folders that exist, and links there must be resolved too; the
  // second pass finds no dot steps, as neither its input nor realpath's output holds any.
  return ResolveExistingPart(WithoutDotSteps(result), &dotSteps);
}

bool Sys_NameMatches(const char* pattern, const char* name) {
  return fnmatch(pattern, name, FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

int Sys_DuplicateDescriptor(std::FILE* file) {
  if (!file) return -1;
  std::fflush(file);
  return dup(fileno(file));
}

std::FILE* Sys_OpenDescriptor(int descriptor, const char* mode) {
  if (descriptor < 0) return nullptr;
  return fdopen(descriptor, mode);
}

void Sys_CloseDescriptor(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}
