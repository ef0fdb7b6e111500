// A full disk without a small file system of its own: while this lives, no file of the process
// grows past the given size (RLIMIT_FSIZE), and a write that would fails with EFBIG instead of
// raising SIGXFSZ, which is ignored meanwhile. Pipes and terminals are not limited.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace test_support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &Saved);
    SavedSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = Saved;
    limited.rlim_cur = bytes;
    Active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Saved);
    signal(SIGXFSZ, SavedSignal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool IsActive() const { return Active; }

 private:
  rlimit Saved{};
  void (*SavedSignal)(int) = SIG_DFL;
  bool Active = false;
};

}  // namespace test_support
