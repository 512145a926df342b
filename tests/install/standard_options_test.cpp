// --help and --version of every program, run as a user runs them: usage or
// version on standard output and status 0; any other command line is the
// program's own, as before.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "tests/support/pty_terminal.h"
#include "tests/tintra/run_process.h"

namespace {

using tintra::testing::RunProcess;

struct Program {
  const char* name;
  const char* binary;
  std::vector<std::string> helpMentions;  // besides "Usage: NAME"
};

const Program PROGRAMS[] = {
    {"klavonex",
     KLAVONEX_BINARY,
     {"--check [FILE]", "--help", "--version", "klavonex.mnu(5)",
      "69-slot sound bank, in a terminal of at least 80x25."}},
    {"tintra",
     TINTRA_BINARY,
     {"SOURCE.PCX DEST.PCX", "--help", "--version", "tintra(1)", "a 960x400, 256-colour PCX"}},
    {"veldrin", VELDRIN_BINARY, {"BATCH/MODEMRX.BAT", "--help", "--version", "veldrin(1)"}},
    {"klavonex-bank", KLAVONEX_BANK_BINARY, {"MANIFEST", "--help", "--version"}},
};

TEST(StandardOptions, VersionPrintsTheProgramAndTheVersion) {
  for (const Program& program : PROGRAMS) {
    SCOPED_TRACE(program.name);
    auto result = RunProcess({program.binary, "--version"}, ".");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, std::string(program.name) + " " PROJECT_VERSION "\n");
  }
}

TEST(StandardOptions, HelpPrintsTheUsageOnStandardOutput) {
  for (const Program& program : PROGRAMS) {
    SCOPED_TRACE(program.name);
    auto result = RunProcess({program.binary, "--help"}, ".");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.rfind(std::string("Usage: ") + program.name, 0), 0u) << result.output;
    for (const std::string& mention : program.helpMentions) {
      EXPECT_NE(result.output.find(mention), std::string::npos) << mention;
    }
  }
}

TEST(StandardOptions, TheEditorRefusesArgumentsItDoesNotKnow) {
  // Started, the editor would refuse this non-terminal with its mouse message
  // on standard output and status 1; a usage error says nothing there.
  for (std::vector<std::string> args : {std::vector<std::string>{KLAVONEX_BINARY, "--chek"},
                                        {KLAVONEX_BINARY, "demo"},
                                        {KLAVONEX_BINARY, "--check", "A.MNU", "B.MNU"}}) {
    SCOPED_TRACE(args[1]);
    auto result = RunProcess(args, ".");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "");
  }
}

TEST(StandardOptions, TintraKeepsItsOwnUsageMessageForWrongArguments) {
  // An argument that only looks like an option is a file name to tintra.
  for (std::vector<std::string> args : {std::vector<std::string>{TINTRA_BINARY},
                                        {TINTRA_BINARY, "--helpme"},
                                        {TINTRA_BINARY, "-h"}}) {
    SCOPED_TRACE(args.size() > 1 ? args[1] : "no arguments");
    auto result = RunProcess(args, ".");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output,
              "\nTarvo Plus Colour Remapper V1.0 tintra - palette remapper\n\n"
              "Usage: Sourcefile Dstfile\n");
  }
}

// Output that cannot be written is a failure in every program, told on
// standard error, as coreutils' programs do.
TEST(StandardOptions, AnOutputThatCannotBeWrittenFails) {
  testsupport::TempDir dir;
  dir.Write("SOURCE.PCX", std::string(2000, 'x'));  // not a picture: copied unchanged
  struct Case {
    std::string program;
    std::string command;
  };
  const Case cases[] = {
      {"klavonex", std::string(KLAVONEX_BINARY) + " --help"},
      {"klavonex", std::string(KLAVONEX_BINARY) + " --version"},
      {"klavonex", std::string(KLAVONEX_BINARY) + " --check " + PRODUCT_MENU},
      {"tintra", std::string(TINTRA_BINARY) + " --help"},
      {"tintra", std::string(TINTRA_BINARY) + " SOURCE.PCX DEST.PCX"},
      {"veldrin", std::string(VELDRIN_BINARY) + " --version"},
      {"klavonex-bank", std::string(KLAVONEX_BANK_BINARY) + " --help"},
      {"klavonex-bank", std::string(KLAVONEX_BANK_BINARY) + " list " + DEMO_BANK},
      {"klavonex-bank", std::string(KLAVONEX_BANK_BINARY) + " list --json " + DEMO_BANK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string shell =
        "cd '" + dir.path() + "' && " + c.command + " >/dev/full 2>" + dir.File("err");
    const int status = std::system(shell.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(dir.Read("err"), c.program + ": write error: No space left on device\n");
  }
}

// Errors go to standard error in every program: an argument a program does
// not take is a usage error (status 2) and starts nothing, and the editor's
// refusal of a display it cannot use leaves standard output empty.
TEST(StandardOptions, UnknownArgumentsAndRefusalsGoToStandardError) {
  testsupport::TempDir dir;
  struct Case {
    std::string command;
    int status;
    std::string err;  // how standard error begins
  };
  const Case cases[] = {
      {std::string(KLAVONEX_BINARY) + " --bogus", 2,
       "klavonex: unexpected argument '--bogus'\nTry 'klavonex --help'.\n"},
      {std::string(VELDRIN_BINARY) + " --bogus", 2,
       "veldrin: unexpected argument '--bogus'\nTry 'veldrin --help'.\n"},
      {std::string(KLAVONEX_BANK_BINARY) + " --bogus", 2, "klavonex-bank: "},
      {std::string(KLAVONEX_BINARY) + " </dev/null", 1,
       "\n\nI sad, I no find mouse driver, you install mouse driver then we play\n"
       "standard input or output is not a terminal\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string shell = "cd '" + dir.path() + "' && " + c.command + " >" + dir.File("out") +
                              " 2>" + dir.File("err");
    const int status = std::system(shell.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_EQ(dir.Read("out"), "");
    EXPECT_EQ(dir.Read("err").substr(0, c.err.size()), c.err);
    EXPECT_FALSE(std::filesystem::exists(dir.File("BATCH")));
  }
}

TEST(StandardOptions, OnlyTheFirstArgumentIsLookedAt) {
  const char* later[] = {"tintra", "A.PCX", "--help", nullptr};
  EXPECT_EQ(platform::FindStandardOption(3, later), platform::StandardOption::NONE);
  const char* none[] = {"veldrin", nullptr};
  EXPECT_EQ(platform::FindStandardOption(1, none), platform::StandardOption::NONE);
}

}  // namespace
