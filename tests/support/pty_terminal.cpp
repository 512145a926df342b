/*
 * Runs a child program on a pseudo-terminal and mirrors its output in libvterm, so tests can read
 * cells, cursor and terminal modes. Start forks the child with forkpty, sets its environment, and
 * points libvterm's output callback back at the master, so terminal replies and encoded mouse
 * reports reach the child. Pump is the only place that reads the master and feeds the emulator;
 * WaitUntil, WaitForText, Settle, Click and WaitForExit all move the screen forward through it.
 * The settermprop callback records alternate screen, cursor visibility and mouse mode in the
 * terminal object. The remaining functions are /proc and pty helpers for process state, terminal
 * modes, a Latin-1 locale and a temporary folder.
 */
#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/terminal/code_page.h"

namespace testsupport {

// Static libvterm callbacks that reach the terminal through the `user` pointer, which Start sets
// to `this`; as a friend they write its private fields directly.
struct PtyTerminalCallbacks {
  // Loops because write may take only part of the bytes; EINTR retries, while any other error or a
  // zero write drops the rest. Once HangUp or Pump has set master_ to -1, nothing is sent.
  static void Output(const char* bytes, std::size_t length, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    // Replies and mouse reports go back to the program.
    while (length > 0 && self->master_ >= 0) {
      ssize_t put = write(self->master_, bytes, length);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      bytes += put;
      length -= static_cast<std::size_t>(put);
    }
  }
  static int TermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_MOUSE) self->mouseMode_ = value->number;
    return 1;
  }
  static int Damage(VTermRect, void* user) {
    ++static_cast<PtyTerminal*>(user)->damageCount_;
    return 1;
  }
};

namespace {

std::string ToUtf8(std::uint32_t cp) {
  std::string out;
  platform::AppendUtf8(out, static_cast<char32_t>(cp));
  return out;
}

// One callback table shared by every terminal, which the user pointer tells apart; the callbacks
// it leaves null are not installed.
VTermScreenCallbacks screenCallbacks = [] {
  VTermScreenCallbacks cb{};
  cb.damage = PtyTerminalCallbacks::Damage;
  cb.settermprop = PtyTerminalCallbacks::TermProp;
  return cb;
}();

}  // namespace

// The child is killed and reaped only when WaitForExit has not already reaped it, so a pid the
// system may have reused is never signalled.
PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

bool PtyTerminal::Start(const LaunchOptions& options) {
  rows_ = options.rows;
  columns_ = options.columns;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(columns_);
  // The child gets the pty slave as its controlling terminal, already at rows_ by columns_; the
  // parent gets the master in master_.
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // Exit codes follow the shell's convention, 126 for a failed chdir and 127 for a failed execv,
    // and WaitForExit reports them as they are.
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
      _exit(126);
    setenv("TERM", options.term.c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("COLUMNS");
    unsetenv("LINES");
    unsetenv("ESCDELAY");  // the programs' own wait for an escape sequence, unless a test sets one
    // putenv keeps the pointer it is given, so each entry is a strdup'd copy that lives until
    // exec.
    for (const std::string& kv : options.extraEnvironment) putenv(strdup(kv.c_str()));
    std::vector<char*> args;
    for (const std::string& a : options.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // Non-blocking, so a read after poll can never hang; Pump treats EAGAIN as "try again".
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  latin1_ = !options.utf8;
  vterm_output_set_callback(vt_, PtyTerminalCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &screenCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  return true;
}

bool PtyTerminal::Start(const std::vector<std::string>& argv, const std::string& workingDirectory) {
  LaunchOptions options;
  options.argv = argv;
  options.workingDirectory = workingDirectory;
  return Start(options);
}

// Polls for whatever time is left and feeds each read to the emulator. After data it loops at once
// without checking the deadline, so a child that keeps writing keeps Pump reading past `ms` until
// a poll finds nothing.
void PtyTerminal::Pump(int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buf[8192];
  while (master_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left < 0) left = 0;
    pollfd p{master_, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r > 0) {
      ssize_t got = read(master_, buf, sizeof buf);
      if (got > 0) {
        raw_.append(buf, static_cast<std::size_t>(got));
        if (latin1_) {
          // libvterm reads no Latin-1: each upper-half byte is given to it
          // as the same character in UTF-8.
          std::string text;
          for (ssize_t i = 0; i < got; ++i) {
            const auto byte = static_cast<unsigned char>(buf[i]);
            if (byte < 0x80) {
              text += static_cast<char>(byte);
            } else {
              // Latin-1 byte to two-byte UTF-8. For example 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29
              // = 0xA9, which is U+00E9.
              text += static_cast<char>(0xC0 | (byte >> 6));
              text += static_cast<char>(0x80 | (byte & 0x3F));
            }
          }
          vterm_input_write(vt_, text.data(), text.size());
        } else {
          vterm_input_write(vt_, buf, static_cast<std::size_t>(got));
        }
        // Flushing after each read makes the damage callback fire per chunk rather than when
        // libvterm chooses.
        vterm_screen_flush_damage(screen_);
        continue;
      }
      // A zero read or any other error closes the master; master_ = -1 then ends every later Pump
      // and Output.
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // EIO: the child has gone and closed its side.
      close(master_);
      master_ = -1;
      break;
    }
    // The poll timed out with no time left.
    if (left == 0) break;
  }
}

// `done` is checked before any pumping, so a condition that already holds returns at once.
// Otherwise Pump runs in 20 ms steps, and a step can overrun the deadline.
bool PtyTerminal::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pump(20);
  }
}

