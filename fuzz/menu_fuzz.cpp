// Menu files from anywhere: the input is taken as KLAVONEX.MNU. Every box it
// defines is pushed onto the stack and the stack is drawn; then each open
// box in turn is made the top box and pressed with the left and the right
// button, on every cell of the screen for the box on top of the whole stack
// and on its entries, corners and surroundings for the boxes below. The
// verbs run for real in a folder of a few files and a subfolder, so file
// boxes list something and loads and saves find files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "klavonex/actions/click_handler.h"
#include "klavonex/console/scripted_console.h"
#include "klavonex/menu/editor.h"
#include "platform/files.h"

namespace {

using namespace klavonex;

// The scratch folder: the menu file at its root, the files the verbs work
// on in work/ below it.
struct Scratch {
  std::string root;
  std::string work;
};

// Made once, on tmpfs when there is one, and removed at exit. The fuzzer
// must be given absolute corpus paths, as this changes directory.
const Scratch& TheScratch() {
  static Scratch scratch;
  if (!scratch.root.empty()) return scratch;
  char pattern[] = "/dev/shm/menufuzz.XXXXXX";
  char fallback[] = "/tmp/menufuzz.XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) dir = mkdtemp(fallback);
  if (dir == nullptr) std::abort();
  scratch.root = dir;
  scratch.work = scratch.root + "/work";
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch.root, ignored);
  });
  return scratch;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A bank file with two samples of 8 bytes in slots 0 and 1.
std::string SmallBank() {
  std::string bank(BANK_HEADER_BYTES, '\0');
  const std::uint32_t start[] = {0, 8};
  const std::uint32_t end[] = {8, 16};
  for (int slot = 0; slot < 2; ++slot) {
    for (int i = 0; i < 4; ++i) {
      bank[4 * slot + i] = static_cast<char>(start[slot] >> (8 * i));
      bank[4 * (BANK_ENTRIES + slot) + i] = static_cast<char>(end[slot] >> (8 * i));
    }
  }
  return bank + "abcdefghABCDEFGH";
}

// The same files before every input, whatever the verbs did to them last
// time: saves may overwrite them and add others.
void RebuildWorkFolder(const Scratch& scratch) {
  std::error_code ignored;
  std::filesystem::remove_all(scratch.work, ignored);
  if (!std::filesystem::create_directories(scratch.work + "/Sub", ignored)) std::abort();
  WriteFile(scratch.work + "/KICK.RAW", std::string(100, 'k'));
  WriteFile(scratch.work + "/snare.raw", std::string(3000, 's'));
  WriteFile(scratch.work + "/DEMO.SFX", SmallBank());
  WriteFile(scratch.work + "/notes.txt", "n");
  WriteFile(scratch.work + "/Sub/deep.raw", "d");
}

// BACK and COPY on ".." may leave the folder, one level per press; no press
// may act from outside it, so every press starts inside again.
void StayInside(const Scratch& scratch) {
  char* here = getcwd(nullptr, 0);
  const bool inside = here != nullptr &&
                      std::strncmp(here, scratch.root.c_str(), scratch.root.size()) == 0 &&
                      (here[scratch.root.size()] == '/' || here[scratch.root.size()] == '\0');
  std::free(here);
  if (!inside && chdir(scratch.work.c_str()) != 0) std::abort();
}

// Keeps nothing of what it is shown, which keeps the presses fast, and
// types a short name whenever a key is wanted (a size notice, INPUT).
class FuzzConsole : public ScriptedConsole {
 public:
  void FlushScreen(const ScreenBuffer&) override {}
  void ShowNotice(std::string_view) override {}
  bool KeyWaiting() override { return false; }
  std::uint8_t ReadKey() override {
    static constexpr char KEYS[] = "b1\r";
    return static_cast<std::uint8_t>(KEYS[keyIndex_++ % (sizeof KEYS - 1)]);
  }

 private:
  unsigned keyIndex_ = 0;
};

std::string BoxName(const MenuScript& script, std::uint16_t index) {
  std::string_view name;
  if (ReadToken(script.Line(script.boxIndex[index]), 3, name) == 0) return {};
  return std::string(name);
}

