// The dialogue on a scripted console, with real batch files in a temporary
// folder: what each screen shows, which keys count, what each setting
// stores, and how every way out leaves the files.
#include "veldrin/editor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/pty_terminal.h"
#include "tests/veldrin/test_config.h"
#include "veldrin/batch_files.h"
#include "veldrin/scripted_console.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;

// Horizontal rules of 79, 25 and 28 copies of one byte, the widths of the rules under the title
// and around each settings list.
const std::string RULE_79(79, '\xC4');
const std::string RULE_25(25, '\xC4');
const std::string RULE_28(28, '\xC4');

// Each test gets a temporary folder with a BATCH folder holding both hand-written files, and a
// scripted console whose queued keys and actions drive the dialogue.
class EditorTest : public ::testing::Test {
 protected:
  // Runs before each test body, so a test may overwrite or remove a file afterwards to set up its
  // own case.
  void SetUp() override {
    fs::create_directory(dir.File("BATCH"));
    dir.Write("BATCH/MODEMRX.BAT", oldAnswer);
    dir.Write("BATCH/MODEMTX.BAT", oldOriginate);
  }

  // Runs the whole dialogue with a fresh config and editor state against the fixture folder; the
  // tests expect EXIT_DONE, EXIT_BREAK, EXIT_FATAL or an errno value back.
  int Run() {
    ModemConfig config;
    EditorState editor;
    return RunModemSetup(config, editor, console, dir.path());
  }

  // True only while both files hold their exact hand-written bytes; any rewrite changes the layout
  // and makes this false, even if the settings are the same.
  bool FilesUntouched() const {
    return dir.Read("BATCH/MODEMRX.BAT") == oldAnswer &&
           dir.Read("BATCH/MODEMTX.BAT") == oldOriginate;
  }

  // Reads the files back with the program's own reader; a failed read is reported as a test
  // failure but the values read so far are still returned.
  ConfigValues SettingsOnDisk() const {
    ModemConfig config;
    EXPECT_TRUE(ReadModemConfig(config, dir.path()).ok());
    return ValuesOf(config);
  }

  testsupport::TempDir dir;
  // Written by hand, not in the program's own layout, so a rewrite shows.
  const std::string oldAnswer =
      "@echo off\r\nrem modemname STANDARD 14400 MODEM\r\nrem preinit ATZ\r\nrem dial ATA\r\n"
      "rem speed 9600\r\nrem portadd 3F8\r\nrem portirq 4\r\ntarv\r\n";
  // The originate file holds only the dial command and the number; every other setting comes from
  // the answer file.
  const std::string oldOriginate = "rem dial ATDT\r\nrem number 555\r\ntarv\r\n";
  // Actions queued with QueueAction run between the keys queued around them, letting a test
  // inspect the screen or change files partway through the dialogue.
  ScriptedConsole console;
};

// Answering n ends with EXIT_DONE and writes nothing; the shorter heading is drawn over the
// reading message on row 3, and the cursor stays just after the question.
TEST_F(EditorTest, FirstScreenShowsTheSettingsAndAsks) {
  console.QueueKeys("n");
  EXPECT_EQ(Run(), EXIT_DONE);
  const std::string rows[] = {
      "Tarvo Modem Setup Utility v.0.1\xE0 (Linux edition)",
      RULE_79,
      "Current configuration",  // covers "Reading current configuration..." entirely
      RULE_25,
      "Modemname...............: STANDARD 14400 MODEM",
      "Init string.............: ATZ",
      "Answer command..........: ATA",
      "Originate command.......: ATDT",
      "Telephone number........: 555",
      "Machine to modem speed..: 9600 baud",
      "COM port I/O address....: 3F8",
      "COM port IRQ number.....: 4",
      RULE_25,
      "Do you wish to change these settings (y/N) ?",
  };
  // Rows are numbered from 1; the empty row 15 shows nothing is printed after the question.
  for (int r = 1; r <= 14; ++r) EXPECT_EQ(console.RowText(r), rows[r - 1]) << "row " << r;
  EXPECT_EQ(console.RowText(15), "");
  EXPECT_EQ(console.cursorRow(), 14);
  EXPECT_EQ(console.cursorColumn(), 46);
  EXPECT_TRUE(FilesUntouched());
}

