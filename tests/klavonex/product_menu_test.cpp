// The editor as shipped: the real program with the product's KLAVONEX.MNU,
// worked with the mouse and keys in a pseudo-terminal, on real sample and
// bank files in a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/klavonex/editor_session.h"
#include "tests/klavonex/shipped_menu.h"

namespace {

using namespace testsupport;

// A bank file whose 69 slots take `length` bytes each from the data area,
// starting `step` bytes apart.
std::string BankFile(std::uint32_t length, std::uint32_t step, const std::string& data) {
  std::string file(2048, '\0');
  for (std::uint32_t i = 0; i < 69; ++i) {
    PutLE32(file, 4 * i, i * step);
    PutLE32(file, 1024 + 4 * i, i * step + length);
  }
  return file + data;
}

class ProductMenuTest : public EditorSession {
 protected:
  void SetUp() override { dir.Write("KLAVONEX.MNU", ShippedMenu()); }

  ::testing::AssertionResult StartEditor() { return Start("sound bank editor"); }

  // Index of `name` in the listing of a file box whose rows start at column
  // `column`, or -1.
  int ListRowOf(const std::string& name, int column) {
    for (int r = 0; r < 10; ++r) {
      if (Text(kListRow + r, column, 12).rfind(name, 0) == 0) return kListRow + r;
    }
    return -1;
  }

  // Opens the slot's load box, picks `file` and presses Load.
  ::testing::AssertionResult LoadIntoSlot(int slot, const std::string& file) {
    At group = kGroupButton[slot / 18];
    if (!ClickEntry(group.row, group.column)) return ::testing::AssertionFailure() << "group";
    At button = SlotButton(slot);
    if (!ClickEntry(button.row, button.column)) {
      return ::testing::AssertionFailure() << "slot " << slot << ":\n" << terminal.ScreenText();
    }
    if (!terminal.WaitForText("Load a sample into the slot")) {
      return ::testing::AssertionFailure() << "no load box:\n" << terminal.ScreenText();
    }
    return PickAndPress(file, slot / 18 < 2 ? kSlotBoxColumn : 2,
                        slot / 18 < 2 ? kSlotLoadButton : At{18, 2});
  }

  ::testing::AssertionResult PickAndPress(const std::string& file, int listColumn, At button) {
    int row = ListRowOf(file, listColumn);
    if (row < 0)
      return ::testing::AssertionFailure() << file << " not listed:\n" << terminal.ScreenText();
    if (!ClickEntry(row, listColumn)) return ::testing::AssertionFailure() << "row";
    if (!terminal.WaitForText("Selected: " + file)) {
      return ::testing::AssertionFailure() << "not selected:\n" << terminal.ScreenText();
    }
    return ClickEntry(button.row, button.column);
  }

  // Closes the boxes above the start box (a press outside each closes it)
  // until all four slot buttons show again.
  void BackToStart() {
    auto atStart = [&] {
      for (const char* group : {"00-17", "18-35", "36-53", "54-68"}) {
        if (!terminal.ScreenContains(std::string("Slots ") + group + " \u25BC")) return false;
      }
      return true;
    };
    for (int i = 0; i < 3 && !atStart(); ++i) ClickElsewhere(0, 79);
    ASSERT_TRUE(atStart()) << terminal.ScreenText();
  }

