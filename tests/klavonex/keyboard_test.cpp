// The editor as shipped, worked with the keyboard only: the real program
// with the product's KLAVONEX.MNU in a pseudo-terminal under tmux-256color,
// keys sent as that terminal sends them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/klavonex/editor_session.h"
#include "tests/klavonex/shipped_menu.h"

namespace {

using testsupport::EditorSession;
using testsupport::ExpectSlotsInOrder;
using testsupport::kBankBoxColumn;
using testsupport::kListRow;
using testsupport::Noise;
using testsupport::PutLE32;
using testsupport::ShippedMenu;

// The keys as a terminal described by tmux-256color sends them.
const std::string TAB = "\t";
const std::string SHIFT_TAB = "\x1b[Z";
const std::string ENTER = "\r";
const std::string ESCAPE = "\x1b";
const std::string ARROW_UP = "\x1bOA";
const std::string ARROW_DOWN = "\x1bOB";
const std::string ARROW_RIGHT = "\x1bOC";
const std::string ARROW_LEFT = "\x1bOD";
const std::string F1 = "\x1bOP";
const std::string HOME = "\x1b[1~";
const std::string END = "\x1b[4~";
const std::string PAGE_UP = "\x1b[5~";
const std::string PAGE_DOWN = "\x1b[6~";

constexpr int LIGHT_GREY = 7;  // the background of the focused entry

class KeyboardTest : public EditorSession {
 protected:
  void SetUp() override { dir.Write("KLAVONEX.MNU", ShippedMenu()); }