// In the file the init string holds two backslashes before N and four before X, and the screen
// shows a single backslash in both places.
TEST_F(EditorTest, CommandStringsAreShownWithSingleBackslashes) {
  dir.Write("BATCH/MODEMRX.BAT", "REM PREINIT AT\\\\N\\\\\\\\X\r\n");
  console.QueueKeys("n");
  EXPECT_EQ(Run(), EXIT_DONE);
  EXPECT_EQ(console.RowText(6), "Init string.............: AT\\N\\X");
}

// Not a fixture test: each case has its own folder with one-line files, so any rewrite shows as a
// changed answer file, and clears is 1 for the first screen alone or 2 when the edit screen
// followed.
TEST(EditorQuestion, OnlyYesNoAndEnterAnswer) {
  struct Case {
    const char* name;
    std::string keys;
    bool edits;  // the edit screen came up, and Q then rewrote the files
  };
  // In the last case each NUL starts a two-code key whose second code is ignored even when it is N
  // or Y; the explicit length 9 keeps the embedded NULs, and only the final y opens the editor.
  const Case cases[] = {
      {"n", "n", false},
      {"N", "N", false},
      {"Enter", "\r", false},
      {"y", "yq", true},
      {"Y", "Yq", true},
      {"other keys first", "x1q\x1b\t n", false},
      {"keys without a character, whatever their second code",
       std::string("\0;\0N\0Y\0\x1cy", 9) + "q", true},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    fs::create_directory(dir.File("BATCH"));
    dir.Write("BATCH/MODEMRX.BAT", "rem dial ATA\r\n");
    dir.Write("BATCH/MODEMTX.BAT", "rem dial ATDT\r\n");
    ScriptedConsole console;
    console.QueueKeys(c.keys);
    ModemConfig config;
    EditorState editor;
    EXPECT_EQ(RunModemSetup(config, editor, console, dir.path()), EXIT_DONE) << c.name;
    // False means the dialogue finished on exactly the queued keys rather than by running out of
    // input.
    EXPECT_FALSE(console.ranOutOfKeys) << c.name;
    EXPECT_EQ(console.clears, c.edits ? 2 : 1) << c.name;
    EXPECT_EQ(dir.Read("BATCH/MODEMRX.BAT") != "rem dial ATA\r\n", c.edits) << c.name;
    // On the paths that do not edit, the cursor stays just after the question mark at row 14,
    // column 46.
    if (!c.edits) {
      EXPECT_EQ(console.cursorRow(), 14) << c.name;
      EXPECT_EQ(console.cursorColumn(), 46) << c.name;
    }
  }
}

