// The real program driven by scripts: --show and --set on real batch files
// in a temporary directory, with standard output, standard error and the
// exit status as a shell sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/tintra/run_process.h"
#include "tests/veldrin/test_config.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;
using tintra::testing::ProcessResult;
using tintra::testing::RunProcess;

// Each test gets its own temporary directory with a BATCH folder holding both batch files built
// from TypicalValues; the program under test runs there as if started from the game's folder.
class SettingsCommandsTest : public ::testing::Test {
 protected:
  // The BATCH folder is created first because Keep writes both files into it.
  void SetUp() override {
    fs::create_directory(dir.File("BATCH"));
    Keep(TypicalValues());
  }
  // Keep writes the answer side (true) to MODEMRX.BAT and the originate side (false) to
  // MODEMTX.BAT, and keeps the same bytes in the fields so FilesUntouched can compare against the
  // latest Keep.
  void Keep(const ConfigValues& values) {
    answer = BatchText(values, true);
    originate = BatchText(values, false);
    dir.Write("BATCH/MODEMRX.BAT", answer);
    dir.Write("BATCH/MODEMTX.BAT", originate);
  }
  // args is a copy, so putting the binary path in front does not change the caller's vector; the
  // run's working directory is the temporary folder, so BATCH/... is found relative to it.
  ProcessResult Veldrin(std::vector<std::string> args) {
    args.insert(args.begin(), VELDRIN_BINARY);
    return RunProcess(args, dir.path());
  }
  // A byte-for-byte comparison of both files with what the last Keep wrote.
  bool FilesUntouched() const {
    return dir.Read("BATCH/MODEMRX.BAT") == answer && dir.Read("BATCH/MODEMTX.BAT") == originate;
  }

  // Owns the temporary directory for the life of one test.
  testsupport::TempDir dir;
  // Exact bytes last written to MODEMRX.BAT and MODEMTX.BAT.
  std::string answer;
  std::string originate;
};

TEST_F(SettingsCommandsTest, ShowsTheSettingsOfTheFirstScreen) {
  ConfigValues values = TypicalValues();
  // Only the command strings are stored doubled, so --show must collapse this to one backslash,
  // while the phone number's single backslash is shown as stored and its code page byte 0x92 comes
  // out as Æ.
  values.initString = "AT&F\\\\N";  // stored with the typed backslash doubled
  values.telephoneNumber = "0,555\\1234\x92";
  Keep(values);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {"text",
       {"--show"},
       "Modemname...............: STANDARD 14400 MODEM\n"
       "Init string.............: AT&F\\N\n"
       "Answer command..........: ATA\n"
       "Originate command.......: ATDT\n"
       "Telephone number........: 0,555\\1234Æ\n"
       "Machine to modem speed..: 9600 baud\n"
       "COM port I/O address....: 3F8\n"
       "COM port IRQ number.....: 4\n"},
      {"json",
       {"--show", "--json"},
       "{\n"
       "  \"modemname\": \"STANDARD 14400 MODEM\",\n"
       "  \"init\": \"AT&F\\\\N\",\n"
       "  \"answer\": \"ATA\",\n"
       "  \"originate\": \"ATDT\",\n"
       "  \"phone\": \"0,555\\\\1234Æ\",\n"
       "  \"speed\": \"9600\",\n"
       "  \"port\": \"3F8\",\n"
       "  \"irq\": \"4\"\n"
       "}\n"},
  };
  // --show only reads, so each form must print exactly its text on standard output, nothing on
  // standard error, exit 0, and leave both files as Keep wrote them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult run = Veldrin(c.args);
    EXPECT_EQ(run.output, c.said);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(FilesUntouched());
  }
}

// What the dialogue would say and do when a file cannot be opened, with the
// message on standard error.
TEST_F(SettingsCommandsTest, FailsAsTheDialogueDoesWithoutAFile) {
  // The message names the file with a backslash separator, as the dialogue prints it, though the
  // test removes it by its slash path.
  const struct {
    const char* missing;
    std::string said;
  } cases[] = {
      {"BATCH/MODEMRX.BAT", "VELDRIN - Error: Cannot open BATCH\\MODEMRX.BAT\n"},
      {"BATCH/MODEMTX.BAT", "VELDRIN - Error: Cannot open BATCH\\MODEMTX.BAT\n"},
  };
  // Every missing file is tried with every command form; the file is removed just before the run
  // and Keep restores both afterwards, so each run has exactly one file missing. Exit status 1
  // keeps a missing file apart from a refused command line (2), and the file must not be created,
  // not even by --set.
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--show"}, {"--show", "--json"}, {"--set", "speed=9600"}}) {
      SCOPED_TRACE(std::string(c.missing) + " " + args.back());
      fs::remove(dir.File(c.missing));
      ProcessResult run = Veldrin(args);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.errors, c.said);
      EXPECT_EQ(run.status, 1);
      EXPECT_FALSE(fs::exists(dir.File(c.missing)));
      Keep(TypicalValues());
    }
  }
}