bool PtyTerminal::WaitForText(const std::string& text, int timeoutMs) {
  return WaitUntil([&] { return ScreenContains(text); }, timeoutMs);
}

// "Quiet" means no new raw bytes arrived during one quietMs pump; it compares output size, not
// screen contents. When timeoutMs runs out, it returns without reporting.
void PtyTerminal::Settle(int quietMs, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    std::size_t before = raw_.size();
    Pump(quietMs);
    if (raw_.size() == before) return;
  }
}

CellView PtyTerminal::Cell(int row, int column) const {
  CellView view;
  VTermScreenCell cell{};
  // Out-of-range positions make libvterm return 0, and the view stays at its defaults: ch 0 and
  // colours -1.
  if (vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell) == 0) return view;
  view.ch = cell.chars[0];
  view.bold = cell.attrs.bold;
  view.blink = cell.attrs.blink;
  view.reverse = cell.attrs.reverse;
  view.underline = cell.attrs.underline != 0;
  // Only palette colours are reported; an RGB colour leaves -1, as the default colour does.
  if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.fg)) {
    view.fg = cell.fg.indexed.idx;
  }
  if (!VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && VTERM_COLOR_IS_INDEXED(&cell.bg)) {
    view.bg = cell.bg.indexed.idx;
  }
  return view;
}

void PtyTerminal::CursorPosition(int& row, int& column) const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  row = pos.row;
  column = pos.col;
}

std::string PtyTerminal::RowText(int row) const {
  std::string out;
  for (int c = 0; c < columns_; ++c) {
    std::uint32_t ch = Cell(row, c).ch;
    // Never-written cells read as 0 and are shown as blanks, so each row keeps one character per
    // column.
    out += ToUtf8(ch == 0 ? ' ' : ch);
  }
  return out;
}

std::string PtyTerminal::ScreenText() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    if (r > 0) out += '\n';
    out += RowText(r);
  }
  return out;
}

bool PtyTerminal::ScreenContains(const std::string& text) const {
  return ScreenText().find(text) != std::string::npos;
}

void PtyTerminal::SendBytes(const std::string& bytes) {
  PtyTerminalCallbacks::Output(bytes.data(), bytes.size(), this);
}

void PtyTerminal::MouseMove(int row, int column) {
  vterm_mouse_move(vt_, row, column, VTERM_MOD_NONE);
}

void PtyTerminal::MouseButton(int button, bool pressed) {
  vterm_mouse_button(vt_, button, pressed, VTERM_MOD_NONE);
}

// The press is reported and 30 ms of the child's output is read before the release is sent.
void PtyTerminal::Click(int row, int column, int button) {
  MouseMove(row, column);
  MouseButton(button, true);
  Pump(30);
  MouseButton(button, false);
}

// The emulator is resized first, then the kernel's window size; TIOCSWINSZ makes the kernel send
// SIGWINCH to the terminal's foreground process group.
void PtyTerminal::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &ws);
}