// The queued string is y, 8, 9, 0, Enter, Esc and three NUL pairs; length 12 keeps the NULs, and
// the literal is split after a NUL so the following 1 is not read as part of an octal escape.
TEST_F(EditorTest, EditScreenAndItsIgnoredKeys) {
  // 8, 9, 0, Enter, Esc, F1, and keys without a character whose second code
  // is '1' or 'Q': nothing happens until q.
  console.QueueKeys(
      std::string("y890\r\x1b\0;\0"
                  "1\0Q",
                  12));
  // Runs while the menu waits for q: the title shows v.1.1 here rather than the first screen's
  // version, and the cursor waits after the prompt at column 61.
  console.QueueAction([&] {
    const std::string rows[] = {
        "Tarvo Modem Setup Utility v.1.1 (Linux edition)",
        RULE_79,
        "Editing configuration",
        RULE_28,
        "1) Init string.............: ATZ",
        "2) Answer command..........: ATA",
        "3) Originate command.......: ATDT",
        "4) Telephone number........: 555",
        "5) Machine to modem speed..: 9600 baud",
        "6) COM port I/O address....: 3F8",
        "7) COM port IRQ number.....: 4",
        RULE_28,
        "Please type the number in front",
        "of the setting you wish to edit, or press Q to end editing:",
    };
    for (int r = 1; r <= 14; ++r) EXPECT_EQ(console.RowText(r), rows[r - 1]) << "row " << r;
    EXPECT_EQ(console.cursorRow(), 14);
    EXPECT_EQ(console.cursorColumn(), 61);
    EXPECT_TRUE(FilesUntouched());
  });
  // q saves even with nothing changed, so both files are replaced by the program's own layout.
  console.QueueKeys("q");
  EXPECT_EQ(Run(), EXIT_DONE);
  // One clear for the first screen and one for the edit screen; saving draws nothing, so the
  // cursor is still after the menu prompt.
  EXPECT_EQ(console.clears, 2);
  // Q rewrites both files in the program's own layout, settings unchanged.
  ConfigValues expected = TypicalValues();
  EXPECT_EQ(dir.Read("BATCH/MODEMRX.BAT"), BatchText(expected, true));
  EXPECT_EQ(dir.Read("BATCH/MODEMTX.BAT"), BatchText(expected, false));
  EXPECT_EQ(console.cursorRow(), 14);
  EXPECT_EQ(console.cursorColumn(), 61);
}