// A captureless lambda converts to this function pointer; the helper states an expected result as
// TypicalValues with one field changed.
ConfigValues Typical(void (*change)(ConfigValues&)) {
  ConfigValues values = TypicalValues();
  change(values);
  return values;
}

// Values are taken as the dialogue takes a typed line: upper-cased, the
// command strings' backslashes doubled, cut to the setting's length.
// Values the modem or the game would refuse are written with a warning.
TEST_F(SettingsCommandsTest, SetWritesBothFilesAsTheDialogueWould) {
  // Prefix of every warning line on standard error.
  const std::string w = "veldrin: warning: ";
  // Each case lists the assignments given after --set, the settings both files must then hold, and
  // the exact warnings; modemName has no setting here, so it keeps its typical value throughout.
  const struct {
    const char* name;
    std::vector<std::string> assignments;
    ConfigValues expected;
    std::string warnings;
  } cases[] = {
      {"every setting",
       {"init=at&f\\n", "answer=ata", "originate=atdp", "phone=0,555\\1234æ", "speed=19200",
        "port=2f8", "irq=3"},
       {.modemName = "STANDARD 14400 MODEM",
        .speed = "19200",
        .portAddress = "2F8",
        .portIrq = "3",
        .initString = "AT&F\\\\N",
        .answerCommand = "ATA",
        .originateCommand = "ATDP",
        .telephoneNumber = "0,555\\1234\x92"},
       ""},
      {"the last of a setting wins",
       {"speed=2400", "speed=4800"},
       Typical([](ConfigValues& v) { v.speed = "4800"; }),
       ""},
      {"an empty value empties it",
       {"phone="},
       Typical([](ConfigValues& v) { v.telephoneNumber = ""; }),
       ""},
      {"cut to its length",
       {"speed=1920000"},
       Typical([](ConfigValues& v) { v.speed = "19200"; }),
       w + "the value of speed is longer than the setting holds; cut as the dialogue cuts it\n"},
      {"16 backslashes",
       {"init=" + std::string(16, '\\')},
       Typical([](ConfigValues& v) { v.initString = std::string(30, '\\'); }),
       w + "the value of init is longer than the setting holds; cut as the dialogue cuts it\n"},
      {"no standard speed",
       {"speed=12345"},
       Typical([](ConfigValues& v) { v.speed = "12345"; }),
       w + "speed '12345' is no standard rate (110 to 57600 baud; 9600 is the usual one); "
           "written as given\n"},
      {"port not hexadecimal",
       {"port=3g8"},
       Typical([](ConfigValues& v) { v.portAddress = "3G8"; }),
       w + "port '3G8' is no hexadecimal address (COM1 is 3F8, COM2 2F8); written as given\n"},
      {"no port",
       {"port="},
       Typical([](ConfigValues& v) { v.portAddress = ""; }),
       w + "port '' is no hexadecimal address (COM1 is 3F8, COM2 2F8); written as given\n"},
      {"irq above 15",
       {"irq=16"},
       Typical([](ConfigValues& v) { v.portIrq = "16"; }),
       w + "irq '16' is no IRQ number from 0 to 15 (COM1 uses 4, COM2 3); written as given\n"},
      {"irq not a number",
       {"irq=a"},
       Typical([](ConfigValues& v) { v.portIrq = "A"; }),
       w + "irq 'A' is no IRQ number from 0 to 15 (COM1 uses 4, COM2 3); written as given\n"},
  };
  // Keep resets both files before each case so one case's writes never reach the next. Warnings go
  // to standard error yet the exit status stays 0 and the values are written, and both files are
  // compared with the bytes BatchText builds from the expected settings.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Keep(TypicalValues());
    std::vector<std::string> args = {"--set"};
    args.insert(args.end(), c.assignments.begin(), c.assignments.end());

    ProcessResult run = Veldrin(args);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.warnings);
    EXPECT_EQ(dir.Read("BATCH/MODEMRX.BAT"), BatchText(c.expected, true));
    EXPECT_EQ(dir.Read("BATCH/MODEMTX.BAT"), BatchText(c.expected, false));
  }
}