// Where to press on box `slot` when it is on top.
std::vector<MouseState> PressesFor(const Editor& editor, std::uint16_t slot, bool everyCell) {
  std::vector<MouseState> cells;
  if (everyCell) {
    for (std::uint16_t row = 0; row < SCREEN_ROWS; ++row) {
      for (std::uint16_t column = 0; column < SCREEN_COLUMNS; ++column) {
        cells.push_back(MouseState{column, row, 0, 0});
      }
    }
  } else {
    for (std::uint16_t z = 0; z < editor.zones.zoneCount; ++z) {
      const EntryZone& zone = editor.zones.entryZones[z];
      cells.push_back(MouseState{zone.column, zone.row, 0, 0});
    }
    const OpenBox& box = editor.stack.boxes[slot];
    const int left = box.column, top = box.row;
    const int right = box.column + box.width - 1, bottom = box.row + box.height - 1;
    for (int row : {top - 1, top, top + 1, bottom, bottom + 1}) {
      for (int column : {left - 1, left, left + 1, right, right + 1}) {
        if (ScreenBuffer::OnScreen(row, column)) {
          cells.push_back(MouseState{static_cast<std::uint16_t>(column),
                                     static_cast<std::uint16_t>(row), 0, 0});
        }
      }
    }
  }
  std::vector<MouseState> presses;
  for (MouseState cell : cells) {
    cell.left = 1;
    presses.push_back(cell);
    cell.left = 0;
    cell.right = 1;
    presses.push_back(cell);
  }
  return presses;
}

// Presses on box `slot` as the top box, each from the stack as it was
// built, and draws whatever a press opened.
void PressBox(Editor& editor, FuzzConsole& console, const BoxStack& built, std::uint16_t slot,
              bool everyCell, const Scratch& scratch) {
  editor.stack = built;
  editor.stack.depth = static_cast<std::uint16_t>(slot + 1);
  DrawBox(editor, slot);
  bool zonesStale = false;
  for (const MouseState& press : PressesFor(editor, slot, everyCell)) {
    if (zonesStale) {
      editor.stack = built;
      editor.stack.depth = static_cast<std::uint16_t>(slot + 1);
      DrawBox(editor, slot);
      zonesStale = false;
    }
    StayInside(scratch);
    editor.mouse = press;
    // The release that the click handler waits for.
    console.QueueMouse(press.row, press.column, false, false);
    HandleClick(editor);
    // Only a press that changed something needs the stack built again; the
    // rest only sounded.
    const bool changed =
        editor.stack.depth != slot + 1 ||
        std::memcmp(&editor.stack.boxes[slot], &built.boxes[slot], sizeof(OpenBox)) != 0;
    if (editor.stack.depth > slot + 1) DrawBox(editor, editor.stack.depth - 1);
    zonesStale = changed;
    // The mouse state left over from this press must not carry into the next.
    while (editor.mouse.left != 0 || editor.mouse.right != 0) console.PollMouse(editor.mouse);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scratch& scratch = TheScratch();
  if (chdir(scratch.root.c_str()) != 0) std::abort();
  const std::string menu = scratch.root + "/" + MENU_FILE_NAME;
  if (!platform::WriteFileAtomically(menu, data, size)) std::abort();
  RebuildWorkFolder(scratch);

  FuzzConsole console;
  auto editor = std::make_unique<Editor>(console);
  editor->screen.Clear();
  BankReset(editor->bank);
  editor->browser.currentDrive = StartDriveNumber();
  editor->browser.driveCount = CountDrives();
  if (LoadMenuScript(editor->script, menu) != MENU_LOADED) return 0;
  if (chdir(scratch.work.c_str()) != 0) std::abort();

  try {
    // Every box, pushed in file order; some fail to open, and the stack may
    // fill up.
    for (std::uint16_t i = 0; i < editor->script.boxCount; ++i) {
      PushBox(*editor, BoxName(editor->script, i));
    }
    for (std::uint16_t i = 0; i < editor->stack.depth; ++i) DrawBox(*editor, i);
    if (editor->stack.depth == 0) return 0;

    const auto built = std::make_unique<BoxStack>(editor->stack);
    const std::uint16_t depth = built->depth;
    for (std::uint16_t slot = 0; slot < depth; ++slot) {
      PressBox(*editor, console, *built, slot, slot + 1 == depth, scratch);
    }
  } catch (const ScriptExhausted&) {
    // The engine waited for input the script does not hold: the input ends
    // here, as a user would stop pressing.
  }
  StayInside(scratch);
  return 0;
}
