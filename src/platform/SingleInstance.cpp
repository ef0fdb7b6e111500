// Registered window messages, and the abstract Unix socket through which another process asks
// a running instance the question the message stands for.
//
// Each registered name listens on the abstract socket of that name. The main loop serves the
// queries while it peeks messages: every waiting connection gets the 4 bytes (little-endian)
// the main window's procedure answers to the message, then is closed. Nothing blocks: the
// sockets are non-blocking and 4 bytes always fit into a fresh connection's send buffer.
#include <errno.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/SdlPlatform.h"

namespace {

struct RegisteredMessage {
  std::string name;
  int listener = -1;
};

std::vector<RegisteredMessage> gMessages;
bool gCloseAtExitRegistered = false;

void CloseListeners() {
  for (RegisteredMessage& message : gMessages) {
    if (message.listener >= 0) close(message.listener);
    message.listener = -1;
  }
}

// Another process holding the name is a normal situation (a second instance): warn and go on.
int Listen(const std::string& messageName) {
  const std::string name = Sys_MessageSocketName(messageName);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (name.size() + 1 > sizeof address.sun_path) {
    Sys_Log(2, "The message name \"%s\" is too long for a socket name; no other process can ask it",
            name.c_str());
    return -1;
  }
  // Abstract namespace: a leading zero byte, then the name, no terminator.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    Sys_Log(2, "Cannot open the socket for \"%s\": %s", name.c_str(), std::strerror(errno));
    return -1;
  }
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 8) != 0) {
    Sys_Log(2, "Cannot listen as \"%s\" (another instance may be running): %s", name.c_str(),
            std::strerror(errno));
    close(listener);
    return -1;
  }
  if (!gCloseAtExitRegistered) {
    gCloseAtExitRegistered = true;
    std::atexit(&CloseListeners);
  }
  return listener;
}

UINT MessageNumber(size_t index) { return UINT(0xC000 + index); }

void Answer(int connection, UINT message) {
  SysWindow* main = platform::MainWindow();
  uint32_t answer = main ? uint32_t(Sys_SendMessage(main, message, 0, 0)) : 0;
  unsigned char bytes[4] = {uint8_t(answer), uint8_t(answer >> 8), uint8_t(answer >> 16),
                            uint8_t(answer >> 24)};
  // A client that went away early is its own affair: no SIGPIPE, no retry.
  ssize_t sent = send(connection, bytes, sizeof bytes, MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)sent;
  close(connection);
}

}  // namespace

std::string Sys_MessageSocketName(const std::string& name) {
  const char* tag = std::getenv("DUNVARROW_INSTANCE_TAG");
  return tag && *tag ? name + "#" + tag : name;
}

UINT Sys_RegisterWindowMessage(const char* name) {
  if (!name || !*name) {
    Sys_Log(1, "Cannot register a window message without a name");
    return 0;
  }
  for (size_t i = 0; i < gMessages.size(); ++i) {
    if (gMessages[i].name == name) return MessageNumber(i);
  }
  if (gMessages.size() >= 0x4000) {
    Sys_Log(1, "Too many registered window messages");
    return 0;
  }
  RegisteredMessage message;
  message.name = name;
  message.listener = Listen(message.name);
  gMessages.push_back(message);
  return MessageNumber(gMessages.size() - 1);
}

void platform::ServeSingleInstanceQueries() {
  for (size_t i = 0; i < gMessages.size(); ++i) {
    // A burst of clients is served over several peeks rather than stalling one.
    for (int served = 0; served < 16 && gMessages[i].listener >= 0; ++served) {
      int connection = accept4(gMessages[i].listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (connection < 0) break;  // EAGAIN: nobody waiting (other errors: try next peek)
      Answer(connection, MessageNumber(i));
    }
  }
}
