// Host names for the network lightmap computation.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/Platform.h"

std::string Sys_GetHostName() {
  char name[2049];
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  name[sizeof name - 1] = '\0';  // a cut name need not be terminated
  return name;
}

bool Sys_ResolveHostName(const char* name) {
  if (!name || !name[0]) return false;
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0) return false;
  freeaddrinfo(found);
  return true;
}
