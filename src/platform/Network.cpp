// Host names, IPv4 stream sockets and priorities for the network lightmap computation.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace {

// The socket calls report through an optional pointer: 0 on success, so a value left from an
// earlier call is not mistaken for a new failure.
void SetError(int* error, int value) {
  if (error) *error = value;
}

sockaddr_in MakeAddress(uint32_t address, int port) {
  sockaddr_in result = {};
  result.sin_family = AF_INET;
  result.sin_port = htons(uint16_t(port));
  result.sin_addr.s_addr = htonl(address);
  return result;
}

// Reading SO_ERROR also clears it, so the value returned here is not reported by the socket a
// second time.
int PendingError(int socket) {
  int value = 0;
  socklen_t size = sizeof value;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &value, &size) != 0) return errno;
  return value;
}

}  // namespace

std::string Sys_GetHostName() {
  char name[2049];
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  name[sizeof name - 1] = '\0';  // a cut name need not be terminated
  return name;
}

bool Sys_ResolveHostName(const char* name) {
  std::vector<uint32_t> addresses;
  return Sys_ResolveHostAddresses(name, addresses);
}

// The error is a getaddrinfo code (EAI_...), not an errno value, so strerror does not fit it.
bool Sys_ResolveHostAddresses(const char* name, std::vector<uint32_t>& addresses, int* error) {
  addresses.clear();
  SetError(error, 0);
  if (!name || !name[0]) {
    SetError(error, EAI_NONAME);
    return false;
  }
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  // Without a socket type the resolver lists each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int result = getaddrinfo(name, nullptr, &hints, &found);
  if (result != 0) {
    SetError(error, result);
    return false;
  }
  for (addrinfo* entry = found; entry; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
    const uint32_t address =
        ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
    // Repeats are dropped while the resolver's order of preference is kept.
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
      addresses.push_back(address);
  }
  freeaddrinfo(found);
  return !addresses.empty();
}

bool Sys_IsDottedAddress(const char* text) {
  in_addr parsed;
  // inet_pton wants all four decimal parts, so short forms such as "127.1" are refused.
  return text && inet_pton(AF_INET, text, &parsed) == 1;
}

std::string Sys_AddressText(uint32_t address) {
  char text[INET_ADDRSTRLEN] = "";
  const in_addr value = {htonl(address)};
  inet_ntop(AF_INET, &value, text, sizeof text);
  return text;
}

bool Sys_IsLoopbackAddress(uint32_t address) { return (address >> 24) == 127; }

SysSocket Sys_CreateStreamSocket(int* error) {
  const int result = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  SetError(error, result < 0 ? errno : 0);
  return result < 0 ? SYS_NO_SOCKET : result;
}

bool Sys_SetSendTimeout(SysSocket socket, int milliseconds, int* error) {
  // 1500 ms becomes 1 s and 500000 us. A zero time means that sends wait without limit.
  timeval time = {milliseconds / 1000, (milliseconds % 1000) * 1000};
  const bool ok = setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &time, sizeof time) == 0;
  SetError(error, ok ? 0 : errno);
  return ok;
}

