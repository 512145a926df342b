// No bank work lost: the real editor with the product's menu in a
// pseudo-terminal, ended by SIGHUP, SIGTERM, Ctrl-C or a closed terminal
// while the bank has unsaved changes, leaves a rescue file that loads back
// whole; with nothing unsaved it leaves nothing. Quit asks first.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "klavonex/bank/bank.h"
#include "tests/klavonex/shipped_menu.h"
#include "tests/support/pty_terminal.h"

namespace {

using namespace testsupport;

constexpr int LEFT = 1;
constexpr int DARK_GREY = 8;  // the letters of a pressed entry

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::string> RescueFiles(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("RESCUE", 0) == 0) names.push_back(name);
  }
  return names;
}

constexpr char WRITTEN[] = "klavonex: the unsaved bank was written to ";
constexpr char NOT_WRITTEN[] =
    "klavonex: the unsaved bank could not be written to a rescue file in ";

// One run of the editor, worked with the mouse as a terminal sends it.
class EditorRun {
 public:
  ::testing::AssertionResult Start(const LaunchOptions& options) {
    if (!terminal.Start(options)) return ::testing::AssertionFailure() << "cannot start";
    if (!terminal.WaitForText("sound bank editor")) {
      return ::testing::AssertionFailure() << "no start screen:\n" << terminal.ScreenText();
    }
    return ::testing::AssertionSuccess();
  }

  // A left press on an entry, held until it shows pressed, then let go.
  ::testing::AssertionResult Click(At at) {
    terminal.WaitUntil([&] { return terminal.Cell(at.row, at.column).fg != DARK_GREY; });
    terminal.MouseMove(at.row, at.column);
    terminal.MouseButton(LEFT, true);
    bool pressed =
        terminal.WaitUntil([&] { return terminal.Cell(at.row, at.column).fg == DARK_GREY; });
    terminal.MouseButton(LEFT, false);
    terminal.Settle(60);
    if (!pressed) {
      return ::testing::AssertionFailure()
             << "entry at " << at.row << "," << at.column << " not pressed:\n"
             << terminal.ScreenText();
    }
    return ::testing::AssertionSuccess();
  }

  void ClickOff(At at) {
    terminal.MouseMove(at.row, at.column);
    terminal.MouseButton(LEFT, true);
    terminal.Pump(150);
    terminal.MouseButton(LEFT, false);
    terminal.Settle(60);
  }

  // Where `text` first shows on the screen, top row first.
  bool Find(const std::string& text, At& at) {
    for (int row = 0; row < 25; ++row) {
      std::string cells;
      for (int column = 0; column < 80; ++column) {
        char32_t ch = terminal.Cell(row, column).ch;
        cells += ch == 0 ? ' ' : ch < 0x80 ? static_cast<char>(ch) : '?';
      }
      if (std::size_t column = cells.find(text); column != std::string::npos) {
        at = {row, static_cast<int>(column)};
        return true;
      }
    }
    return false;
  }

  ::testing::AssertionResult ClickText(const std::string& text) {
    At at{};
    if (!terminal.WaitUntil([&] { return Find(text, at); })) {
      return ::testing::AssertionFailure() << "no \"" << text << "\" on:\n"
                                           << terminal.ScreenText();
    }
    return Click({at.row, at.column + 1});
  }

  // Picks `file` from the list of the file box on top and presses `button`.
  ::testing::AssertionResult PickAndPress(const std::string& file, int listColumn, At button) {
    At row{};
    if (!Find(file, row) || row.row < kListRow || row.row >= kListRow + 10) {
      return ::testing::AssertionFailure() << file << " not listed:\n" << terminal.ScreenText();
    }
    if (auto clicked = Click({row.row, listColumn}); !clicked) return clicked;
    if (!terminal.WaitForText("Selected: " + file)) {
      return ::testing::AssertionFailure() << "not selected:\n" << terminal.ScreenText();
    }
    return Click(button);
  }