  ::testing::AssertionResult LoadWholeBank(const std::string& file) {
    if (!ClickEntry(kLoadBankButton.row, kLoadBankButton.column))
      return ::testing::AssertionFailure();
    if (!terminal.WaitForText("Load a whole bank"))
      return ::testing::AssertionFailure() << terminal.ScreenText();
    return PickAndPress(file, kBankBoxColumn, kBankLoadButton);
  }
};

TEST_F(ProductMenuTest, FillsSlotsAndCountsTheSameSampleOnce) {
  dir.Write("KICK.RAW", Noise(3000, 1));
  dir.Write("wind.raw", Noise(5000, 2));  // listed and loaded as WIND.RAW
  ASSERT_TRUE(StartEditor());
  EXPECT_TRUE(terminal.WaitForText("Bank: 0 Kb of 758 Kb")) << terminal.ScreenText();

  ASSERT_TRUE(LoadIntoSlot(0, "KICK.RAW"));
  ASSERT_TRUE(terminal.WaitForText(" 00  3 Kb")) << terminal.ScreenText();
  EXPECT_TRUE(terminal.WaitForText("Bank: 3 Kb of 758 Kb")) << terminal.ScreenText();

  // The slot box stays open for the next slot.
  At slot1 = SlotButton(1);
  ASSERT_TRUE(ClickEntry(slot1.row, slot1.column));
  ASSERT_TRUE(terminal.WaitForText("Load a sample into the slot"));
  ASSERT_TRUE(PickAndPress("KICK.RAW", kSlotBoxColumn, kSlotLoadButton));
  ASSERT_TRUE(terminal.WaitForText(" 01  3 Kb"));
  EXPECT_TRUE(terminal.WaitForText("Bank: 3 Kb of 758 Kb")) << "the same sample counts once";

  BackToStart();
  ASSERT_TRUE(LoadIntoSlot(40, "WIND.RAW"));
  ASSERT_TRUE(terminal.WaitForText("Bank: 8 Kb of 758 Kb")) << terminal.ScreenText();
  BackToStart();
  EXPECT_TRUE(terminal.WaitForText(" 40  5 Kb")) << terminal.ScreenText();
  EXPECT_TRUE(terminal.WaitForText(" 00  3 Kb")) << terminal.ScreenText();
}

TEST_F(ProductMenuTest, SavesUnderATypedNameAndLoadsItBack) {
  // 69 slots of 400 bytes, each at its own offset: all distinct.
  std::string data = Noise(69 * 400, 7);
  dir.Write("SOURCE.SFX", BankFile(400, 400, data));
  ASSERT_TRUE(StartEditor());

  // With empty slots the bank is not saved.
  ASSERT_TRUE(ClickEntry(kSaveBankButton.row, kSaveBankButton.column));
  ASSERT_TRUE(terminal.WaitForText("Save the bank"));
  terminal.SendBytes("qq");  // typed before the field opens: not part of the name
  terminal.Settle(100);
  ASSERT_TRUE(ClickEntry(kNameField.row, kNameField.column));
  ASSERT_TRUE(terminal.WaitForText(".SFX        "));
  terminal.SendBytes("my.bank\r");  // the full stop is no name character
  ASSERT_TRUE(terminal.WaitForText("Name:     MYBANK.SFX")) << terminal.ScreenText();
  ASSERT_TRUE(ClickEntry(kSaveButton.row, kSaveButton.column));
  ASSERT_TRUE(terminal.WaitForText("Every slot must hold a sample")) << terminal.ScreenText();
  ClickElsewhere(0, 0);
  ASSERT_TRUE(WaitWithout("Every slot must hold"));
  ClickElsewhere(0, 0);
  ASSERT_TRUE(WaitWithout("Save the bank"));
  struct stat st;
  EXPECT_NE(stat(dir.File("MYBANK.SFX").c_str(), &st), 0);

  ASSERT_TRUE(LoadWholeBank("SOURCE.SFX"));
  ASSERT_TRUE(terminal.WaitForText("Bank: 27 Kb of 758 Kb")) << terminal.ScreenText();

  ASSERT_TRUE(ClickEntry(kSaveBankButton.row, kSaveBankButton.column));
  ASSERT_TRUE(terminal.WaitForText("Save the bank"));
  ASSERT_TRUE(ClickEntry(kNameField.row, kNameField.column));
  ASSERT_TRUE(terminal.WaitForText("Name:     .SFX")) << terminal.ScreenText();
  // Mouse presses while the field waits for keys are not typed into it.
  terminal.MouseMove(kSaveButton.row, kSaveButton.column);
  terminal.MouseButton(LEFT, true);
  terminal.MouseButton(LEFT, false);
  terminal.SendBytes("mybank\r");
  ASSERT_TRUE(terminal.WaitForText("Name:     MYBANK.SFX"));
  ASSERT_TRUE(ClickEntry(kSaveButton.row, kSaveButton.column));
  ASSERT_TRUE(WaitWithout("Save the bank")) << terminal.ScreenText();

  // The saved file, read as the game reads it.
  const std::string saved = dir.Read("MYBANK.SFX");
  ExpectSlotsInOrder(saved, data, 400);

  // Back in: the saved bank loads whole.
  dir.Write("SOURCE.SFX", std::string(2048, '\0'));  // a bank of placeholders
  ASSERT_TRUE(LoadWholeBank("SOURCE.SFX"));
  ASSERT_TRUE(terminal.WaitForText("Bank: 1 Kb of 758 Kb"));
  ASSERT_TRUE(LoadWholeBank("MYBANK.SFX"));
  ASSERT_TRUE(terminal.WaitForText("Bank: 27 Kb of 758 Kb")) << terminal.ScreenText();

  int status = -1;
  ASSERT_TRUE(ClickEntry(kQuitButton.row, kQuitButton.column));
  ASSERT_TRUE(terminal.WaitForExit(status));
  EXPECT_EQ(status, 0);
}

// Each failure a user can cause opens the box that explains it.
TEST_F(ProductMenuTest, EveryFailureShowsItsMessage) {
  dir.Write("HUGE.RAW", std::string(776193, 'x'));
  dir.Write("SHORT.SFX", std::string(100, 'x'));
  dir.Write("GONE.RAW", "abc");
  // 69 distinct slots of 700000 bytes from one 779144-byte data area: far
  // over the 758 Kb a bank may have.
  dir.Write("BIG.SFX", BankFile(700000, 1000, Noise(779144, 3)));
  ASSERT_TRUE(StartEditor());

  struct Case {
    std::string file;
    std::string message;
  };
  const Case loads[] = {
      {"HUGE.RAW", "File too big"},
      {"SHORT.SFX", "Not a bank file"},
      {"GONE.RAW", "File not found"},
  };
  for (const Case& c : loads) {
    At group = kGroupButton[0];
    ASSERT_TRUE(ClickEntry(group.row, group.column));
    At slot = SlotButton(3);
    ASSERT_TRUE(ClickEntry(slot.row, slot.column));
    ASSERT_TRUE(terminal.WaitForText("Load a sample into the slot"));
    int row = ListRowOf(c.file, kSlotBoxColumn);
    ASSERT_GE(row, 0) << terminal.ScreenText();
    ASSERT_TRUE(ClickEntry(row, kSlotBoxColumn));
    if (c.file == "GONE.RAW") {
      ASSERT_EQ(unlink(dir.File("GONE.RAW").c_str()), 0);  // gone after it was picked
    }
    ASSERT_TRUE(ClickEntry(kSlotLoadButton.row, kSlotLoadButton.column));
    ASSERT_TRUE(terminal.WaitForText(c.message)) << c.file << ":\n" << terminal.ScreenText();
    ClickElsewhere(0, 0);
    ASSERT_TRUE(WaitWithout(c.message));
    BackToStart();
  }

  // Saving over the limit, then to a name taken by a folder.
  ASSERT_TRUE(LoadWholeBank("BIG.SFX"));
  ASSERT_TRUE(WaitWithout("Load a whole bank"));
  ASSERT_TRUE(terminal.Cell(23, 8).blink) << "the total blinks above the limit\n"
                                          << terminal.ScreenText();
  ASSERT_EQ(mkdir(dir.File("TAKEN.SFX").c_str(), 0755), 0);
  const Case saves[] = {{"BIG", "Bank too big"}, {"TAKEN", "Not saved"}};
  for (const Case& c : saves) {
    if (c.file == "TAKEN") {
      // Make the bank small enough first: a 4-byte file into every slot.
      dir.Write("TINY.SFX", std::string(2048, '\0'));
      ASSERT_TRUE(LoadWholeBank("TINY.SFX"));
      ASSERT_TRUE(terminal.WaitForText("Bank: 1 Kb of 758 Kb"));
    }
    ASSERT_TRUE(ClickEntry(kSaveBankButton.row, kSaveBankButton.column));
    ASSERT_TRUE(terminal.WaitForText("Save the bank"));
    ASSERT_TRUE(ClickEntry(kNameField.row, kNameField.column));
    // Keys typed before the field opens are thrown away: wait for it.
    ASSERT_TRUE(terminal.WaitForText("Name:     .SFX")) << terminal.ScreenText();
    terminal.SendBytes(c.file + "\r");
    ASSERT_TRUE(terminal.WaitForText("Name:     " + c.file + ".SFX"));
    ASSERT_TRUE(ClickEntry(kSaveButton.row, kSaveButton.column));
    ASSERT_TRUE(terminal.WaitForText(c.message)) << terminal.ScreenText();
    ClickElsewhere(0, 0);
    ASSERT_TRUE(WaitWithout(c.message));
    ClickElsewhere(0, 0);
    ASSERT_TRUE(WaitWithout("Save the bank"));
  }
  struct stat st;
  ASSERT_EQ(stat(dir.File("TAKEN.SFX").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the folder in the way is left alone";
  EXPECT_NE(stat(dir.File("BIG.SFX").c_str(), &st), -1);
}

// Undo and Redo on the start box and as Alt-U and Alt-E, after a Load bank
// and a load into a slot. Undoing back to the bank last loaded makes it
// saved again, so Quit asks nothing; redoing away from it makes Quit ask.
TEST_F(ProductMenuTest, UndoAndRedoTakeBackLoadsAndFollowTheSavedState) {
  dir.Write("DEMO.SFX", BankFile(400, 400, Noise(69 * 400, 5)));
  dir.Write("KICK.RAW", Noise(3000, 6));
  const std::string ALT_U = "\x1bu", ALT_E =
                                         "\x1b"
                                         "e";
  auto waitFor = [&](const std::string& text) {
    return terminal.WaitForText(text) ? ::testing::AssertionSuccess()
                                      : ::testing::AssertionFailure()
                                            << "no \"" << text << "\" on:\n"
                                            << terminal.ScreenText();
  };
  ASSERT_TRUE(StartEditor());
  EXPECT_FALSE(terminal.ScreenContains("Undo:")) << "nothing to undo yet";

  ASSERT_TRUE(LoadWholeBank("DEMO.SFX"));
  ASSERT_TRUE(waitFor("Undo: Load bank DEMO.SFX"));
  ASSERT_TRUE(LoadIntoSlot(0, "KICK.RAW"));
  BackToStart();
  ASSERT_TRUE(waitFor("Undo: KICK.RAW into 00"));
  ASSERT_TRUE(waitFor("Bank: 30 Kb of 758 Kb"));

  // The entries: Undo takes the sample back, Redo loads it again.
  ASSERT_TRUE(ClickEntry(kUndoButton.row, kUndoButton.column));
  ASSERT_TRUE(waitFor("Bank: 27 Kb of 758 Kb"));
  ASSERT_TRUE(waitFor("Undo: Load bank DEMO.SFX"));
  ASSERT_TRUE(ClickEntry(kRedoButton.row, kRedoButton.column));
  ASSERT_TRUE(waitFor("Bank: 30 Kb of 758 Kb"));

  // The keys, also in a box above the start box, which stays open.
  ASSERT_TRUE(ClickEntry(kGroupButton[0].row, kGroupButton[0].column));
  ASSERT_TRUE(waitFor(" 00  3 Kb "));
  terminal.SendBytes(ALT_U);
  ASSERT_TRUE(waitFor(" 00  1 Kb "));
  terminal.SendBytes(ALT_U);
  ASSERT_TRUE(waitFor("Bank: 0 Kb of 758 Kb")) << "the Load bank undone";
  EXPECT_FALSE(terminal.ScreenContains("Undo:"));
  terminal.SendBytes(ALT_U);  // nothing left to undo
  terminal.SendBytes(ALT_E);
  ASSERT_TRUE(waitFor("Bank: 27 Kb of 758 Kb"));
  BackToStart();

  // Redone away from the loaded bank, Quit asks; undone back to it, not.
  terminal.SendBytes(ALT_E);
  ASSERT_TRUE(waitFor("Bank: 30 Kb of 758 Kb"));
  ASSERT_TRUE(ClickEntry(kQuitButton.row, kQuitButton.column));
  ASSERT_TRUE(waitFor("Unsaved changes"));
  terminal.SendBytes(ALT_U);
  ASSERT_TRUE(WaitWithout("Unsaved changes")) << "the question closes once the bank is saved";
  ASSERT_TRUE(waitFor("Bank: 27 Kb of 758 Kb"));
  int status = -1;
  ASSERT_TRUE(ClickEntry(kQuitButton.row, kQuitButton.column));
  ASSERT_TRUE(terminal.WaitForExit(status)) << terminal.ScreenText();
  EXPECT_EQ(status, 0);
}

}  // namespace
