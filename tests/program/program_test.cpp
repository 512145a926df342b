// The program flow and the event loop on the scripted console: start-up
// failures and their messages, the loop's redraws, held right buttons and
// self-closing help boxes, and the start directory at exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "klavonex/menu/draw_box.h"
#include "klavonex/menu/keyboard_focus.h"
#include "klavonex/program/program.h"
#include "tests/menu/editor_fixture.h"

namespace klavonex {
namespace {

using testing::EditorFixture;

std::string CurrentDirectory() {
  char* path = getcwd(nullptr, 0);
  std::string text = path != nullptr ? path : "";
  std::free(path);
  return text;
}

// Runs the whole program in `directory` and keeps what it printed.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : messages(std::tmpfile()) {}
  ~ProgramTest() override {
    std::fclose(messages);
    if (chdir(testDirectory.c_str()) != 0) std::perror("chdir");
  }
  int Run(Console& run) {
    EXPECT_EQ(chdir(dir.path().c_str()), 0);
    start = CurrentDirectory();
    return RunKlavonex(run, messages);
  }
  std::string Printed() {
    std::rewind(messages);
    std::string text;
    for (int c; (c = std::fgetc(messages)) != EOF;) text += static_cast<char>(c);
    return text;
  }

  std::string testDirectory = CurrentDirectory();
  testsupport::TempDir dir;
  std::string start;
  std::FILE* messages;
  ScriptedConsole console;
};

constexpr char QUIT_MENU[] =
    "BOX start\n"
    "TITLE 'Editor'\n"
    "ENTRY 'Quit'\n"
    "ACTION QUIT\n"
    "ENTRY 'Into sub'\n"
    "ACTION OPEN files\n"
    "BOX files\n"
    "POSITION 20 5\n"
    "DIRECTORY *.*\n"
    "ENTRY '{N0'\n"
    "ACTION COPY 0\n"
    "ENTRY '{N1'\n"
    "ACTION COPY 1\n"
    "OUTSIDE CLOSE\n";

TEST_F(ProgramTest, QuitEndsTheRunWithTheScreenGivenBack) {
  dir.Write("KLAVONEX.MNU", QUIT_MENU);
  console.QueueClick(2, 1);
  EXPECT_EQ(Run(console), 0);
  EXPECT_FALSE(console.inTextMode);
  EXPECT_EQ(console.flushes.size(), 2u);  // the first picture and the pressed entry
  EXPECT_EQ(Printed(), "");
  EXPECT_TRUE(console.notices.empty()) << "a mouse user is told nothing new";
}

TEST_F(ProgramTest, RestoresTheStartDirectoryAtExit) {
  dir.Write("KLAVONEX.MNU", QUIT_MENU);
  ASSERT_EQ(mkdir(dir.File("SUB").c_str(), 0755), 0);
  console.QueueClick(3, 1);    // open the file box: "..", SUB
  console.QueueClick(7, 21);   // SUB: the listing is now of SUB
  console.QueueClick(20, 70);  // outside: close the file box
  console.QueueClick(2, 1);    // quit
  EXPECT_EQ(Run(console), 0);
  EXPECT_EQ(CurrentDirectory(), start);
}

// Removes the start directory while the editor runs.
class VanishingStartConsole : public ScriptedConsole {
 public:
  explicit VanishingStartConsole(std::string directory) : directory_(std::move(directory)) {}
  bool EnterTextMode() override {
    std::filesystem::remove_all(directory_);
    return ScriptedConsole::EnterTextMode();
  }