// A command line the dialogue could not have produced writes nothing.
TEST_F(SettingsCommandsTest, RefusesWhatTheDialogueCouldNotHaveTaken) {
  // Each case holds the command line and the message that follows "veldrin: " on standard error.
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"--set", "modem=X"},
       "unknown setting 'modem' (the settings are init, answer, originate, phone, speed, port, "
       "irq)"},
      {{"--set", "speed=9600", "Speed=9600"},
       "unknown setting 'Speed' (the settings are init, answer, originate, phone, speed, port, "
       "irq)"},
      {{"--set", "phone=555€"},
       "the value of phone holds U+20AC '€', which cannot be typed in veldrin"},
      {{"--set", "init=AT\tZ"}, "the value of init holds U+0009, which cannot be typed in veldrin"},
      {{"--set", "init=AT\xff"}, "the value of init is not UTF-8 text"},
      {{"--set", "phone=" + std::string(127, '5')},
       "the value of phone has 127 characters; veldrin takes at most 126"},
      {{"--set", "speed"}, "'speed' is no SETTING=VALUE"},
      {{"--set"}, "--set needs at least one SETTING=VALUE"},
      {{"--show", "--set", "speed=9600"}, "--show and --set do not go together"},
      {{"--json"}, "--json goes with --show"},
      {{"--shwo"}, "unexpected argument '--shwo'"},
      {{"speed=9600"}, "unexpected argument 'speed=9600'"},
  };
  // A refused line exits 2 with the message and the --help hint, prints nothing on standard output
  // and writes no file, even when a valid assignment comes before the bad one, as with speed and
  // Speed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    ProcessResult run = Veldrin(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "veldrin: " + c.said + "\nTry 'veldrin --help'.\n");
    EXPECT_TRUE(FilesUntouched());
  }
  // 126 characters is what the line input takes: accepted, and cut.
  EXPECT_EQ(Veldrin({"--set", "phone=" + std::string(126, '5')}).status, 0);
}

// The examples of veldrin(1) and the README, in a fresh folder.
TEST(SettingsCommandsExamples, RunAsDocumented) {
  // A fresh directory, not the fixture's, so the example starts from empty batch files made by
  // touch.
  testsupport::TempDir dir;
  // sh -e stops at the first command that fails, so a nonzero status points at the earliest
  // failing example.
  const std::string script =
      "mkdir -p BATCH && touch BATCH/MODEMRX.BAT BATCH/MODEMTX.BAT\n"
      "veldrin --set init='AT&F' answer=ata originate=atdt phone=5551234 speed=9600 port=3f8 "
      "irq=4\n"
      "veldrin --show\n"
      "veldrin --show --json\n";
  // The built binary's directory goes in front of PATH so the bare name veldrin in the script runs
  // that binary.
  const std::string path =
      fs::path(VELDRIN_BINARY).parent_path().string() + ":" + std::getenv("PATH");
  // env sets the extended PATH for sh, which then runs the script in the temporary directory.
  ProcessResult run = RunProcess({"/usr/bin/env", "PATH=" + path, "sh", "-ec", script}, dir.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  // The two --show runs print one after the other; modemname is empty because the touched files
  // set nothing and --set has no setting for it.
  EXPECT_EQ(run.output,
            "Modemname...............: \n"
            "Init string.............: AT&F\n"
            "Answer command..........: ATA\n"
            "Originate command.......: ATDT\n"
            "Telephone number........: 5551234\n"
            "Machine to modem speed..: 9600 baud\n"
            "COM port I/O address....: 3F8\n"
            "COM port IRQ number.....: 4\n"
            "{\n  \"modemname\": \"\",\n  \"init\": \"AT&F\",\n  \"answer\": \"ATA\",\n"
            "  \"originate\": \"ATDT\",\n  \"phone\": \"5551234\",\n  \"speed\": \"9600\",\n"
            "  \"port\": \"3F8\",\n  \"irq\": \"4\"\n}\n");
  // Only the answer file is compared; modemName stays empty, so it is left out of the expected
  // values.
  EXPECT_EQ(dir.Read("BATCH/MODEMRX.BAT"), BatchText({.speed = "9600",
                                                      .portAddress = "3F8",
                                                      .portIrq = "4",
                                                      .initString = "AT&F",
                                                      .answerCommand = "ATA",
                                                      .originateCommand = "ATDT",
                                                      .telephoneNumber = "5551234"},
                                                     true));
}

}  // namespace
}  // namespace veldrin
