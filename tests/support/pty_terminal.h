// Runs a real program in a pseudo-terminal whose output feeds libvterm, so
// end-to-end tests read the screen a user would see (characters, colours,
// blink, alternate screen, cursor, mouse mode) and send keys and mouse
// presses the way a terminal does.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace testsupport {

struct CellView {
  std::uint32_t ch = 0;  // Unicode code point; 0 when never written
  int fg = -1;           // palette index, -1 for the terminal's default colour
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

struct LaunchOptions {
  std::vector<std::string> argv;       // argv[0] is the program's path
  std::string workingDirectory;        // empty: keep the test's own
  std::string term = "tmux-256color";  // libvterm reports the mouse mode of this one
  int rows = 25;
  int columns = 80;
  std::vector<std::string> extraEnvironment;  // "NAME=value"
  // The terminal's character set: UTF-8, or ISO-8859-1 (one byte a
  // character) as a terminal in a Latin-1 locale has it.
  bool utf8 = true;
};

class PtyTerminal {
 public:
  PtyTerminal() = default;
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;
  ~PtyTerminal();  // kills the child if it still runs

  bool Start(const LaunchOptions& options);
  // The common case: a program and its arguments, run in `workingDirectory`.
  bool Start(const std::vector<std::string>& argv, const std::string& workingDirectory = "");

  // Feeds the child's output to the emulator for up to `ms` milliseconds.
  void Pump(int ms);
  // Pumps until `done` holds or `timeoutMs` passes; true when it held.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
  bool WaitForText(const std::string& text, int timeoutMs = 5000);
  // Pumps until the screen has not changed for `quietMs`.
  void Settle(int quietMs = 150, int timeoutMs = 5000);

  // The row as UTF-8, trailing blanks kept (one character per cell).
  std::string RowText(int row) const;
  std::string ScreenText() const;  // all rows joined with '\n'
  bool ScreenContains(const std::string& text) const;
  CellView Cell(int row, int column) const;
  // Where the cursor is, 0-based like Cell.
  void CursorPosition(int& row, int& column) const;

  void SendBytes(const std::string& bytes);
  // Mouse through libvterm, encoded in the mode the program asked for.
  void MouseMove(int row, int column);
  void MouseButton(int button, bool pressed);  // 1 left, 3 right
  void Click(int row, int column, int button = 1);
  void Resize(int rows, int columns);
  // Closes the terminal's side, as when its window is closed: the program
  // then reads end of input or an I/O error.
  void HangUp();

  // Waits for the child to end; its exit status (or 128 + signal) in `status`.
  bool WaitForExit(int& status, int timeoutMs = 5000);
  void SendSignal(int signal);

  const std::string& RawOutput() const { return raw_; }
  bool AltScreen() const { return altScreen_; }
  bool CursorVisible() const { return cursorVisible_; }
  int MouseMode() const { return mouseMode_; }
  pid_t Pid() const { return pid_; }

 private:
  friend struct PtyTerminalCallbacks;

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitStatus_ = 0;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string raw_;
  std::uint64_t damageCount_ = 0;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  int mouseMode_ = 0;
  bool latin1_ = false;
  int rows_ = 25;
  int columns_ = 80;
};

// The modes of a program's terminal, read through its standard input, which
// stays readable after the program has ended while the harness holds the pty.
class TerminalModes {
 public:
  explicit TerminalModes(pid_t pid);
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;
  bool Read(termios& modes) const;

 private:
  int fd_;
};

// The modes a new pseudo-terminal starts with, as a program's did before it
// started. False when no pseudo-terminal could be opened.
bool FreshTerminalModes(termios& modes);

// A process as /proc shows it: whether it still runs (a zombie has ended)
// and the CPU time it has used in user and system mode.
struct ProcessSample {
  bool running = false;
  double cpuSeconds = 0;
};
ProcessSample SampleProcess(pid_t pid);
// Samples `pid` until it ends or `timeoutMs` passes: the last sample taken
// while it ran, with `running` false when it ended in time.
ProcessSample WaitForProcessEnd(pid_t pid, int timeoutMs);
// The first child of `pid`, or -1 when it has none.
pid_t FirstChildOf(pid_t pid);
// The command line of a shell that ignores SIGHUP (as scripts with `trap :
// HUP` do) and runs `program`, given the shell `redirections`, as its first
// child: closing the terminal then sends the program no signal. The shell
// stays alive and writes the program's exit status, with a newline, to the
// file `status` in its working directory.
std::vector<std::string> UnderShellIgnoringHangUp(const std::string& program,
                                                  const std::string& redirections = "");

// The locale en_US.ISO-8859-1, made with localedef in `directory` (for
// LOCPATH) when this machine has none: the name to set in LANG, or empty
// when localedef or its sources are missing.
std::string MakeLatin1Locale(const std::string& directory);

// A fresh temporary directory, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace testsupport