  // LOAD of `file` into a slot of 0-17; the slots' box is opened first
  // unless it is still open from the last load.
  ::testing::AssertionResult LoadIntoSlot(int slot, const std::string& file, bool openSlots) {
    if (openSlots) {
      if (auto clicked = Click(kGroupButton[0]); !clicked) return clicked;
    }
    if (auto clicked = Click(SlotButton(slot)); !clicked) return clicked;
    if (!terminal.WaitForText("Load a sample into the slot")) {
      return ::testing::AssertionFailure() << "no load box:\n" << terminal.ScreenText();
    }
    if (auto pressed = PickAndPress(file, kSlotBoxColumn, kSlotLoadButton); !pressed) {
      return pressed;
    }
    if (!terminal.WaitUntil([&] { return !terminal.ScreenContains("Load a sample"); })) {
      return ::testing::AssertionFailure() << "not loaded:\n" << terminal.ScreenText();
    }
    return ::testing::AssertionSuccess();
  }

  // Closes boxes over the start screen with presses outside them, until the
  // first column's button shows again.
  void BackToStart() {
    const std::string button = "Slots 00-17 \u25BC";
    for (int i = 0; i < 3 && !terminal.ScreenContains(button); ++i) ClickOff({0, 79});
  }

  // LOADALL of `file`. Over unsaved changes Load bank asks first, and
  // `overChanges` answers Load anyway.
  ::testing::AssertionResult LoadWholeBank(const std::string& file, bool overChanges = false) {
    if (auto clicked = Click(kLoadBankButton); !clicked) return clicked;
    if (overChanges) {
      if (!terminal.WaitForText("A bank loaded now replaces")) {
        return ::testing::AssertionFailure() << "no question:\n" << terminal.ScreenText();
      }
      if (auto clicked = ClickText(" Load anyway "); !clicked) return clicked;
    }
    if (!terminal.WaitForText("Load a whole bank")) {
      return ::testing::AssertionFailure() << terminal.ScreenText();
    }
    if (auto pressed = PickAndPress(file, kBankBoxColumn, kBankLoadButton); !pressed) {
      return pressed;
    }
    if (!terminal.WaitUntil([&] { return !terminal.ScreenContains("Load a whole bank"); })) {
      return ::testing::AssertionFailure() << "not loaded:\n" << terminal.ScreenText();
    }
    return ::testing::AssertionSuccess();
  }

  // SAVEALL under a typed name (letters and digits, without .SFX).
  ::testing::AssertionResult SaveAs(const std::string& name) {
    if (auto clicked = Click(kSaveBankButton); !clicked) return clicked;
    return SaveInTheOpenBox(name);
  }
  // The same in a save box already open.
  ::testing::AssertionResult SaveInTheOpenBox(const std::string& name) {
    if (!terminal.WaitForText("Save the bank")) {
      return ::testing::AssertionFailure() << terminal.ScreenText();
    }
    if (auto clicked = Click(kNameField); !clicked) return clicked;
    // Keys typed before the field opens are thrown away: wait for it.
    if (!terminal.WaitForText("Name:     .SFX")) {
      return ::testing::AssertionFailure() << terminal.ScreenText();
    }
    terminal.SendBytes(name + "\r");
    if (!terminal.WaitForText("Name:     " + name + ".SFX")) {
      return ::testing::AssertionFailure() << "name not taken:\n" << terminal.ScreenText();
    }
    if (auto clicked = Click(kSaveButton); !clicked) return clicked;
    if (!terminal.WaitUntil([&] { return !terminal.ScreenContains("Save the bank"); })) {
      return ::testing::AssertionFailure() << "not saved:\n" << terminal.ScreenText();
    }
    return ::testing::AssertionSuccess();
  }

  PtyTerminal terminal;
};

// How the editor is ended from outside.
enum class Ending { SIGHUP_SENT, SIGTERM_SENT, CTRL_C, TERMINAL_CLOSED };

struct EndingCase {
  const char* name;
  Ending ending;
  int status;  // as the signal ends it; a closed terminal counts as SIGHUP
};

void PrintTo(const EndingCase& c, std::ostream* out) {
  *out << c.name;
}

class RescueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("KLAVONEX.MNU", ShippedMenu());
    dir.Write("KICK.RAW", kick);
    dir.Write("SNARE.RAW", snare);
  }

  LaunchOptions Options(Ending ending) {
    LaunchOptions options;
    options.workingDirectory = dir.path();
    // Where a rescue goes when the start folder refuses it: never the
    // user's own folders.
    options.extraEnvironment = {"XDG_STATE_HOME=" + elsewhere.File("state"),
                                "TMPDIR=" + elsewhere.File("tmp")};
    if (ending == Ending::TERMINAL_CLOSED) {
      // The shell keeps running after the hang-up and notes the status.
      options.argv = testsupport::UnderShellIgnoringHangUp(KLAVONEX_BINARY);
    } else {
      options.argv = {KLAVONEX_BINARY};
    }
    return options;
  }

  // Ends the run and gives its exit status, -1 when it did not end.
  int End(EditorRun& run, Ending ending) {
    int status = -1;
    switch (ending) {
      case Ending::SIGHUP_SENT:
        run.terminal.SendSignal(SIGHUP);
        break;
      case Ending::SIGTERM_SENT:
        run.terminal.SendSignal(SIGTERM);
        break;
      case Ending::CTRL_C:
        run.terminal.SendBytes("\x03");
        break;
      case Ending::TERMINAL_CLOSED:
        run.terminal.HangUp();
        for (int i = 0; i < 500 && dir.Read("status").empty(); ++i) usleep(10000);
        if (!dir.Read("status").empty()) status = std::stoi(dir.Read("status"));
        std::filesystem::remove(dir.File("status"));
        return status;
    }
    if (!run.terminal.WaitForExit(status)) return -1;
    return status;
  }

  // Slots 0 and 5 hold the samples, every other slot the placeholder.
  void ExpectTheLoadedSlots(const std::string& file) { ExpectTheLoadedSlotsIn(dir.File(file)); }
  void ExpectTheLoadedSlotsIn(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << file;
    auto bank = std::make_unique<klavonex::SampleBank>();
    ASSERT_EQ(klavonex::BankLoadAllFromBytes(*bank, Bytes(text)), klavonex::BANK_OK);
    for (std::uint16_t slot = 0; slot < klavonex::BANK_SLOTS; ++slot) {
      const klavonex::SampleSlot& s = bank->slots[slot];
      std::vector<std::uint8_t> held(s.data.get(), s.data.get() + s.length);
      const std::vector<std::uint8_t> expected = slot == 0   ? Bytes(kick)
                                                 : slot == 5 ? Bytes(snare)
                                                             : std::vector<std::uint8_t>(4, 0);
      EXPECT_EQ(held, expected) << "slot " << slot;
    }
  }

  // A bank file of 69 distinct samples of `length` bytes: a full bank that
  // Save accepts while they are short.
  static std::string FullBank(std::uint32_t seed, std::uint32_t length = 400) {
    std::string directory(2048, '\0');
    for (std::uint32_t i = 0; i < 69; ++i) {
      PutLE32(directory, 4 * i, i * length);
      PutLE32(directory, 1024 + 4 * i, i * length + length);
    }
    return directory + Noise(69 * length, seed);
  }

  const std::string kick = Noise(3000, 1);
  const std::string snare = Noise(5000, 2);
  TempDir dir;
  TempDir elsewhere;
};

class RescueOnEnding : public RescueTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(RescueOnEnding, KeepsTheUnsavedBankAndNeverOverwritesAnEarlierRescue) {
  const EndingCase& c = GetParam();
  const char* names[] = {"RESCUE.SFX", "RESCUE1.SFX"};
  std::string first;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(names[round]);
    EditorRun run;
    ASSERT_TRUE(run.Start(Options(c.ending)));
    ASSERT_TRUE(run.LoadIntoSlot(0, "KICK.RAW", true));
    ASSERT_TRUE(run.LoadIntoSlot(5, "SNARE.RAW", false));
    ASSERT_TRUE(run.terminal.WaitForText(" 05  5 Kb")) << run.terminal.ScreenText();

