// The other side of the single-instance socket, as a second program would ask it.
#pragma once

#include <stddef.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Platform.h"

namespace test_support {

// The abstract socket address of a registered message name.
inline socklen_t AbstractAddress(const std::string& name, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path + 1, name.data(), name.size());
  return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Connects to an abstract socket and reads the 4-byte little-endian answer; -1 on any failure
// (5 s at most).
inline int64_t AskSocket(const std::string& socketName) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  timeval timeout = {5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_un address;
  socklen_t length = AbstractAddress(socketName, &address);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return -1;
  }
  unsigned char bytes[4];
  size_t got = 0;
  while (got < 4) {
    ssize_t n = read(fd, bytes + got, 4 - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  if (got != 4) return -1;
  return int64_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                 uint32_t(bytes[3]) << 24);
}

// Asks the game that registered the message, as another start of the game would: on the
// socket this process's environment names for it.
inline int64_t AskSingleInstance(const std::string& messageName) {
  return AskSocket(Sys_MessageSocketName(messageName));
}

// Gives the games this process starts from now on (in the process or as programs it runs) a
// single-instance socket no other game on the machine uses.
inline void UseUniqueInstanceTag() {
  static int starts = 0;
  const std::string tag = "test-" + std::to_string(getpid()) + "-" + std::to_string(++starts);
  setenv("DUNVARROW_INSTANCE_TAG", tag.c_str(), 1);
}

}  // namespace test_support
