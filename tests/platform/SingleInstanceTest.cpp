// The single-instance query: another process connects to the abstract socket named after the
// registered message and reads the 4 bytes the window procedure answers.
#include <gtest/gtest.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/Platform.h"
#include "platform/PlatformTestWindow.h"
#include "support/SingleInstanceClient.h"

namespace {

using platform_test::TestWindow;
using test_support::AbstractAddress;
using test_support::AskSocket;

// A name no earlier registration in this process (a repeated run) and no other process has.
std::string UniqueName(const char* what) {
  static int made = 0;
  return std::string("<Dunvarrow_test_") + what + "_" + std::to_string(getpid()) + "_" +
         std::to_string(++made) + ">";
}

// Peeks on this thread, as the main loop does, while a client asks from another.
int64_t AskSocketWhilePeeking(const std::string& socketName) {
  std::atomic<int64_t> answer{-2};
  std::thread client([&] { answer = AskSocket(socketName); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (answer == -2 && std::chrono::steady_clock::now() < deadline) {
    TestWindow::PeekAll();
    Sys_Sleep(1);
  }
  client.join();
  return answer;
}

int64_t AskWhilePeeking(const std::string& name) {
  return AskSocketWhilePeeking(Sys_MessageSocketName(name));
}

TEST(RegisteredMessages, SameNameSameNumber) {
  std::string first = UniqueName("numbers_a");
  std::string second = UniqueName("numbers_b");
  UINT a = Sys_RegisterWindowMessage(first.c_str());
  UINT b = Sys_RegisterWindowMessage(second.c_str());
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(Sys_RegisterWindowMessage(first.c_str()), a);
  EXPECT_EQ(Sys_RegisterWindowMessage(""), 0u);
  EXPECT_EQ(Sys_RegisterWindowMessage(nullptr), 0u);
}

TEST(SingleInstance, AnswersWithTheWindowProcedureResult) {
  std::string name = UniqueName("answer");
  UINT message = Sys_RegisterWindowMessage(name.c_str());
  ASSERT_NE(message, 0u);
  TestWindow::answeredMessage = message;
  TestWindow::answer = 0x424D5144;
  TestWindow window;
  ASSERT_NE(window.handle, nullptr);
  EXPECT_EQ(AskWhilePeeking(name), 0x424D5144);
  // A second query is served as well: the listener stays open.
  EXPECT_EQ(AskWhilePeeking(name), 0x424D5144);
}

TEST(SingleInstance, AnswersZeroWithoutAWindow) {
  std::string name = UniqueName("nowindow");
  ASSERT_NE(Sys_RegisterWindowMessage(name.c_str()), 0u);
  EXPECT_EQ(AskWhilePeeking(name), 0);
}

std::vector<std::pair<int, std::string>> gLogged;
void Capture(int kind, const char* text) { gLogged.emplace_back(kind, text); }

TEST(SingleInstance, NameTakenByAnotherInstanceWarnsAndGoesOn) {
  std::string name = UniqueName("taken");
  int holder = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  sockaddr_un address;
  socklen_t length = AbstractAddress(Sys_MessageSocketName(name), &address);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), length), 0);
  gLogged.clear();
  Sys_SetLogHandler(&Capture);
  UINT message = Sys_RegisterWindowMessage(name.c_str());
  Sys_SetLogHandler(nullptr);
  close(holder);
  EXPECT_GE(message, 0xC000u);
  ASSERT_EQ(gLogged.size(), 1u);
  EXPECT_EQ(gLogged[0].first, 2);
  EXPECT_NE(gLogged[0].second.find(name), std::string::npos);
}

// A game under test listens on its tagged socket only: a query for the plain name, as the real
// game is asked, reaches nothing of it.
TEST(SingleInstance, ATaggedNameListensOnlyUnderItsTag) {
  std::string name = UniqueName("tagged");
  const std::string tag = "tag" + std::to_string(getpid());
  setenv("DUNVARROW_INSTANCE_TAG", tag.c_str(), 1);
  const std::string socketName = Sys_MessageSocketName(name);
  const UINT message = Sys_RegisterWindowMessage(name.c_str());
  unsetenv("DUNVARROW_INSTANCE_TAG");
  ASSERT_NE(message, 0u);
  EXPECT_EQ(AskSocketWhilePeeking(socketName), 0);
  EXPECT_EQ(AskSocketWhilePeeking(name), -1);
}

}  // namespace
