// The product menu's screens, pinned cell by cell. Each case takes the
// editor, on the shipped menu and the demo samples, to a state a user meets
// (by clicks, typed names and the bank's own loading), draws the screen as
// the event loop does and compares every cell's character and attribute
// with the screen stored in tests/screens/expected/. A change to the menu's
// look or to the drawing fails here until the stored screens are rewritten
// on purpose with `make screens`; the review then shows which cells changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "klavonex/actions/click_handler.h"
#include "klavonex/actions/keyboard_commands.h"
#include "platform/terminal/code_page.h"
#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

namespace fs = std::filesystem;

// The folder the editor works in. Its name is long enough that the
// current-directory field ({P, the last 28 characters of the path) shows
// only it, whatever the temporary folder above it is called.
constexpr char WORK_FOLDER[] = "klavonex-screens-demo-folder";

// A screen as stored: the 25 rows of characters (code page 437 shown as
// Unicode, each row closed by '|' so that trailing blanks survive editors),
// an empty line, then the 25 rows of attributes as hexadecimal pairs.
std::string ScreenFile(const ScreenBuffer& screen) {
  std::string text;
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
      platform::AppendUtf8(
          text, platform::CodePageGlyph(platform::CodePage::CP437, screen.Character(row, column)));
    }
    text += "|\n";
  }
  text += '\n';
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (int row = 0; row < SCREEN_ROWS; ++row) {
    for (int column = 0; column < SCREEN_COLUMNS; ++column) {
      const std::uint8_t attribute = screen.Attribute(row, column);
      text += HEX[attribute >> 4];
      text += HEX[attribute & 0x0F];
    }
    text += '\n';
  }
  return text;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where two stored screens differ, in words: the first few rows that do.
std::string Differences(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string lineA, lineB, report;
  int shown = 0;
  for (int line = 0; shown < 6 && (std::getline(a, lineA), std::getline(b, lineB), a || b);
       ++line) {
    if (lineA == lineB) continue;
    const bool attributes = line > SCREEN_ROWS;
    const int row = attributes ? line - SCREEN_ROWS - 1 : line;
    report += std::string(attributes ? "attributes" : "characters") + " of row " +
              std::to_string(row) + ":\n  expected " + lineA + "\n  actual   " + lineB + "\n";
    ++shown;
  }
  return report;
}

struct ScreenCase;