// For each key a fresh folder and console are used; typed text is stored and shown upper-cased, a
// typed backslash is stored doubled, and an empty entry stores an empty value.
TEST_F(EditorTest, EachSettingShowsItsHelpAndStoresTheTypedLine) {
  struct Case {
    char key;
    std::string typed;
    std::string help1;
    std::string help2;
    std::string currentRow;  // row 16
    std::string enterRow;    // row 17, with the echo
    std::string menuRow;     // the item's line once the menu is drawn again
    ConfigValues stored;
  };
  auto with = [](auto change) {
    ConfigValues v = TypicalValues();
    change(v);
    return v;
  };
  // 126 characters long: the entry line echoes only its first 44, and the stored speed keeps just
  // the first five, upper-cased to 9600A.
  const std::string longSpeed = "9600a" + std::string(121, 'b');
  const Case cases[] = {
      {'1', "at\\n", "Enter the new initialization string for your modem. Please check your",
       "modem manual for information.", "Current Init string....: ATZ",
       "Enter new Init string..: at\\n", "1) Init string.............: AT\\N",
       with([](ConfigValues& v) { v.initString = "AT\\\\N"; })},
      {'2', "ats0=1", "Enter the new Answer command for your modem. Please check your",
       "modem manual for information. On most modems the command is ATA",
       "Current Answer command..: ATA", "Enter Answer command....: ats0=1",
       "2) Answer command..........: ATS0=1",
       with([](ConfigValues& v) { v.answerCommand = "ATS0=1"; })},
      {'3', "atx3dt", "Enter the new Originate (Dial) command for your modem. Please check your",
       "modem manual for information. On most modems the command is ATDT",
       "Current Originate command....: ATDT", "Enter new Originate command..: atx3dt",
       "3) Originate command.......: ATX3DT",
       with([](ConfigValues& v) { v.originateCommand = "ATX3DT"; })},
      {'4', "9\\w555",
       "Enter the new telephone number you wish to dial to contact the other player.",
       "Area codes etc. should be included in the number.", "Current Telephone number....: 555",
       "Enter new Telephone number..: 9\\w555", "4) Telephone number........: 9\\W555",
       with([](ConfigValues& v) { v.telephoneNumber = "9\\W555"; })},
      {'5', longSpeed, "Enter the speed at which your machine should communicate with your modem.",
       "Even though your modem have greater speeds, the recommended speed is 9600",
       "Current Machine to modem speed....: 9600",
       "Enter new Machine to modem speed..: " + longSpeed.substr(0, 44),
       "5) Machine to modem speed..: 9600A baud", with([](ConfigValues& v) { v.speed = "9600A"; })},
      {'6', "", "Enter the new COM port I/O address for your modem serial port.",
       "The default address for COM1 is 3F8. The default for COM2 is 2F8",
       "Current COM port I/O address......: 3F8", "Enter new COM port I/O address....:",
       "6) COM port I/O address....:", with([](ConfigValues& v) { v.portAddress = ""; })},
      {'7', "3", "Enter the new COM port IRQ number for your modem serial port.",
       "The default IRQ for COM1 is 4. The default for COM2 is 3",
       "Current COM port IRQ number....: 4", "Enter new COM port IRQ number..: 3",
       "7) COM port IRQ number.....: 3", with([](ConfigValues& v) { v.portIrq = "3"; })},
  };
  for (const Case& c : cases) {
    testsupport::TempDir caseDir;
    fs::create_directory(caseDir.File("BATCH"));
    caseDir.Write("BATCH/MODEMRX.BAT", oldAnswer);
    caseDir.Write("BATCH/MODEMTX.BAT", oldOriginate);
    ScriptedConsole scripted;
    // std::string("y") makes + concatenate; "y" + c.key alone would offset the literal's pointer
    // by the key's value.
    scripted.QueueKeys(std::string("y") + c.key + c.typed);
    scripted.QueueAction([&] {
      EXPECT_EQ(scripted.RowText(13), c.help1) << c.key;
      EXPECT_EQ(scripted.RowText(14), c.help2) << c.key;  // the prompt is covered
      EXPECT_EQ(scripted.RowText(15), "") << c.key;
      EXPECT_EQ(scripted.RowText(16), c.currentRow) << c.key;
      EXPECT_EQ(scripted.RowText(17), c.enterRow) << c.key;
    });
    scripted.QueueKeys("\r");
    scripted.QueueAction([&] {
      // Menu items sit on rows 5 to 11, so item k is on row 4 + k; the empty row 16 shows the
      // entry lines are gone once the menu is redrawn.
      EXPECT_EQ(scripted.RowText(4 + (c.key - '0')), c.menuRow) << c.key;
      EXPECT_EQ(scripted.RowText(16), "") << c.key;
    });
    scripted.QueueKeys("q");
    ModemConfig config;
    EditorState editor;
    EXPECT_EQ(RunModemSetup(config, editor, scripted, caseDir.path()), EXIT_DONE) << c.key;
    // One clear more than the path that edits nothing, coming from editing the single setting.
    EXPECT_EQ(scripted.clears, 3) << c.key;
    ModemConfig onDisk;
    ASSERT_TRUE(ReadModemConfig(onDisk, caseDir.path()).ok());
    EXPECT_EQ(ValuesOf(onDisk), c.stored) << c.key;
    EXPECT_EQ(caseDir.Read("BATCH/MODEMRX.BAT"), BatchText(c.stored, true)) << c.key;
    EXPECT_EQ(caseDir.Read("BATCH/MODEMTX.BAT"), BatchText(c.stored, false)) << c.key;
  }
}

// Sixteen typed backslashes store thirty, not the thirty-two a plain doubling would give, and the
// menu row shows only one.
TEST_F(EditorTest, SixteenBackslashesStoreThirtyAndShowOne) {
  console.QueueKeys("y1" + std::string(16, '\\') + "\r");
  console.QueueAction([&] { EXPECT_EQ(console.RowText(5), "1) Init string.............: \\"); });
  console.QueueKeys("q");
  EXPECT_EQ(Run(), EXIT_DONE);
  EXPECT_EQ(SettingsOnDisk().initString, std::string(30, '\\'));
}

// An empty port address still writes the PORTADD line with nothing after its space, and the
// NETINFO switch -M_P is left with no value before -M_I4.
TEST_F(EditorTest, AnEmptyPortAddressLeavesBareSwitches) {
  console.QueueKeys("y6\rq");
  EXPECT_EQ(Run(), EXIT_DONE);
  const std::string answer = dir.Read("BATCH/MODEMRX.BAT");
  EXPECT_NE(answer.find("\r\nREM PORTADD \r\n"), std::string::npos);
  EXPECT_NE(answer.find("SET NETINFO=-M_P -M_I4 "), std::string::npos);
}