// Reaps with WNOHANG in 20 ms steps while pumping output. A signal death maps to 128 + signal, for
// example SIGKILL (9) gives 137. Later calls return the stored status.
bool PtyTerminal::WaitForExit(int& status, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!exited_) {
    int raw = 0;
    pid_t r = waitpid(pid_, &raw, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      exitStatus_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pump(20);
  }
  Pump(50);  // whatever it wrote last
  status = exitStatus_;
  return true;
}

// After this, Pump reads nothing and SendBytes drops its bytes.
void PtyTerminal::HangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

// A missing /proc entry returns running false and zero CPU. Fields after the command name are
// state (3), then 4 to 13 skipped, then utime (14) and stime (15) in clock ticks; for example 250
// ticks at 100 per second gives 2.5 s.
ProcessSample SampleProcess(pid_t pid) {
  ProcessSample sample;
  // Read with plain read(2): a process reaped while its file is read makes
  // the read fail (ESRCH), which counts as ended; a stream would throw.
  std::string text;
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sample;
  char buffer[1024];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  // The command name in parentheses may hold blanks: fields count from ')'.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return sample;
  // close + 2 skips the ')' and the blank after it.
  std::istringstream fields(text.substr(close + 2));
  std::string state;
  fields >> state;
  std::string skip;
  for (int i = 0; i < 10; ++i) fields >> skip;  // fields 4 to 13
  unsigned long long user = 0, system = 0;
  fields >> user >> system;
  sample.running = state != "Z" && state != "X";
  sample.cpuSeconds =
      static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return sample;
}

// Samples every 10 ms. A process already gone on the first sample returns that sample, so its CPU
// time is zero.
ProcessSample WaitForProcessEnd(pid_t pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  ProcessSample last = SampleProcess(pid);
  for (ProcessSample now = last; now.running; now = SampleProcess(pid)) {
    last = now;
    if (std::chrono::steady_clock::now() >= deadline) return last;
    usleep(10000);
  }
  last.running = false;
  return last;
}

pid_t FirstChildOf(pid_t pid) {
  // The children file lists only the children of that thread; the first number in it is taken.
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = -1;
  if (!(in >> child)) return -1;
  return child;
}

std::vector<std::string> UnderShellIgnoringHangUp(const std::string& program,
                                                  const std::string& redirections) {
  // The exec'd subshell makes the program itself the shell's child. Redirections are pasted in
  // unquoted, so shell syntax in them applies. `exec sleep 30` keeps the shell on the pty after
  // writing the status.
  return {"/bin/bash", "-c",
          "trap : HUP; ( exec '" + program + "' " + redirections +
              " ); echo $? > status; exec sleep 30"};
}

void PtyTerminal::SendSignal(int signal) {
  if (pid_ > 0 && !exited_) kill(pid_, signal);
}

// /proc/pid/fd/0 is the program's standard input, the pty slave here; O_NOCTTY keeps the test
// process from taking it as its own controlling terminal. On failure fd_ is -1 and Read returns
// false.
TerminalModes::TerminalModes(pid_t pid)
    : fd_(open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDWR | O_NOCTTY)) {}

TerminalModes::~TerminalModes() {
  if (fd_ >= 0) close(fd_);
}

bool TerminalModes::Read(termios& modes) const {
  return fd_ >= 0 && tcgetattr(fd_, &modes) == 0;
}

// Opens a pty only to read its starting modes, then closes both sides.
bool FreshTerminalModes(termios& modes) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  const bool read = tcgetattr(slave, &modes) == 0;
  close(slave);
  close(master);
  return read;
}

std::string MakeLatin1Locale(const std::string& directory) {
  const std::string name = "en_US.ISO-8859-1";
  const std::string command =
      "localedef -i en_US -f ISO-8859-1 '" + directory + "/" + name + "' >/dev/null 2>&1";
  // A negative system() result only means no shell could run. Success is judged by the LC_CTYPE
  // file existing, so localedef's own exit status is not checked.
  if (std::system(command.c_str()) < 0) return "";
  return std::filesystem::exists(directory + "/" + name + "/LC_CTYPE") ? name : "";
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "klvtest.XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
  // pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

// Removing an entry needs write and search permission on its folder, so every directory is set to
// 0700 first. Errors go to `ec` and are ignored, so the destructor never throws.
TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec)) chmod(it->path().c_str(), 0700);
  }
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testsupport