    EXPECT_EQ(End(run, c.ending), c.status);
    EXPECT_EQ(RescueFiles(dir.path()).size(), static_cast<std::size_t>(round + 1));
    ExpectTheLoadedSlots(names[round]);
    if (c.ending != Ending::TERMINAL_CLOSED) {
      // The line comes after the terminal is given back, on the normal screen.
      const std::string& raw = run.terminal.RawOutput();
      const std::size_t line = raw.find(WRITTEN + dir.File(names[round]));
      EXPECT_NE(line, std::string::npos) << raw.substr(raw.size() > 300 ? raw.size() - 300 : 0);
      EXPECT_GT(line, raw.rfind("\x1b[?1049l"));
      EXPECT_FALSE(run.terminal.AltScreen());
    }
    if (round == 0) first = dir.Read(names[0]);
  }
  EXPECT_EQ(dir.Read(names[0]), first);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, RescueOnEnding,
    ::testing::Values(EndingCase{"Sighup", Ending::SIGHUP_SENT, 128 + SIGHUP},
                      EndingCase{"Sigterm", Ending::SIGTERM_SENT, 128 + SIGTERM},
                      EndingCase{"CtrlC", Ending::CTRL_C, 128 + SIGINT},
                      EndingCase{"ClosedTerminal", Ending::TERMINAL_CLOSED, 128 + SIGHUP}),
    [](const ::testing::TestParamInfo<EndingCase>& row) { return std::string(row.param.name); });

// What happened before the end, on a fresh bank each time: nothing, or a
// LOADALL or a SAVEALL after the last LOAD. None leaves anything unsaved.
enum class History { NOTHING, LOADALL_AFTER_LOAD, SAVEALL_AFTER_LOAD };

class NothingUnsaved : public RescueTest, public ::testing::WithParamInterface<History> {};

TEST_P(NothingUnsaved, LeavesNoRescueFile) {
  dir.Write("SOURCE.SFX", FullBank(7));

  EditorRun run;
  ASSERT_TRUE(run.Start(Options(Ending::SIGTERM_SENT)));
  switch (GetParam()) {
    case History::NOTHING:
      break;
    case History::LOADALL_AFTER_LOAD:
      ASSERT_TRUE(run.LoadIntoSlot(0, "KICK.RAW", true));
      run.BackToStart();
      ASSERT_TRUE(run.LoadWholeBank("SOURCE.SFX", true));
      // The question was answered by the load: it is gone with the file box.
      EXPECT_TRUE(run.terminal.WaitUntil([&] {
        return !run.terminal.ScreenContains("Unsaved changes");
      })) << run.terminal.ScreenText();
      break;
    case History::SAVEALL_AFTER_LOAD:
      ASSERT_TRUE(run.LoadWholeBank("SOURCE.SFX"));
      ASSERT_TRUE(run.LoadIntoSlot(0, "KICK.RAW", true));
      run.BackToStart();
      ASSERT_TRUE(run.SaveAs("MYBANK"));
      ASSERT_FALSE(dir.Read("MYBANK.SFX").empty());
      break;
  }
  EXPECT_EQ(End(run, Ending::SIGTERM_SENT), 128 + SIGTERM);
  EXPECT_TRUE(RescueFiles(dir.path()).empty());
  EXPECT_EQ(run.terminal.RawOutput().find("unsaved bank"), std::string::npos);
}

const char* HistoryText(History history) {
  switch (history) {
    case History::NOTHING:
      return "Nothing";
    case History::LOADALL_AFTER_LOAD:
      return "LoadAllAfterLoad";
    case History::SAVEALL_AFTER_LOAD:
      return "SaveAllAfterLoad";
  }
  return "";
}

void PrintTo(History history, std::ostream* out) {
  *out << HistoryText(history);
}

std::string HistoryName(const ::testing::TestParamInfo<History>& row) {
  return HistoryText(row.param);
}

INSTANTIATE_TEST_SUITE_P(Editor, NothingUnsaved,
                         ::testing::Values(History::NOTHING, History::LOADALL_AFTER_LOAD,
                                           History::SAVEALL_AFTER_LOAD),
                         HistoryName);

