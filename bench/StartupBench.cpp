// Start-up to the first frame, each start a process of its own: the game program, straight into
// its first level, until it logs its first frame's "Start-up:" line; and in the same run its floor,
// a bare SDL window program, until it has presented one cleared frame. Both start in the bench's
// environment (its display, or the offscreen driver when there is none), the game in its own
// folder with a user folder and single-instance tag of its own. The game's own stopwatch total
// (from its first line of code, not from the launch) goes into the counter "logged_ms".
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The programs beside the bench's own: the bench in build/bench, the game in build.
fs::path BenchFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

struct sLaunch {
  bool Seen = false;  // the awaited line came before the program ended or the time was up
  double Seconds = 0;
  std::string Log;
};

// Starts the program with its stderr piped back and waits (at most a minute) for the text in its
// log; the program is then ended, by SIGKILL when it is still running.
sLaunch Launch(const fs::path& program, const char* argument, const fs::path& folder,
               const fs::path& home, const char* text) {
  sLaunch launch;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return launch;
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 1);
    dup2(pipeFds[1], 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("DUNVARROW_HOME", home.c_str(), 1);
    setenv("DUNVARROW_SKIP_TITLE", "1", 1);
    setenv("DUNVARROW_NO_DIALOGS", "1", 1);
    setenv("DUNVARROW_INSTANCE_TAG", ("startup-bench-" + std::to_string(getppid())).c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return launch;
  }
  const Clock::time_point end = start + std::chrono::seconds(60);
  bool ended = false;
  while (!ended && Clock::now() < end) {
    pollfd fd = {pipeFds[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) {
      ended = true;
      break;
    }
    launch.Log.append(buffer, size_t(n));
    const size_t found = launch.Log.find(text);
    // The whole line: the game's stopwatch line ends with its total.
    if (found != std::string::npos && launch.Log.find('\n', found) != std::string::npos) {
      launch.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
      launch.Seen = true;
      break;
    }
  }
  close(pipeFds[0]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return launch;
}

// A fresh user folder for one start; gone with the object.
struct sHome {
  sHome() {
    char pattern[] = "/tmp/dunvarrow-startup-XXXXXX";
    if (mkdtemp(pattern)) Path = pattern;
  }
  ~sHome() {
    std::error_code ignored;
    if (!Path.empty()) fs::remove_all(Path, ignored);
  }
  fs::path Path;
};

void RunStarts(benchmark::State& state, const fs::path& program, const char* argument,
               const char* text, bool game) {
  if (!fs::exists(program)) {
    state.SkipWithError(("no program " + program.string()).c_str());
    return;
  }
  double logged = 0;
  const std::regex total("Start-up: .*total (\\d+) ms");
  for (auto _ : state) {
    sHome home;
    const sLaunch launch = Launch(program, argument, program.parent_path(), home.Path, text);
    if (!launch.Seen) {
      state.SkipWithError(("no first frame logged: " + launch.Log.substr(0, 2000)).c_str());
      return;
    }
    state.SetIterationTime(launch.Seconds);
    std::smatch match;
    if (game && std::regex_search(launch.Log, match, total)) logged += std::stod(match[1]);
  }
  if (game)
    state.counters["logged_ms"] = benchmark::Counter(logged, benchmark::Counter::kAvgIterations);
}

void BM_StartupGameFirstFrame(benchmark::State& state) {
  RunStarts(state, BenchFolder().parent_path() / "dunvarrow", "window", "Start-up: ", true);
}
BENCHMARK(BM_StartupGameFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartupPlainWindowFrame(benchmark::State& state) {
  RunStarts(state, BenchFolder() / "dunvarrow_plain_window", nullptr, "First frame", false);
}
BENCHMARK(BM_StartupPlainWindowFrame)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
