// The game program end to end: started in a window on the offscreen driver, it shows an empty
// black frame, answers the single-instance query, and ends cleanly on SIGINT or when the game
// stops running.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/Game.h"
#include "app/MainWindow.h"
#include "app/UserInterfaceLayer.h"
#include "core/Console.h"
#include "navigation/PathCalculator.h"
#include "properties/FeelManager.h"
#include "render/Camera.h"
#include "sound/SoundEngine.h"
#include "support/SingleInstanceClient.h"
#include "world/ObjectManager.h"

namespace {

// The game started inside this test program reads the demo's settings as the real program does:
// its data folder from the program's working folder, and its standard settings file from the
// user folder, which is read before the folder of the program (here the test program's).
void UseTheDemoSettings() {
  const char* game = std::getenv("DUNVARROW_GAME");
  const char* home = std::getenv("DUNVARROW_HOME");
  ASSERT_NE(game, nullptr);
  ASSERT_NE(home, nullptr);
  const std::filesystem::path gameFolder = std::filesystem::path(game).parent_path();
  std::filesystem::current_path(gameFolder);
  std::filesystem::create_directories(home);
  std::filesystem::copy_file(gameFolder / "standard_game.feel",
                             std::filesystem::path(home) / "standard_game.feel",
                             std::filesystem::copy_options::overwrite_existing);
}

// Whether the texts appear in the log in the given order.
::testing::AssertionResult InOrder(const std::string& log, std::initializer_list<const char*> texts) {
  size_t at = 0;
  for (const char* text : texts) {
    size_t found = log.find(text, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "\"" << text << "\" missing or out of order in:\n"
                                           << log;
    at = found + std::strlen(text);
  }
  return ::testing::AssertionSuccess();
}

// Runs main-loop passes until the loop ends or the pass budget is spent.
bool RunUntilEnd(int* exitCode, int passes = 200) {
  for (int i = 0; i < passes; i++)
    if (!RunMainLoopPass(exitCode)) return true;
  return false;
}

TEST(GameProgram, OpensTheGameWindowAndDrawsABlackFrame) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  ASSERT_NE(gGame.Window, nullptr);
  EXPECT_FALSE(gGame.FullScreen);
  RECT client;
  ASSERT_TRUE(Sys_GetClientRect(gGame.Window, &client));
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);
  EXPECT_EQ(Sys_GetWindowText(gGame.Window), "The Ferryman's Toll");
  EXPECT_GE(gGame.GLContextSlot, 0);

  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));  // serves the start request
  EXPECT_TRUE(gUserInterfaceLayer.GameRunning);
  EXPECT_EQ(gGame.LoadingState, 0);

  // Paint the buffer red first, so black can only come from the frame itself.
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(gGame.CurrentFrame, 1u);
  unsigned char pixel[4] = {9, 9, 9, 9};
  glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);

  // SIGINT arrives as a window close: the window goes, WM_QUIT ends the loop with status 0.
  std::raise(SIGINT);
  ASSERT_TRUE(RunUntilEnd(&exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(gMainCamera, nullptr);
  EXPECT_EQ(gGame.GLContextSlot, -1);
}

TEST(GameProgram, ClosesDownInOrderWhenTheGameStopsRunning) {
  UseTheDemoSettings();
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  EXPECT_TRUE(gPathCalculator.IsRunning());
  EXPECT_TRUE(gSoundEngine.IsRunning());
  int exitCode = -1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_TRUE(gGame.GameStarted);
  for (int i = 0; i < 5; i++) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(gGame.CurrentFrame, 5u);
  EXPECT_GT(gObjectManager->GameUpdateCount, 0u) << "frames ran without a world update";

  testing::internal::CaptureStderr();
  gGame.SetRunning(false);  // what a script's quit request does
  const bool ended = RunUntilEnd(&exitCode);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(gGame.LoadingState, 0);
  EXPECT_FALSE(Sys_IsWindow(gGame.Window));
  EXPECT_TRUE(InOrder(log, {"releasing server", "Client SA_STOP in", "...done in",
                            "releasing glskc", "Closing game... (freeing video memory)",
                            "...done in", "releasing engine", "releasing sound engine",
                            "...done in"}));
  EXPECT_FALSE(gSoundEngine.IsRunning());
  EXPECT_FALSE(gPathCalculator.IsRunning());
  EXPECT_EQ(gConsole, nullptr);
  EXPECT_EQ(gFeelManager, nullptr);
  EXPECT_EQ(gObjectManager, nullptr);
}

// The real program, as a separate process.
class GameProcess {
 public:
  explicit GameProcess(const char* argument) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(pipeFds[1], 2);
      close(pipeFds[0]);
      close(pipeFds[1]);
      const char* game = std::getenv("DUNVARROW_GAME");
      execl(game, game, argument, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeFds[1]);
    output = pipeFds[0];
  }
  ~GameProcess() {
    if (pid > 0 && !reaped) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (output >= 0) close(output);
  }

  // Reads the program's log until the text appears or the time is up.
  bool WaitForLog(const char* text, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (log.find(text) != std::string::npos) return true;
      pollfd fd = {output, POLLIN, 0};
      if (poll(&fd, 1, 100) > 0) {
        char buffer[4096];
        ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0) return log.find(text) != std::string::npos;
        log.append(buffer, size_t(n));
      }
    }
    return false;
  }

  // The exit status, or -1 when the process did not end in time or did not exit normally.
  int WaitForExit(int seconds) {
    for (int i = 0; i < seconds * 10; i++) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      WaitForLog("\x01", 0);  // keep draining the log so the program never blocks on it
      usleep(100000);
    }
    return -1;
  }

  pid_t pid = -1;
  int output = -1;
  bool reaped = false;
  std::string log;
};

TEST(GameProgram, RunningGameAnswersTheSingleInstanceQueryAndEndsOnSigint) {
  ASSERT_NE(std::getenv("DUNVARROW_GAME"), nullptr);
  GameProcess game("window");
  ASSERT_GT(game.pid, 0);
  ASSERT_TRUE(game.WaitForLog("Context\n", 60)) << game.log;
  ASSERT_TRUE(game.WaitForLog("Starting game...\n", 30)) << game.log;
  EXPECT_TRUE(InOrder(game.log, {"Starting game... (CGame init)", "Starting game... (CGame sReinit)",
                                 "Starting game... (creating savegame)",
                                 "Starting game... (setting time processing)",
                                 "Starting game... (initializing video memory)",
                                 "Renderer\nOpenGL ", "Context\nR8G8B8", "Starting game...\n"}));
  // The demo's three template files and the thirteen built-in templates.
  EXPECT_NE(game.log.find("All registered templates: 16\n"), std::string::npos) << game.log;

  EXPECT_EQ(test_support::AskSingleInstance(kSingleInstanceMessageName), 0x424D5144);

  kill(game.pid, SIGINT);
  EXPECT_EQ(game.WaitForExit(30), 0) << game.log;
}

}  // namespace