// The start folder is read-only: the rescue goes to the user's state folder,
// or, when that and the temporary folder refuse it too, the line names all
// three with their reasons; the editor ends as the signal would. Root
// writes through file modes, so the folder is mounted read-only for the
// editor alone (a mount namespace of its own) when the tests run as root.
TEST_F(RescueTest, AReadOnlyStartFolderSendsTheRescueElsewhere) {
  const std::string reason = geteuid() == 0 ? "Read-only file system" : "Permission denied";
  for (bool stateWritable : {true, false}) {
    SCOPED_TRACE(stateWritable ? "to the state folder" : "nowhere");
    LaunchOptions options = Options(Ending::SIGTERM_SENT);
    if (!stateWritable) {
      options.extraEnvironment = {"XDG_STATE_HOME=" + dir.File("state"),
                                  "TMPDIR=" + dir.File("tmp")};
    }
    if (geteuid() == 0) {
      options.argv = {"/usr/bin/unshare",
                      "-m",
                      "--propagation",
                      "private",
                      "/bin/sh",
                      "-c",
                      std::string("mount --bind \"$PWD\" \"$PWD\" && "
                                  "mount -o remount,bind,ro \"$PWD\" && cd \"$PWD\" && exec '") +
                          KLAVONEX_BINARY + "'"};
    } else {
      ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    }
    EditorRun run;
    ASSERT_TRUE(run.terminal.Start(options));
    if (!run.terminal.WaitForText("sound bank editor")) {
      if (geteuid() == 0) GTEST_SKIP() << "no mount namespace here:\n" << run.terminal.ScreenText();
      FAIL() << run.terminal.ScreenText();
    }
    EXPECT_TRUE(run.LoadIntoSlot(0, "KICK.RAW", true));
    EXPECT_TRUE(run.LoadIntoSlot(5, "SNARE.RAW", false));
    EXPECT_EQ(End(run, Ending::SIGTERM_SENT), 128 + SIGTERM);
    chmod(dir.path().c_str(), 0755);
    EXPECT_TRUE(RescueFiles(dir.path()).empty());
    const std::string& raw = run.terminal.RawOutput();
    const std::string tail = raw.substr(raw.size() > 400 ? raw.size() - 400 : 0);
    if (stateWritable) {
      const std::string rescue = elsewhere.File("state") + "/klavonex/RESCUE.SFX";
      EXPECT_NE(raw.find(WRITTEN + rescue + " (not in " + dir.path() + ": " + reason + ")"),
                std::string::npos)
          << tail;
      ExpectTheLoadedSlotsIn(rescue);
    } else {
      EXPECT_NE(raw.find(NOT_WRITTEN + dir.path() + ": " + reason + "; " + dir.File("state") +
                         "/klavonex: " + reason + "; " + dir.File("tmp") + ": " + reason),
                std::string::npos)
          << tail;
    }
    // Nothing else broke: the terminal is back as it was.
    EXPECT_FALSE(run.terminal.AltScreen());
    EXPECT_TRUE(run.terminal.CursorVisible());
    EXPECT_EQ(run.terminal.MouseMode(), 0);
  }
}

// The shipped menu's Quit asks first while samples are loaded that no bank
// file holds: Cancel stays, Save bank opens the save box, Quit without
// saving ends the editor and leaves no rescue file.
TEST_F(RescueTest, QuitAsksFirstWhileTheBankHasUnsavedChanges) {
  EditorRun run;
  ASSERT_TRUE(run.Start(Options(Ending::SIGTERM_SENT)));
  ASSERT_TRUE(run.LoadIntoSlot(0, "KICK.RAW", true));
  run.BackToStart();

  ASSERT_TRUE(run.Click(kQuitButton));
  ASSERT_TRUE(run.terminal.WaitForText("Unsaved changes")) << run.terminal.ScreenText();
  ASSERT_TRUE(run.ClickText(" Cancel "));
  ASSERT_TRUE(run.terminal.WaitUntil([&] { return !run.terminal.ScreenContains("Unsaved"); }));

  ASSERT_TRUE(run.Click(kQuitButton));
  ASSERT_TRUE(run.ClickText(" Save bank "));
  ASSERT_TRUE(run.terminal.WaitForText("Save the bank")) << run.terminal.ScreenText();
  run.ClickOff({0, 0});  // closes the save box: the question is there again
  ASSERT_TRUE(run.terminal.WaitUntil([&] { return !run.terminal.ScreenContains("Save the"); }));
  EXPECT_TRUE(run.terminal.WaitForText("Unsaved changes")) << run.terminal.ScreenText();

  ASSERT_TRUE(run.ClickText(" Quit without saving "));
  int status = -1;
  ASSERT_TRUE(run.terminal.WaitForExit(status));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(RescueFiles(dir.path()).empty());
}