 private:
  std::string directory_;
};

TEST_F(ProgramTest, ReportsAStartDirectoryThatCannotBeRestored) {
  ASSERT_EQ(mkdir(dir.File("start").c_str(), 0755), 0);
  dir.Write("start/KLAVONEX.MNU", QUIT_MENU);
  std::string path = dir.File("start");
  VanishingStartConsole vanishing(path);
  vanishing.QueueClick(2, 1);
  ASSERT_EQ(chdir(path.c_str()), 0);
  EXPECT_NE(RunKlavonex(vanishing, messages), 0);
}

struct FailureCase {
  const char* name;
  const char* menu;  // null: no menu file
  MouseSupport display;
  const char* terminalType;
  const char* printed;
  bool placesFollow;  // the places looked in for the menu follow the message
};

constexpr char REFUSED[] =
    "\n\nI sad, I no find mouse driver, you install mouse driver then we play\n";

TEST_F(ProgramTest, StartUpFailuresPrintTheirMessageAndFail) {
  const FailureCase cases[] = {
      {"no menu file", nullptr, MouseSupport::MOUSE, "xterm",
       "ERROR - Could not open menu file 'test.mnu'\n ", true},
      {"too short", "BOX start\n", MouseSupport::MOUSE, "xterm", "", false},
      // The display is refused before the menu file is looked for.
      {"not a terminal", nullptr, MouseSupport::NOT_A_TERMINAL, "xterm",
       "standard input or output is not a terminal\n", false},
      {"unusable terminal type", nullptr, MouseSupport::UNUSABLE_TERMINAL, "dumb",
       "the terminal type 'dumb' cannot be used\n", false},
      {"no terminal type", nullptr, MouseSupport::UNUSABLE_TERMINAL, "",
       "the terminal type is not set (TERM is empty)\n", false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir fresh;
    // No user's menu of the machine may stand in for the missing one.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string savedDataHome = dataHome != nullptr ? dataHome : "";
    setenv("XDG_DATA_HOME", fresh.path().c_str(), 1);
    std::FILE* out = std::tmpfile();
    if (c.menu != nullptr) fresh.Write("KLAVONEX.MNU", c.menu);
    ScriptedConsole quiet;
    quiet.mouseSupport = c.display;
    quiet.terminalType = c.terminalType;
    ASSERT_EQ(chdir(fresh.path().c_str()), 0);
    EXPECT_EQ(RunKlavonex(quiet, out), 1);
    if (dataHome != nullptr) {
      setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    EXPECT_FALSE(quiet.inTextMode);
    EXPECT_TRUE(quiet.flushes.empty());
    std::rewind(out);
    std::string printed;
    for (int ch; (ch = std::fgetc(out)) != EOF;) printed += static_cast<char>(ch);
    const bool refused = c.display != MouseSupport::MOUSE;
    const std::string message = refused ? REFUSED + std::string(c.printed) : c.printed;
    EXPECT_EQ(printed.substr(0, message.size()), message);
    if (c.placesFollow) {
      EXPECT_EQ(
          printed.substr(message.size()),
          "\nLooked for KLAVONEX.MNU (any letter case) in:\n  " + fresh.path() + "\n  " +
              fresh.path() + "/klavonex\n  " +
              std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() +
              "/share/klavonex\n");
    } else {
      EXPECT_EQ(printed, message);
    }
    std::fclose(out);
  }
}

// A display that cannot show the screen after all refuses as one found so
// at the start.
class NoTextModeConsole : public ScriptedConsole {
 public:
  bool EnterTextMode() override { return false; }
};

TEST_F(ProgramTest, RefusesATerminalThatCannotEnterTextMode) {
  dir.Write("KLAVONEX.MNU", QUIT_MENU);
  NoTextModeConsole refusing;
  refusing.terminalType = "vt52";
  EXPECT_EQ(Run(refusing), 1);
  EXPECT_EQ(Printed(), REFUSED + std::string("the terminal type 'vt52' cannot be used\n"));
  EXPECT_TRUE(refusing.flushes.empty());
}

// Notes, for each notice, how many pictures had been flushed and whether
// the screen was taken over.
class NoticeOrderConsole : public ScriptedConsole {
 public:
  void ShowNotice(std::string_view text) override {
    flushesBeforeNotice.push_back(flushes.size());
    inTextModeAtNotice.push_back(inTextMode);
    ScriptedConsole::ShowNotice(text);
  }
  std::vector<std::size_t> flushesBeforeNotice;
  std::vector<bool> inTextModeAtNotice;
};

constexpr char KEYBOARD_ONLY_NOTICE[] =
    "No mouse on this terminal: Tab and arrows move, Enter acts, Esc closes";

// Without a pointer the editor starts all the same and says so over its
// start box; the first key only takes the notice away. Enter then presses
// Quit, the first entry; a first key acted on would have moved the focus
// (drawn from then on) and Enter would have opened the file box instead.
TEST_F(ProgramTest, StartsKeyboardOnlyWithANoticeOverTheStartBoxUntilTheFirstKey) {
  dir.Write("KLAVONEX.MNU", QUIT_MENU);
  const struct {
    const char* name;
    std::string firstKey;
  } cases[] = {
      {"Tab", "\t"},
      {"Shift-Tab, a key without a character", std::string("\0\x0f", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeOrderConsole keys;
    keys.mouseSupport = MouseSupport::KEYBOARD_ONLY;
    keys.QueueKeysTypedAhead(c.firstKey + "\r");
    // What the polls of the loop and of the press find: no button, ever.
    for (int i = 0; i < 3; ++i) keys.QueueMouse(0, 0, false, false);
    EXPECT_EQ(Run(keys), 0);
    EXPECT_EQ(Printed(), "");
    ASSERT_EQ(keys.notices.size(), 1u);
    EXPECT_EQ(keys.notices[0], KEYBOARD_ONLY_NOTICE);
    EXPECT_TRUE(keys.inTextModeAtNotice[0]);
    EXPECT_EQ(keys.flushesBeforeNotice[0], 1u) << "the start box is shown under the notice";
    // The start box, the same again once the key took the notice away,
    // then Quit pressed.
    ASSERT_EQ(keys.flushes.size(), 3u);
    EXPECT_EQ(keys.flushes[0].bytes, keys.flushes[1].bytes);
    EXPECT_EQ(keys.flushes[0].Character(2, 1), 'Q');
    EXPECT_EQ(keys.flushes[2].Attribute(2, 1), PRESSED_ENTRY_ATTR);
    for (std::size_t i = 0; i < keys.flushes[1].bytes.size(); i += 2) {
      ASSERT_NE(keys.flushes[1].bytes[i + 1], FOCUS_ATTR) << "cell " << i / 2;
    }
    EXPECT_FALSE(keys.inTextMode);
  }
}

TEST_F(ProgramTest, RefusesAMenuOf2000Lines) {
  std::string menu = "BOX start\n";
  for (int i = 1; i < 2000; ++i) menu += "TEXT 'x'\n";
  dir.Write("KLAVONEX.MNU", menu);
  EXPECT_EQ(Run(console), 1);
  EXPECT_EQ(Printed(), "ERROR - Menu file 'test.mnu' is to big\n");
}

TEST_F(ProgramTest, FindsTheMenuFileWhateverItsLetterCase) {
  dir.Write("klavonex.mnu", QUIT_MENU);
  console.QueueClick(2, 1);
  EXPECT_EQ(Run(console), 0);
}

TEST_F(ProgramTest, EndsWithAMessageWhenTheStartBoxDoesNotOpen) {
  for (const char* menu : {"BOX begin\nTITLE 'x'\n", "BOX start\nLINE\nBOX x\nTITLE 'x'\n"}) {
    SCOPED_TRACE(menu);
    dir.Write("KLAVONEX.MNU", menu);
    std::FILE* before = messages;
    messages = std::tmpfile();
    ScriptedConsole fresh;
    EXPECT_EQ(Run(fresh), 1);
    EXPECT_FALSE(fresh.inTextMode);
    EXPECT_EQ(Printed(),
              "ERROR - Menu file 'KLAVONEX.MNU' has no box 'start' that can be opened\n");
    EXPECT_EQ(CurrentDirectory(), start);
    std::fclose(messages);
    messages = before;
  }
}

class EventLoopTest : public EditorFixture {};

// The start box covers the screen, so a closed box leaves nothing behind.
constexpr char HELP_MENU[] =
    "BOX start\n"
    "SIZE 80 25\n"
    "TITLE 'Main'\n"
    "ENTRY 'Quit'\n"
    "ACTION QUIT\n"
    "HELP quithelp\n"
    "ENTRY 'Sticky'\n"
    "ACTION QUIT\n"
    "HELP stickyhelp\n"
    "BOX quithelp\n"
    "POSITION 30 10\n"
    "AUTOCLOSE\n"
    "TEXT 'Ends the editor'\n"
    "BOX stickyhelp\n"
    "POSITION 30 10\n"
    "TEXT 'Stays'\n"
    "OUTSIDE CLOSE\n";

TEST_F(EventLoopTest, ShowsAnAutoCloseHelpBoxWhileTheRightButtonIsHeld) {
  LoadMenu(HELP_MENU);
  console.QueueMouse(2, 1, false, true);  // right press on Quit
  console.QueueMouse(2, 1, false, true);  // still held
  console.QueueMouse(2, 1, false, true);
  console.QueueMouse(2, 1, false, false);  // released
  console.QueueMouse(2, 1, false, false);  // the next poll finds it released: the box goes
  console.QueueClick(2, 1);                // now quit
  EXPECT_TRUE(RunEventLoop(*editor));
  ASSERT_EQ(console.flushes.size(), 4u);
  auto shows = [](const ScreenBuffer& screen, int row, int column, char c) {
    return screen.Character(row, column) == static_cast<std::uint8_t>(c);
  };
  EXPECT_FALSE(shows(console.flushes[0], 11, 31, 'E'));
  EXPECT_TRUE(shows(console.flushes[1], 11, 31, 'E'));   // while held
  EXPECT_FALSE(shows(console.flushes[2], 11, 31, 'E'));  // after release, no action ran
  EXPECT_EQ(console.clicks, 1);                          // only the left click sounded
  EXPECT_EQ(console.pointerShown, console.pointerHidden);
}

TEST_F(EventLoopTest, KeepsAHelpBoxWithoutAutoCloseAfterRelease) {
  LoadMenu(HELP_MENU);
  console.QueueMouse(3, 1, false, true);  // right press on Sticky
  console.QueueMouse(3, 1, false, false);
  console.QueueClick(11, 31);  // on the help text: nothing happens
  console.QueueClick(0, 0);    // outside the help box: its OUTSIDE line closes it
  console.QueueClick(2, 1);
  EXPECT_TRUE(RunEventLoop(*editor));
  ASSERT_EQ(console.flushes.size(), 5u);
  EXPECT_EQ(console.flushes[2].Character(11, 31), 'S');
  EXPECT_NE(console.flushes[3].Character(11, 31), 'S');
}

TEST_F(EventLoopTest, RedrawsAfterAClickThatChangesNothing) {
  LoadMenu(HELP_MENU);
  console.QueueClick(20, 60);               // off every entry
  console.QueueClick(1, 2);                 // on the title
  console.QueueMouse(20, 60, false, true);  // right press off any entry
  console.QueueMouse(20, 60, false, false);
  console.QueueClick(2, 1);
  EXPECT_TRUE(RunEventLoop(*editor));
  EXPECT_EQ(console.flushes.size(), 5u);
  EXPECT_EQ(console.flushes[3].bytes, console.flushes[0].bytes);
}

TEST_F(EventLoopTest, ClosesAnAutoCloseBoxThatReachesTheTopWithTheButtonUp) {
  LoadMenu("BOX start\nAUTOCLOSE\nTITLE 'x'\n");
  EXPECT_TRUE(RunEventLoop(*editor));
  EXPECT_EQ(editor->stack.depth, 0);
  EXPECT_EQ(console.flushes.size(), 1u);
}

}  // namespace
}  // namespace klavonex
