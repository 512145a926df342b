#include "platform/terminal/terminal_guard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

struct SignalRule {
  int number;
  bool crash;  // ends the process as the signal would, after restoring
};

constexpr SignalRule GUARDED_SIGNALS[] = {
    {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGQUIT, true}, {SIGSEGV, true},
    {SIGABRT, true}, {SIGBUS, true},   {SIGFPE, true},  {SIGILL, true},
};

// What the handlers may touch: the engaged guard and whether a break came.
TerminalGuard* volatile engagedGuard = nullptr;
// The first break signal that arrived, 0 before any. Later ones change
// nothing: a closed terminal window often sends SIGHUP twice.
volatile sig_atomic_t breakSeen = 0;

bool IsCrashSignal(int number) {
  for (const SignalRule& rule : GUARDED_SIGNALS) {
    if (rule.number == number) return rule.crash;
  }
  return false;
}

extern "C" void HandleGuardedSignal(int number) {
  // A break is only noted: the program ends its own way, after whatever
  // it must still do (the editor saves a changed bank first).
  if (!IsCrashSignal(number)) {
    if (breakSeen == 0) breakSeen = number;
    return;
  }
  if (TerminalGuard* guard = engagedGuard) guard->RestoreFromSignal();
  // The disposition is the default again (SA_RESETHAND): the signal,
  // blocked while this handler runs, ends the process once it returns.
  raise(number);
}

extern "C" void RestoreAtExit() {
  if (TerminalGuard* guard = engagedGuard) guard->Release(true);
}

sigset_t BreakSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const SignalRule& rule : GUARDED_SIGNALS) {
    if (!rule.crash) sigaddset(&set, rule.number);
  }
  return set;
}

using Clock = std::chrono::steady_clock;

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      if (put == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

bool TerminalGuard::Engage(int input, int output) {
  if (engaged_) return true;
  if (engagedGuard != nullptr) {
    errno = EBUSY;
    return false;
  }
  if (tcgetattr(input, &saved_) != 0) return false;
  input_ = input;
  output_ = output;
  restoreLength_ = 0;
  breakSeen = 0;
  engagedGuard = this;
  // Exit hooks cannot be removed, so one serves the whole process.
  static bool exitHookInstalled = false;
  if (!exitHookInstalled) exitHookInstalled = std::atexit(RestoreAtExit) == 0;

  static_assert(std::size(GUARDED_SIGNALS) == SIGNAL_COUNT);
  std::size_t slot = 0;
  for (const SignalRule& rule : GUARDED_SIGNALS) {
    struct sigaction handler {};
    handler.sa_handler = HandleGuardedSignal;
    sigfillset(&handler.sa_mask);
    // No SA_RESTART: a blocked read or write returns, so a break is seen.
    handler.sa_flags = rule.crash ? SA_RESETHAND : 0;
    sigaction(rule.number, &handler, &savedActions_[slot++]);
  }
  engaged_ = true;
  return true;
}

void TerminalGuard::SetRestoreBytes(std::string_view bytes) {
  // The handlers read the length last: it is cleared while the bytes change.
  restoreLength_ = 0;
  std::size_t length = std::min(bytes.size(), restoreBytes_.size());
  std::memcpy(restoreBytes_.data(), bytes.data(), length);
  restoreLength_ = static_cast<sig_atomic_t>(length);
}

// Async-signal-safe: write() and tcsetattr() only.
void TerminalGuard::RestoreFromSignal() {
  WriteAll(output_,
           std::string_view(restoreBytes_.data(), static_cast<std::size_t>(restoreLength_)));
  tcsetattr(input_, TCSADRAIN, &saved_);
}

void TerminalGuard::Release(bool restore) {
  if (!engaged_) return;
  if (restore) RestoreFromSignal();
  std::size_t slot = 0;
  for (const SignalRule& rule : GUARDED_SIGNALS) {
    sigaction(rule.number, &savedActions_[slot++], nullptr);
  }
  restoreLength_ = 0;
  engagedGuard = nullptr;
  engaged_ = false;
}

bool TerminalGuard::BreakSeen() {
  return breakSeen != 0;
}

int TerminalGuard::BreakSignal() {
  return breakSeen;
}

InputWait TerminalGuard::ReadInput(int timeoutMs, std::string& bytes, int& error) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  const sigset_t breakSet = BreakSignalSet();
  for (;;) {
    if (breakSeen) return InputWait::BREAK;
    timespec limit{};
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
      if (left.count() < 0) left = std::chrono::nanoseconds(0);
      limit.tv_sec = static_cast<time_t>(left.count() / 1000000000);
      limit.tv_nsec = static_cast<long>(left.count() % 1000000000);
    }
    // The break signals are blocked except inside ppoll, so one arriving
    // just before the wait still ends it.
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &breakSet, &previous);
    int ready = 0;
    int pollError = 0;
    if (!breakSeen) {
      sigset_t during = previous;
      for (const SignalRule& rule : GUARDED_SIGNALS) {
        if (!rule.crash) sigdelset(&during, rule.number);
      }
      pollfd p{input_, POLLIN, 0};
      ready = ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, &during);
      pollError = errno;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (breakSeen) return InputWait::BREAK;
    if (ready < 0) {
      if (pollError == EINTR) continue;
      error = pollError;
      return InputWait::FAILED;
    }
    if (ready == 0) {
      if (timeoutMs >= 0 && Clock::now() >= deadline) return InputWait::TIMEOUT;
      continue;
    }
    char buffer[256];
    ssize_t got = read(input_, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      return InputWait::BYTES;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // End of input, or the I/O error a terminal gives once it hung up.
    if (got == 0 || errno == EIO) return InputWait::HUNG_UP;
    error = errno;
    return InputWait::FAILED;
  }
}

}  // namespace platform