// Unsaved work survives a key pressed twice: the question's first button is
// Cancel, and Enter again on the focused Quit only asks again. Once the bank
// is saved from the question, it closes with the save box, and Quit quits
// without asking again. Load bank asks the same before it replaces the slots.
TEST_F(RescueTest, TheQuestionKeepsWorkOnARepeatedKeyAndEndsWithTheSave) {
  dir.Write("SOURCE.SFX", FullBank(9));
  EditorRun run;
  ASSERT_TRUE(run.Start(Options(Ending::SIGTERM_SENT)));
  ASSERT_TRUE(run.LoadWholeBank("SOURCE.SFX"));
  ASSERT_TRUE(run.LoadIntoSlot(0, "KICK.RAW", true));
  run.BackToStart();

  ASSERT_TRUE(run.Click(kLoadBankButton));
  ASSERT_TRUE(run.terminal.WaitForText("A bank loaded now replaces")) << run.terminal.ScreenText();
  EXPECT_FALSE(run.terminal.ScreenContains("Load a whole bank"));
  ASSERT_TRUE(run.ClickText(" Cancel "));
  ASSERT_TRUE(run.terminal.WaitUntil([&] { return !run.terminal.ScreenContains("Unsaved"); }));

  ASSERT_TRUE(run.Click(kQuitButton));
  ASSERT_TRUE(run.terminal.WaitForText("Quit now and they are lost")) << run.terminal.ScreenText();
  run.terminal.SendBytes("\r\r");
  int status = -1;
  EXPECT_FALSE(run.terminal.WaitForExit(status, 300)) << "the editor quit";
  ASSERT_TRUE(run.terminal.WaitForText("Quit now and they are lost")) << run.terminal.ScreenText();

  ASSERT_TRUE(run.ClickText(" Save bank "));
  ASSERT_TRUE(run.SaveInTheOpenBox("KEPT"));
  EXPECT_FALSE(dir.Read("KEPT.SFX").empty());
  ASSERT_TRUE(run.terminal.WaitUntil([&] { return !run.terminal.ScreenContains("Unsaved"); }))
      << run.terminal.ScreenText();
  ASSERT_TRUE(run.Click(kQuitButton));
  ASSERT_TRUE(run.terminal.WaitForExit(status)) << run.terminal.ScreenText();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(RescueFiles(dir.path()).empty());
}

// A bank over the limit is kept whole: its rescue file is larger than Load
// bank takes, so the line after it gives the klavonex-bank command that gets
// the samples back, and a build of what that extracts is the same file.
TEST_F(RescueTest, ARescueOverTheLimitComesBackThroughKlavonexBank) {
  dir.Write("BIG.SFX", FullBank(3, 11000));  // 742 Kb
  dir.Write("LONG.RAW", Noise(40000, 4));
  EditorRun run;
  ASSERT_TRUE(run.Start(Options(Ending::SIGTERM_SENT)));
  ASSERT_TRUE(run.LoadWholeBank("BIG.SFX"));
  ASSERT_TRUE(run.LoadIntoSlot(0, "LONG.RAW", true));
  EXPECT_EQ(End(run, Ending::SIGTERM_SENT), 128 + SIGTERM);
  const std::string rescue = dir.Read("RESCUE.SFX");
  ASSERT_EQ(rescue.size(), 2048u + 68 * 11000 + 40000);
  const std::string command =
      "klavonex-bank extract " + dir.File("RESCUE.SFX") + " " + dir.File("RESCUE");
  EXPECT_NE(run.terminal.RawOutput().find(command), std::string::npos)
      << run.terminal.RawOutput().substr(run.terminal.RawOutput().size() - 300);

  const std::string tool = std::string("'") + KLAVONEX_BANK_BINARY + "'";
  const std::string shell = "cd '" + dir.path() + "' && " + tool +
                            " extract RESCUE.SFX RESCUE >/dev/null && " + tool +
                            " build RESCUE/BANK.TXT AGAIN.SFX --allow-oversize";
  ASSERT_EQ(std::system(shell.c_str()), 0);
  EXPECT_EQ(dir.Read("AGAIN.SFX"), rescue);
}

}  // namespace
