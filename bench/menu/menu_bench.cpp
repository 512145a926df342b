// The menu engine at the sizes the menu file allows: loading a file of 1999
// significant lines, and opening and drawing every box of a menu, as a click
// and the redraw after it do. The demo menu is measured too.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "klavonex/console/scripted_console.h"
#include "klavonex/menu/editor.h"

namespace klavonex {
namespace {

namespace fs = std::filesystem;

// A scratch directory, current while it lives.
class Scratch {
 public:
  Scratch() {
    path_ = fs::temp_directory_path() / ("klvbench." + std::to_string(getpid()));
    fs::create_directories(path_);
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  ~Scratch() {
    fs::current_path(previous_);
    fs::remove_all(path_);
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
  fs::path previous_;
};

// 255 boxes with every kind of line the drawing reads, below a full-screen
// start box; 1999 significant lines in all.
std::string LargeMenu() {
  std::string menu = "BOX start\nSIZE 80 25\nTITLE 'Start {T'\nLINE\nENTRY 'Quit'\nACTION QUIT\n";
  // Seven lines a box; the first boxes get an eighth to reach 1999.
  const int eighthLines = 1999 - (6 + 255 * 7);
  for (int b = 0; b < 255; ++b) {
    std::string n = std::to_string(b);
    std::string slot = (b % 69 < 10 ? "0" : "") + std::to_string(b % 69);
    menu += "BOX box" + n + "\n";
    menu += "POSITION " + std::to_string(b % 40) + " " + std::to_string(b % 12) + "\n";
    menu += "TITLE 'Box " + n + " of the menu'\n";
    menu += "TEXT 'Slot {R" + slot + " {B04with{F15 colours'\n";
    menu += "LINE\n";
    menu += "ENTRY CENTER 'Entry{A065 " + n + "'\n";
    menu += "ACTION OPEN box" + std::to_string((b + 1) % 255) + " " + slot + "\n";
    if (b < eighthLines) menu += "TEXT ADD RIGHT '{T'\n";
  }
  return menu;
}

// Answers the size notice of a box too big for the screen at once.
class BenchConsole : public ScriptedConsole {
 public:
  std::uint8_t ReadKey() override { return 13; }
  void FlushScreen(const ScreenBuffer&) override {}
};

void BM_LoadMenuScript(benchmark::State& state) {
  Scratch scratch;
  scratch.Write("KLAVONEX.MNU", LargeMenu());
  auto script = std::make_unique<MenuScript>();
  for (auto _ : state) {
    script->lineCount = 0;
    script->boxCount = 0;
    if (LoadMenuScript(*script, scratch.File("KLAVONEX.MNU")) != MenuLoadResult::LOADED) {
      state.SkipWithError("menu did not load");
      break;
    }
    benchmark::DoNotOptimize(script->lineCount);
  }
  state.counters["lines"] = script->lineCount;
}
BENCHMARK(BM_LoadMenuScript)->Unit(benchmark::kMicrosecond);

// For each box of the menu: push it above `start`, draw both, as one click
// that opens a box and the redraw that follows.
void OpenAndDrawEveryBox(benchmark::State& state, const std::string& menuPath) {
  Scratch scratch;
  for (int i = 0; i < 40; ++i) scratch.Write("S" + std::to_string(i) + ".RAW", "x");
  BenchConsole console;
  auto editor = std::make_unique<Editor>(console);
  if (LoadMenuScript(editor->script, menuPath) != MenuLoadResult::LOADED) {
    state.SkipWithError("menu did not load");
    return;
  }
  editor->stack.depth = 1;
  OpenBoxByName(*editor, "start", 0);
  int opened = 0;
  for (auto _ : state) {
    opened = 0;
    for (std::uint16_t i = 0; i < editor->script.boxCount; ++i) {
      std::string_view line = editor->script.Line(editor->script.boxIndex[i]);
      std::string_view name;
      ReadToken(line, 3, name);
      editor->stack.depth = 2;
      if (!OpenBoxByName(*editor, name, 1)) continue;
      ++opened;
      DrawBox(*editor, 0);
      DrawBox(*editor, 1);
    }
    benchmark::DoNotOptimize(editor->screen.bytes.data());
  }
  state.counters["boxes"] = opened;
}

void BM_OpenAndDrawEveryBox(benchmark::State& state) {
  Scratch scratch;
  scratch.Write("KLAVONEX.MNU", LargeMenu());
  OpenAndDrawEveryBox(state, scratch.File("KLAVONEX.MNU"));
}
BENCHMARK(BM_OpenAndDrawEveryBox)->Unit(benchmark::kMicrosecond);

void BM_OpenAndDrawEveryDemoBox(benchmark::State& state) {
  OpenAndDrawEveryBox(state, DEMO_MENU);
}
BENCHMARK(BM_OpenAndDrawEveryDemoBox)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace klavonex

BENCHMARK_MAIN();
