// Guards a terminal a program has taken over: saves its modes, gives them
// back on every way out, and reads input with hang-up detection.
//
// Ways out covered: Release (and the destructor), exit(), the break signals
// SIGINT, SIGTERM and SIGHUP, which are noted and end any wait so that the
// program leaves its own way, and the crash and quit signals SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT and SIGQUIT, which restore the terminal
// first and then end the process as the signal would. A signal handler may
// do very little, so what it writes is prepared in advance
// (SetRestoreBytes) and it only writes those bytes and sets the saved modes.
//
// One guard at a time per process: the signal handlers serve the one engaged.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The exit status of a program whose terminal went away: as if SIGHUP had
// ended it.
constexpr int HANGUP_EXIT_STATUS = 128 + SIGHUP;

enum class InputWait : std::uint8_t {
  BYTES,    // bytes were read
  TIMEOUT,  // none came in time
  BREAK,    // a break signal arrived
  HUNG_UP,  // end of input or an I/O error: the terminal is gone for good
  FAILED,   // another error; its number is given
};

// Writes all of `bytes`, going on after EINTR and waiting out EAGAIN. False
// on any other failure, with errno set.
bool WriteAll(int fd, std::string_view bytes);

class TerminalGuard {
 public:
  TerminalGuard() = default;
  ~TerminalGuard() { Release(true); }
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // Saves the modes of `input` and installs the signal handlers. False, with
  // errno set, when `input` is not a terminal or another guard is engaged.
  bool Engage(int input, int output);
  // The bytes written to `output` before the modes are restored (cursor
  // shown, mouse reports off, normal screen...). Kept until Release.
  void SetRestoreBytes(std::string_view bytes);
  // With `restore`: writes the restore bytes and sets the saved modes again.
  // Then puts the signal handlers back as they were. Safe to call twice.
  void Release(bool restore);

  bool engaged() const { return engaged_; }
  const termios& savedModes() const { return saved_; }

  // Waits up to `timeoutMs` (negative: without limit) for input and appends
  // what one read gives to `bytes`. A break signal that arrives before or
  // during the wait ends it at once.
  InputWait ReadInput(int timeoutMs, std::string& bytes, int& error);

  // True once a break signal arrived.
  static bool BreakSeen();
  // Which one came first (SIGINT, SIGTERM or SIGHUP); 0 before any.
  static int BreakSignal();

  // For the signal handlers; not for callers.
  void RestoreFromSignal();

 private:
  static constexpr std::size_t SIGNAL_COUNT = 9;
  bool engaged_ = false;
  int input_ = -1;
  int output_ = -1;
  termios saved_{};
  std::array<char, 512> restoreBytes_{};
  volatile sig_atomic_t restoreLength_ = 0;
  std::array<struct sigaction, SIGNAL_COUNT> savedActions_{};
};

}  // namespace platform
