// A small program on the terminal console for the end-to-end tests and the
// benchmark. It shows a fixed picture, then logs every change of the polled
// mouse state and every key on the screen until 'q' is typed.
//
// Picture: rows 0-7 all 256 characters (byte = row * 32 + column, light grey
// on black); row 8 a blinking red 'B' at column 0 and a steady one at column
// 2; rows 9-16 the colour grid (row 9 + background, column = foreground);
// row 17 "ready pid N"; row 18 a row the benchmark changes; rows 19-24 the
// log, a ring of numbered lines ("#1 mouse L1 R0 at 5,10", "#2 key 13").
//
// Keys with a job instead of a log line: 'q' quits (status 0), 'e' calls
// exit(3) without RestoreVideo, as a failing program might, 'n' shows a
// notice and logs the next key, 'r' changes row 18, 'f' changes every cell.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "klavonex/console/terminal_console.h"

namespace {

using klavonex::MouseState;
using klavonex::ScreenBuffer;

constexpr int GRID_ROW = 9;
constexpr int STATUS_ROW = 17;
constexpr int BENCH_ROW = 18;
constexpr int LOG_ROW = 19;
constexpr int LOG_LINES = 6;

void PutText(ScreenBuffer& screen, int row, const std::string& text, std::uint8_t attribute) {
  for (int column = 0; column < klavonex::SCREEN_COLUMNS; ++column) {
    char c = column < static_cast<int>(text.size()) ? text[column] : ' ';
    screen.Put(row, column, static_cast<std::uint8_t>(c), attribute);
  }
}

void DrawPicture(ScreenBuffer& screen) {
  screen.Clear();
  for (int byte = 0; byte < 256; ++byte) {
    screen.Put(byte / 32, byte % 32, static_cast<std::uint8_t>(byte), 0x07);
  }
  screen.Put(8, 0, 'B', 0x84);
  screen.Put(8, 2, 'B', 0x04);
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      screen.Put(GRID_ROW + bg, fg, static_cast<std::uint8_t>('a' + fg),
                 static_cast<std::uint8_t>(bg << 4 | fg));
    }
  }
  PutText(screen, STATUS_ROW, "ready pid " + std::to_string(getpid()), 0x0F);
}

// Every cell differs from the previous call's: the worst case for a flush.
void ChangeEveryCell(ScreenBuffer& screen, int round) {
  for (int row = 0; row < klavonex::SCREEN_ROWS; ++row) {
    for (int column = 0; column < klavonex::SCREEN_COLUMNS; ++column) {
      screen.Put(row, column, static_cast<std::uint8_t>('A' + (row + column + round) % 26),
                 round % 2 == 0 ? 0x1F : 0x70);
    }
  }
}

class Log {
 public:
  void Add(ScreenBuffer& screen, const std::string& text) {
    ++count_;
    PutText(screen, LOG_ROW + (count_ - 1) % LOG_LINES, "#" + std::to_string(count_) + " " + text,
            0x0E);
  }

 private:
  int count_ = 0;
};

std::string Describe(const MouseState& m) {
  return "mouse L" + std::to_string(m.left) + " R" + std::to_string(m.right) + " at " +
         std::to_string(m.row) + "," + std::to_string(m.column);
}

bool SameMouse(const MouseState& a, const MouseState& b) {
  return a.row == b.row && a.column == b.column && a.left == b.left && a.right == b.right;
}

}  // namespace

int main() {
  // The crash-signal tests must not leave core files behind.
  prctl(PR_SET_DUMPABLE, 0);

  klavonex::TerminalConsole console;
  if (console.ResetMouse().support != klavonex::MouseSupport::MOUSE) {
    std::printf("no mouse\n");
    return 1;
  }
  if (!console.EnterTextMode()) {
    std::printf("no text mode\n");
    return 1;
  }
  ScreenBuffer screen;
  DrawPicture(screen);
  console.FlushScreen(screen);

  Log log;
  MouseState last;
  int round = 0;
  bool quit = false;
  while (!quit) {
    bool changed = false;
    MouseState now;
    console.PollMouse(now);
    if (!SameMouse(now, last)) {
      log.Add(screen, Describe(now));
      last = now;
      changed = true;
    }
    while (!quit && console.KeyWaiting()) {
      std::uint8_t key = console.ReadKey();
      switch (key) {
        case 'q':
          quit = true;
          break;
        case 'e':
          std::exit(3);
        case 'n':
          console.ShowNotice("Box too big for the screen");
          log.Add(screen, "key after notice " + std::to_string(console.ReadKey()));
          break;
        case 'r':
          ++round;
          PutText(screen, BENCH_ROW, std::string(80, static_cast<char>('a' + round % 26)), 0x1E);
          break;
        case 'f':
          ChangeEveryCell(screen, ++round);
          break;
        default:
          log.Add(screen, "key " + std::to_string(key));
          break;
      }
      changed = true;
    }
    if (changed && !quit) console.FlushScreen(screen);
  }
  console.RestoreVideo();
  std::printf("driver done\n");
  return 0;
}