bool Sys_BindSocket(SysSocket socket, uint32_t address, int port, bool listening, int* error) {
  if (listening) {
    const int on = 1;
    // Lets a restarted listener take its port again while old connections still linger in
    // TIME_WAIT.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  const sockaddr_in where = MakeAddress(address, port);
  const bool ok = bind(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
  SetError(error, ok ? 0 : errno);
  return ok;
}

bool Sys_ConnectSocket(SysSocket socket, uint32_t address, int port, int timeoutMs, int* error) {
  // A blocking connect to a silent host waits for minutes; the thread must stay answerable.
  const int flags = fcntl(socket, F_GETFL);
  // The connect then returns at once with EINPROGRESS, and poll does the waiting, bounded by
  // timeoutMs.
  fcntl(socket, F_SETFL, flags | O_NONBLOCK);
  const sockaddr_in where = MakeAddress(address, port);
  int result = connect(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where);
  int failure = result == 0 ? 0 : errno;
  if (failure == EINPROGRESS) {
    pollfd entry = {socket, POLLOUT, 0};
    do {
      // An interrupted wait starts over with the full timeout, so signals can stretch the total.
      result = poll(&entry, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
      failure = ETIMEDOUT;
    else if (result < 0)
      failure = errno;
    else
      failure = PendingError(socket);
  }
  // The caller's blocking mode comes back on success and failure alike. The failure is already
  // stored, so this call cannot overwrite it through errno.
  fcntl(socket, F_SETFL, flags);
  SetError(error, failure);
  return failure == 0;
}

bool Sys_IsConnectionRefused(int error) { return error == ECONNREFUSED; }

bool Sys_ListenSocket(SysSocket socket, int backlog, int* error) {
  const bool ok = listen(socket, backlog) == 0;
  SetError(error, ok ? 0 : errno);
  return ok;
}

SysSocket Sys_AcceptSocket(SysSocket listening, uint32_t* peerAddress, int* error) {
  sockaddr_in from = {};
  socklen_t size = sizeof from;
  // The accepted socket is non-blocking, unlike one from Sys_CreateStreamSocket, so a send on it
  // can fail with EAGAIN when the buffer is full.
  const int result = accept4(listening, reinterpret_cast<sockaddr*>(&from), &size,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
  SetError(error, result < 0 ? errno : 0);
  if (result < 0) return SYS_NO_SOCKET;
  if (peerAddress) *peerAddress = ntohl(from.sin_addr.s_addr);
  return result;
}

// May take fewer bytes than asked, so the caller must send the rest. MSG_NOSIGNAL turns a closed
// peer into EPIPE instead of a SIGPIPE that would end the process.
long Sys_SendSocket(SysSocket socket, const void* bytes, size_t size, int* error) {
  const ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL);
  SetError(error, sent < 0 ? errno : 0);
  return long(sent);
}

// Never waits, whatever the socket's mode: -2 means nothing has arrived yet, -1 a failure, and 0
// for a non-empty buffer that the peer has finished sending.
long Sys_ReceiveSocket(SysSocket socket, void* bytes, size_t size, int* error) {
  ssize_t got;
  do {
    got = recv(socket, bytes, size, MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  SetError(error, got < 0 ? errno : 0);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return -2;
  return long(got);
}

// Gives the port the system chose after a bind to port 0; 0 means the query failed.
int Sys_GetSocketPort(SysSocket socket) {
  sockaddr_in where = {};
  socklen_t size = sizeof where;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&where), &size) != 0) return 0;
  return ntohs(where.sin_port);
}

void Sys_CloseSocket(SysSocket socket) {
  if (socket < 0) return;
  // Ends the connection even when another descriptor still refers to the socket, which close alone
  // would not do.
  shutdown(socket, SHUT_RDWR);
  close(socket);
}

int Sys_PollSockets(sSysSocketPoll* sockets, int count, int timeoutMs) {
  std::vector<pollfd> entries(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    entries[size_t(i)] = {sockets[i].socket, POLLIN, 0};
    // Results are cleared before the wait, so a timeout or failure leaves no stale flags.
    sockets[i].readable = false;
    sockets[i].error = 0;
  }
  int result;
  do {
    result = poll(entries.data(), nfds_t(entries.size()), timeoutMs);
  } while (result < 0 && errno == EINTR);
  if (result <= 0) return result;
  for (int i = 0; i < count; ++i) {
    const short events = entries[size_t(i)].revents;
    // A hang-up counts as readable, so the caller goes on to receive and meets the end of the
    // stream there.
    sockets[i].readable = (events & (POLLIN | POLLHUP)) != 0;
    // POLLNVAL means the descriptor is not open, so there is no socket to ask for its error.
    if (events & (POLLERR | POLLNVAL))
      sockets[i].error = (events & POLLNVAL) ? EBADF : PendingError(sockets[i].socket);
  }
  return result;
}

int32_t Sys_GetPriorityClass() {
  // -1 is also a valid nice value; only errno, cleared first, tells it from a failure.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  if (nice == -1 && errno != 0) return 0x20;
  // Higher nice means lower priority: 10 gives 0x4000, 0 gives 0x20, -10 gives 0x8000 and -20
  // gives 0x80.
  if (nice >= 15) return 0x40;
  if (nice >= 5) return 0x4000;
  if (nice > -5) return 0x20;
  if (nice > -15) return 0x8000;
  return 0x80;
}

void Sys_SetCurrentThreadPriority(int32_t priority) {
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, 0);
  if (base == -1 && errno != 0) return;
  // Each step of the thread priority is a few nice steps; idle is as low as the system goes.
  const int nice = priority <= -15 ? 19 : std::clamp(base - priority * 5, -20, 19);
  // Linux keeps a nice value per thread, so the thread id limits the change to the caller. Raising
  // priority may need privileges; a refusal leaves it as it was.
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), nice);
}