class ProductScreens : public testing::EditorFixture,
                       public ::testing::WithParamInterface<const ScreenCase*> {
 public:
  using EditorFixture::editor;

  void SetUp() override {
    std::ifstream in(PRODUCT_MENU);
    std::stringstream menu;
    menu << in.rdbuf();
    LoadMenu(menu.str());
    folder = fs::path(dir.path()) / WORK_FOLDER;
    fs::create_directories(folder);
    const std::string make = std::string(MAKE_DEMO) + " '" + folder.string() + "' >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // A few more samples than a file box shows, so that its list scrolls.
    for (const char* name : {"ALPHA.RAW", "GAMMA.RAW", "OMEGA.RAW", "ZETA.RAW"}) {
      std::ofstream(folder / name, std::ios::binary)
          << std::string(1500, static_cast<char>(name[0]));
    }
    ASSERT_EQ(chdir(folder.c_str()), 0);
    BankReset(editor->bank);
    editor->stack.depth = 1;
    ASSERT_TRUE(OpenBoxByName(*editor, START_BOX, 0));
  }

  // The screen the event loop shows now.
  const ScreenBuffer& Shown() {
    ShowScreen(*editor);
    return editor->screen;
  }

  // Presses the entry of the top box whose drawn text holds `label` with the
  // left button (released on it) or the right one (held). With `after`, the
  // entry pressed is the first one to the right of the text `label` on its
  // row, for an entry that shows no text of its own, such as a blank name.
  void Press(const std::string& label, bool right = false, bool after = false) {
    Shown();
    for (std::uint16_t i = 0; i < editor->zones.zoneCount; ++i) {
      const EntryZone& zone = editor->zones.entryZones[i];
      const bool hit =
          after ? ScreenText(zone.row, 0, zone.column).find(label) != std::string::npos
                : ScreenText(zone.row, zone.column, zone.width).find(label) != std::string::npos;
      if (!hit) continue;
      editor->mouse.row = zone.row;
      editor->mouse.column = zone.column;
      editor->mouse.left = right ? 0 : 1;
      editor->mouse.right = right ? 1 : 0;
      if (!right) console.QueueMouse(zone.row, zone.column, false, false);
      FocusPressedEntry(*editor);
      HandleClick(*editor);
      return;
    }
    FAIL() << "no entry shows '" << label << "'";
  }
  // A left press on the bottom right corner, outside every box but `start`.
  void PressOutside() {
    Shown();
    editor->mouse = MouseState{};
    editor->mouse.row = SCREEN_ROWS - 1;
    editor->mouse.column = SCREEN_COLUMNS - 1;
    editor->mouse.left = 1;
    console.QueueMouse(SCREEN_ROWS - 1, SCREEN_COLUMNS - 1, false, false);
    HandleClick(*editor);
  }
  void Help(const std::string& label) { Press(label, true); }

  // Opens the load box of `slot` through its column's slot box.
  void OpenSlot(int slot) {
    static const char* const COLUMNS[] = {"Slots 00-17", "Slots 18-35", "Slots 36-53",
                                          "Slots 54-68"};
    Press(COLUMNS[slot < 18 ? 0 : slot < 36 ? 1 : slot < 54 ? 2 : 3]);
    char label[8];
    std::snprintf(label, sizeof label, " %02d ", slot);
    Press(label);
  }
  void LoadDemoBank() {
    Press("Load bank");
    Press("DEMO.SFX");
    Press(" Load ");
  }
  // Every slot filled with a sample of its own, 11,500 bytes each: 69 of
  // them are over the 758 Kb a bank may hold.
  void FillBankOverTheLimit() {
    for (std::uint16_t slot = 0; slot < BANK_SLOTS; ++slot) {
      auto bytes = AllocateSampleBuffer(11500);
      std::memset(bytes.get(), slot + 1, 11500);
      FillSlot(editor->bank, slot, std::move(bytes), 11500);
    }
    editor->bank.total = BankTotalSize(editor->bank);
  }
  // Types a bank name into the save box's name field.
  void TypeName(const std::string& name) {
    console.QueueKeys(name + "\r");
    Press("Name:", false, true);
  }

  fs::path folder;
};

struct ScreenCase {
  const char* name;  // of the stored screen
  std::function<void(ProductScreens&)> steps;
};