// Settings 1 and 3 are entered and 12 is being typed for setting 5 when Ctrl-C arrives; ^C is
// echoed, the cursor moves to the next row, and none of the entered edits reach the files.
TEST_F(EditorTest, BreakAtTheInputPromptLosesEveryEdit) {
  console.QueueKeys("y1atz\r3atdp\r512\x03");
  EXPECT_EQ(Run(), EXIT_BREAK);
  EXPECT_EQ(console.breaksShown, 1);
  EXPECT_EQ(console.RowText(17), "Enter new Machine to modem speed..: 12^C");
  EXPECT_EQ(console.cursorRow(), 18);
  EXPECT_TRUE(FilesUntouched());
}

// Ctrl-C at the first question and in the menu both end with EXIT_BREAK and ^C at the end of row
// 14; each pass makes its own console but reuses the fixture folder, which stays unchanged.
TEST_F(EditorTest, BreakAtTheQuestionAndInTheMenu) {
  for (const std::string keys : {"\x03", "y\x03"}) {
    ScriptedConsole scripted;
    scripted.QueueKeys(keys);
    ModemConfig config;
    EditorState editor;
    EXPECT_EQ(RunModemSetup(config, editor, scripted, dir.path()), EXIT_BREAK);
    EXPECT_EQ(scripted.RowText(14).substr(scripted.RowText(14).size() - 3), " ^C");
    EXPECT_TRUE(FilesUntouched());
  }
}

// Reading fails before any question is shown: the error goes on row 4 below the reading message,
// the cursor ends on row 5, and the run returns EXIT_FATAL.
TEST_F(EditorTest, AMissingFileIsReportedOnRowFour) {
  fs::remove(dir.File("BATCH/MODEMTX.BAT"));
  EXPECT_EQ(Run(), EXIT_FATAL);
  EXPECT_EQ(console.RowText(3), "Reading current configuration...");
  EXPECT_EQ(console.RowText(4), "VELDRIN - Error: Cannot open BATCH\\MODEMTX.BAT");
  EXPECT_EQ(console.cursorRow(), 5);
  EXPECT_EQ(dir.Read("BATCH/MODEMRX.BAT"), oldAnswer);
}

// The IRQ is set to 9, then the action puts a folder in place of MODEMTX.BAT before q; the run
// returns EISDIR itself, and the unchanged answer file shows it was not replaced either.
TEST_F(EditorTest, AFailedSaveEndsWithItsErrorNumber) {
  console.QueueKeys("y7");
  console.QueueKeys("9\r");
  // The originate file's name is taken by a folder before Q is pressed.
  console.QueueAction([&] {
    fs::remove(dir.File("BATCH/MODEMTX.BAT"));
    fs::create_directory(dir.File("BATCH/MODEMTX.BAT"));
  });
  console.QueueKeys("q");
  EXPECT_EQ(Run(), EISDIR);
  // The report is longer than a row and wraps.
  EXPECT_EQ(console.RowText(15) + console.RowText(16),
            "VELDRIN - Error: Cannot write BATCH\\MODEMTX.BAT, error number 21 (Is a directory)");
  EXPECT_EQ(dir.Read("BATCH/MODEMRX.BAT"), oldAnswer);
}

// The console reports a failed write with EIO after y; the run returns that errno and both files
// are left as they were.
TEST_F(EditorTest, AConsoleFailureEndsWithItsErrorNumber) {
  console.QueueKeys("y");
  console.QueueOutputFailure(EIO);
  console.QueueKeys("q");
  EXPECT_EQ(Run(), EIO);
  EXPECT_TRUE(FilesUntouched());
}

}  // namespace
}  // namespace veldrin
