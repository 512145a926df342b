// What the terminal console costs on a real terminal: the bytes one flush
// sends when one row of 80 cells changed against a repaint of every cell,
// and the CPU an idle program uses while it polls the mouse.
//
// Runs the console driver of the tests (tests/console/console_driver.cpp) in
// a pseudo-terminal; its 'r' key changes one row and 'f' every cell, each
// followed by one flush. Targets: one row under 1 KB, idle below 1% of a core.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/pty_terminal.h"

namespace {

constexpr int ROUNDS = 20;
constexpr int IDLE_SECONDS = 10;
constexpr std::size_t ONE_ROW_TARGET_BYTES = 1024;
constexpr double IDLE_TARGET_PERCENT = 1.0;

struct FlushCost {
  std::size_t average = 0;
  std::size_t largest = 0;
};

bool StartDriver(testsupport::PtyTerminal& terminal, const char* term) {
  testsupport::LaunchOptions options;
  options.argv = {CONSOLE_DRIVER};
  options.term = term;
  if (!terminal.Start(options) || !terminal.WaitForText("ready pid")) return false;
  terminal.Settle();
  return true;
}

// Bytes the terminal receives for each press of `key`, once output is quiet.
FlushCost MeasureFlush(testsupport::PtyTerminal& terminal, const std::string& key) {
  FlushCost cost;
  std::size_t total = 0;
  for (int i = 0; i < ROUNDS; ++i) {
    std::size_t before = terminal.RawOutput().size();
    terminal.SendBytes(key);
    terminal.Settle(60);
    std::size_t sent = terminal.RawOutput().size() - before;
    total += sent;
    cost.largest = std::max(cost.largest, sent);
  }
  cost.average = total / ROUNDS;
  return cost;
}

// User plus system time of a process so far, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // Fields after the command name, which is in parentheses and may hold blanks.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stoull(field);
    if (index == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main() {
  bool met = true;
  std::printf("Bytes sent to the terminal by one flush (average / largest of %d)\n", ROUNDS);
  std::printf("%-16s %-20s %-20s %s\n", "TERM", "one row changed", "every cell changed",
              "first picture");
  for (const char* term : {"tmux-256color", "xterm-256color"}) {
    testsupport::PtyTerminal terminal;
    if (!StartDriver(terminal, term)) {
      std::printf("%-16s driver did not start\n", term);
      return 1;
    }
    std::size_t firstPicture = terminal.RawOutput().size();
    FlushCost row = MeasureFlush(terminal, "r");
    FlushCost full = MeasureFlush(terminal, "f");
    std::printf("%-16s %6zu / %-11zu %6zu / %-11zu %zu\n", term, row.average, row.largest,
                full.average, full.largest, firstPicture);
    met = met && row.largest < ONE_ROW_TARGET_BYTES;
  }
  std::printf("target: one row changed under %zu bytes\n\n", ONE_ROW_TARGET_BYTES);

  testsupport::PtyTerminal terminal;
  if (!StartDriver(terminal, "tmux-256color")) return 1;
  double before = CpuSeconds(terminal.Pid());
  terminal.Pump(IDLE_SECONDS * 1000);
  double used = CpuSeconds(terminal.Pid()) - before;
  double percent = 100.0 * used / IDLE_SECONDS;
  std::printf(
      "Idle CPU of the polling driver over %d s: %.2f s = %.2f%% of one core"
      " (target below %.0f%%)\n",
      IDLE_SECONDS, used, percent, IDLE_TARGET_PERCENT);
  met = met && percent < IDLE_TARGET_PERCENT;
  std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
  return met ? 0 : 1;
}