// The states, in the order a user meets them.
const ScreenCase CASES[] = {
    {"start-empty", [](ProductScreens&) {}},
    {"start-full", [](ProductScreens& t) { t.LoadDemoBank(); }},
    {"start-over-limit", [](ProductScreens& t) { t.FillBankOverTheLimit(); }},
    {"start-undo-load",
     [](ProductScreens& t) {
       t.OpenSlot(0), t.Press("KICK.RAW"), t.Press(" Load "), t.PressOutside();
     }},
    {"slots0", [](ProductScreens& t) { t.LoadDemoBank(), t.Press("Slots 00-17"); }},
    {"slots1", [](ProductScreens& t) { t.LoadDemoBank(), t.Press("Slots 18-35"); }},
    {"slots2", [](ProductScreens& t) { t.LoadDemoBank(), t.Press("Slots 36-53"); }},
    {"slots3", [](ProductScreens& t) { t.LoadDemoBank(), t.Press("Slots 54-68"); }},
    {"loadright", [](ProductScreens& t) { t.OpenSlot(0); }},
    {"loadright-selected", [](ProductScreens& t) { t.OpenSlot(0), t.Press("KICK.RAW"); }},
    {"loadright-scrolled", [](ProductScreens& t) { t.OpenSlot(0), t.Press(" Down "); }},
    {"loadright-folder", [](ProductScreens& t) { t.OpenSlot(0), t.Press("MORE"); }},
    {"loadright-loaded",
     [](ProductScreens& t) { t.OpenSlot(0), t.Press("KICK.RAW"), t.Press("KICK.RAW"); }},
    {"loadleft", [](ProductScreens& t) { t.OpenSlot(60), t.Press("BEEP.RAW"); }},
    {"loadbank", [](ProductScreens& t) { t.Press("Load bank"); }},
    {"savebank", [](ProductScreens& t) { t.LoadDemoBank(), t.Press("Save bank"); }},
    {"savebank-typed-name",
     [](ProductScreens& t) { t.LoadDemoBank(), t.Press("Save bank"), t.TypeName("MYBANK"); }},
    {"errorfull", [](ProductScreens& t) { t.Press("Save bank"), t.Press(" Save "); }},
    {"tobig", [](ProductScreens& t) { t.OpenSlot(5), t.Press("HUGE.RAW"), t.Press(" Load "); }},
    {"savetobig",
     [](ProductScreens& t) {
       t.FillBankOverTheLimit(), t.Press("Save bank"), t.TypeName("MYBANK"), t.Press(" Save ");
     }},
    {"notthere",
     [](ProductScreens& t) {
       t.OpenSlot(20), t.Press("LASER.RAW");
       fs::remove(t.folder / "LASER.RAW");
       t.Press(" Load ");
     }},
    {"nomemory",
     [](ProductScreens& t) {
       t.editor->bank.allocate = [](std::size_t) { return SampleBuffer(); };
       t.OpenSlot(40), t.Press("BEEP.RAW"), t.Press(" Load ");
     }},
    {"tosmall",
     [](ProductScreens& t) {
       std::ofstream(t.folder / "EMPTY.RAW");
       t.OpenSlot(1), t.Press("EMPTY.RAW"), t.Press(" Load ");
     }},
    {"cannotcreate",
     [](ProductScreens& t) {
       t.LoadDemoBank();
       fs::create_directory(t.folder / "MYBANK.SFX");
       t.Press("Save bank"), t.TypeName("MYBANK"), t.Press(" Save ");
     }},
    {"unsaved",
     [](ProductScreens& t) {
       t.OpenSlot(0), t.Press("KICK.RAW"), t.Press(" Load "), t.PressOutside(), t.Press(" Quit ");
     }},
    {"unsavedload",
     [](ProductScreens& t) {
       t.OpenSlot(0), t.Press("KICK.RAW"), t.Press(" Load "), t.PressOutside(),
           t.Press("Load bank");
     }},
    {"helpslots", [](ProductScreens& t) { t.Help("Slots 36-53"); }},
    {"helploadbank", [](ProductScreens& t) { t.Help("Load bank"); }},
    {"helpsavebank", [](ProductScreens& t) { t.Help("Save bank"); }},
    {"helpquit", [](ProductScreens& t) { t.Help(" Quit "); }},
    {"helpundo", [](ProductScreens& t) { t.Help(" Undo "); }},
    {"helpredo", [](ProductScreens& t) { t.Help(" Redo "); }},
    {"helpload", [](ProductScreens& t) { t.OpenSlot(0), t.Help(" Load "); }},
    {"helploadall", [](ProductScreens& t) { t.Press("Load bank"), t.Help(" Load "); }},
    {"helpparent", [](ProductScreens& t) { t.OpenSlot(0), t.Help(" Parent "); }},
    {"helpname", [](ProductScreens& t) { t.Press("Save bank"), t.Press("Name:", true, true); }},
    {"helpsave", [](ProductScreens& t) { t.Press("Save bank"), t.Help(" Save "); }},
};

// Test names show the case's name rather than its address.
void PrintTo(const ScreenCase* c, std::ostream* out) {
  *out << c->name;
}

// Set to rewrite the stored screens instead of comparing with them.
bool RewritingScreens() {
  const char* value = std::getenv("KLAVONEX_REWRITE_SCREENS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

TEST_P(ProductScreens, MatchesItsStoredCells) {
  const ScreenCase& c = *GetParam();
  c.steps(*this);
  ASSERT_FALSE(HasFatalFailure());
  const std::string actual = ScreenFile(Shown());
  const fs::path stored = fs::path(SCREENS_DIR) / (std::string(c.name) + ".screen");
  if (RewritingScreens()) {
    std::ofstream(stored, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(fs::exists(stored)) << stored << " is missing: `make screens` writes it";
  const std::string expected = ReadText(stored);
  EXPECT_TRUE(expected == actual) << stored << " differs from the screen drawn now:\n"
                                  << Differences(expected, actual)
                                  << "After a deliberate change, `make screens` rewrites it.";
}

std::vector<const ScreenCase*> AllCases() {
  std::vector<const ScreenCase*> cases;
  for (const ScreenCase& c : CASES) cases.push_back(&c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Product, ProductScreens, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<const ScreenCase*>& param) {
                           std::string name = param.param->name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace klavonex