  // Sends one key and lets the editor redraw. An Escape needs a pause after
  // it longer than the escape delay (100 ms), or the terminal layer would
  // read it as the start of a sequence.
  void Press(const std::string& key) {
    terminal.SendBytes(key);
    terminal.Settle(key == ESCAPE ? 250 : 60);
  }
  bool Focused(int row, int column) { return terminal.Cell(row, column).bg == LIGHT_GREY; }
  ::testing::AssertionResult WaitForFocus(int row, int column) {
    if (terminal.WaitUntil([&] { return Focused(row, column); })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no focus at " << row << "," << column << ":\n"
                                         << terminal.ScreenText();
  }
  ::testing::AssertionResult WaitFor(const std::string& text) {
    if (terminal.WaitForText(text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << text << "\" on:\n" << terminal.ScreenText();
  }
};

// The README's first minute, without the mouse.
TEST_F(KeyboardTest, TheFirstMinuteWithKeysOnly) {
  std::string data = Noise(69 * 400, 11);
  std::string bank(2048, '\0');
  for (std::uint32_t i = 0; i < 69; ++i) {
    PutLE32(bank, 4 * i, i * 400);
    PutLE32(bank, 1024 + 4 * i, i * 400 + 400);
  }
  dir.Write("DEMO.SFX", bank + data);
  dir.Write("ZERO.SFX", std::string(2048, '\0'));  // 69 placeholders
  dir.Write("KICK.RAW", Noise(3000, 12));
  dir.Write("BEEP.RAW", Noise(100, 13));
  ASSERT_TRUE(Start("sound bank editor"));
  EXPECT_NE(terminal.MouseMode(), 0) << "the mouse is still asked for";

  // Fill a slot: Enter at once opens the first column's slots, Enter again
  // slot 00's file box; "KI" finds KICK.RAW, Enter selects it and the second
  // Enter loads it.
  Press(ENTER);
  Press(ENTER);
  ASSERT_TRUE(WaitFor("Load a sample into the slot"));
  terminal.SendBytes("ki");
  ASSERT_TRUE(WaitForFocus(kListRow + 2, 42)) << "'..', BEEP.RAW, then KICK.RAW";
  Press(ENTER);
  ASSERT_TRUE(WaitFor("Selected: KICK.RAW"));
  Press(ENTER);
  ASSERT_TRUE(WaitWithout("Load a sample into the slot"));
  ASSERT_TRUE(WaitFor(" 00  3 Kb"));
  Press(ESCAPE);  // closes the slot chooser
  ASSERT_TRUE(WaitFor("Bank: 3 Kb of 758 Kb"));

  // Load a whole bank: from 'Slots 00-17' Down reaches 'Undo', Down again
  // 'Save bank' and Left 'Load bank', which asks first (slot 00 is in no
  // bank file): Tab twice to 'Load anyway'.
  Press(ARROW_DOWN);
  ASSERT_TRUE(WaitForFocus(21, 60));
  Press(ARROW_DOWN);
  ASSERT_TRUE(WaitForFocus(23, 51));
  Press(ARROW_LEFT);
  ASSERT_TRUE(WaitForFocus(23, 37));
  Press(ENTER);
  ASSERT_TRUE(WaitFor("A bank loaded now replaces"));
  Press(TAB);
  Press(TAB);
  Press(ENTER);
  ASSERT_TRUE(WaitFor("Load a whole bank"));
  terminal.SendBytes("de");
  Press(ENTER);
  ASSERT_TRUE(WaitFor("Selected: DEMO.SFX"));
  Press(ENTER);
  ASSERT_TRUE(WaitFor("Bank: 27 Kb of 758 Kb"));

  // Type a name and save: Shift-Tab wraps from the first list row round to
  // Cancel, Save and the name field.
  Press(ARROW_RIGHT);
  ASSERT_TRUE(WaitForFocus(23, 51));
  Press(ENTER);
  ASSERT_TRUE(WaitFor("Save the bank"));
  Press(SHIFT_TAB);
  Press(SHIFT_TAB);
  Press(SHIFT_TAB);
  ASSERT_TRUE(WaitForFocus(17, 31));
  Press(ENTER);
  ASSERT_TRUE(WaitFor(".SFX        "));
  terminal.SendBytes("mybank\r");
  ASSERT_TRUE(WaitFor("Name:     MYBANK.SFX"));
  Press(TAB);
  ASSERT_TRUE(WaitForFocus(18, 22));  // Save
  Press(ENTER);
  ASSERT_TRUE(WaitWithout("Save the bank"));
  ASSERT_TRUE(WaitForFocus(23, 51)) << "back on 'Save bank'";

  const std::string saved = dir.Read("MYBANK.SFX");
  ExpectSlotsInOrder(saved, data, 400);

  // Reload: a bank of placeholders first, then the saved one.
  Press(ARROW_LEFT);
  ASSERT_TRUE(WaitForFocus(23, 37));
  Press(ENTER);
  ASSERT_TRUE(WaitFor("Load a whole bank"));
  terminal.SendBytes("z");
  Press(ENTER);
  Press(ENTER);
  ASSERT_TRUE(WaitFor("Bank: 1 Kb of 758 Kb"));
  Press(ENTER);
  ASSERT_TRUE(WaitFor("Load a whole bank"));
  terminal.SendBytes("my");
  Press(ENTER);
  Press(ENTER);
  ASSERT_TRUE(WaitFor("Bank: 27 Kb of 758 Kb"));

  // Quit.
  Press(ARROW_RIGHT);
  Press(ARROW_RIGHT);
  ASSERT_TRUE(WaitForFocus(23, 69));
  Press(ENTER);
  int status = -1;
  ASSERT_TRUE(terminal.WaitForExit(status));
  EXPECT_EQ(status, 0);
}

// Every key the editor uses arrives from the terminal and does its part.
TEST_F(KeyboardTest, EveryKeyArrivesFromTheTerminal) {
  for (int i = 0; i < 25; ++i) {
    dir.Write("A" + std::to_string(10 + i) + ".SFX", std::string(2048, '\0'));
  }
  ASSERT_TRUE(Start("sound bank editor"));
  EXPECT_FALSE(Focused(2, 2)) << "no focus drawn before a key moves it";

  Press(TAB);
  ASSERT_TRUE(WaitForFocus(2, 21));
  EXPECT_FALSE(Focused(2, 2));
  Press(SHIFT_TAB);
  ASSERT_TRUE(WaitForFocus(2, 2));
  Press(ARROW_RIGHT);
  ASSERT_TRUE(WaitForFocus(2, 21));
  Press(ARROW_LEFT);
  ASSERT_TRUE(WaitForFocus(2, 2));
  Press(ARROW_UP);  // at the top edge: nothing
  EXPECT_TRUE(Focused(2, 2));
  Press(ARROW_DOWN);
  ASSERT_TRUE(WaitForFocus(21, 60)) << "'Undo', on the nearest row below";
  Press(ARROW_DOWN);
  ASSERT_TRUE(WaitForFocus(23, 51)) << "'Save bank', the nearest in column";
  Press(ARROW_LEFT);
  ASSERT_TRUE(WaitForFocus(23, 37));
  Press(ARROW_UP);
  ASSERT_TRUE(WaitForFocus(2, 40)) << "the slot button straight above";
  Press(ARROW_RIGHT);
  ASSERT_TRUE(WaitForFocus(2, 59));

  // F1, and ? where the terminal keeps F1 for itself: the help box stays
  // until the next key, which does nothing more.
  for (const std::string& help : {F1, std::string("?")}) {
    Press(help);
    ASSERT_TRUE(WaitFor("Opens the slots of this column")) << help;
    Press(TAB);
    ASSERT_TRUE(WaitWithout("Opens the slots of this column"));
    EXPECT_TRUE(Focused(2, 59));
  }

  // Paging in a file box: '..' and A10.SFX to A34.SFX.
  Press(ARROW_DOWN);
  Press(ARROW_DOWN);
  Press(ARROW_LEFT);
  ASSERT_TRUE(WaitForFocus(23, 37));
  Press(ENTER);
  ASSERT_TRUE(WaitFor("Load a whole bank"));
  auto firstRow = [&] { return Text(kListRow, kBankBoxColumn, 7); };
  EXPECT_EQ(firstRow(), "..     ");
  struct Step {
    std::string key;
    std::string firstRow;
  };
  const Step steps[] = {
      {PAGE_DOWN, "A19.SFX"},
      {END, "A25.SFX"},
      {PAGE_UP, "A15.SFX"},
      {HOME, "..     "},
  };
  for (const Step& step : steps) {
    Press(step.key);
    ASSERT_TRUE(terminal.WaitUntil([&] { return firstRow() == step.firstRow; }))
        << step.firstRow << ":\n"
        << terminal.ScreenText();
  }
  Press(ESCAPE);
  ASSERT_TRUE(WaitWithout("Load a whole bank"));
  ASSERT_TRUE(WaitForFocus(23, 37)) << "the focus is back on 'Load bank'";
}

}  // namespace
