// SIGINT and SIGTERM become a close request in the message queue, so the game shuts down in
// order. The handler only records the signal: nothing else is safe inside it.
#include <SDL.h>

#include <atomic>
#include <csignal>

#include "platform/SdlPlatform.h"

namespace {

std::atomic<int> gPendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal flag must be lock-free");

void OnTerminationSignal(int signalNumber) {
  int expected = 0;
  if (!gPendingSignal.compare_exchange_strong(expected, signalNumber)) {
    // The first request has not been taken yet: the main loop is stuck, so a second signal
    // ends the program the usual way.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
  }
}

}  // namespace

void Sys_InstallSignalHandlers() {
  // SDL would otherwise turn the signals into SDL_QUIT on its own terms.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action = {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int platform::TakePendingSignal() { return gPendingSignal.exchange(0); }
