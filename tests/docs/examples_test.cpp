// Every example of the README and the manual pages, run as a reader would
// run it. The fenced blocks are read from the documents themselves, so an
// example that stops working fails here, and so does a new example that no
// test runs: each block must have its row in EXAMPLES.
//
// The scripts run under bash -e in a pseudo-terminal, in a scratch folder
// with the programs on PATH, HOME in the scratch folder and EDITOR=true;
// an installed copy (cmake --install) stands in for /usr/local.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/tintra/run_process.h"
#include "tests/tintra/test_pictures.h"

namespace {

namespace fs = std::filesystem;
using testsupport::LaunchOptions;
using testsupport::PtyTerminal;
using testsupport::TempDir;
using tintra::testing::RunProcess;

// A fenced block of a document: where it starts and its lines.
struct Block {
  std::string document;  // relative to the source folder
  int line = 0;          // of its opening fence
  std::string text;
  std::string FirstLine() const { return text.substr(0, text.find('\n')); }
};

std::vector<Block> BlocksOf(const std::string& document) {
  std::ifstream in(fs::path(SOURCE_DIRECTORY) / document);
  std::vector<Block> blocks;
  std::string line;
  bool inside = false;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("```", 0) == 0) {
      inside = !inside;
      if (inside) blocks.push_back(Block{document, number, ""});
    } else if (inside) {
      blocks.back().text += line + "\n";
    }
  }
  return blocks;
}

std::vector<Block> AllBlocks() {
  std::vector<Block> blocks = BlocksOf("README.md");
  std::vector<std::string> pages;
  for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIRECTORY) / "man")) {
    if (entry.path().extension() == ".scd")
      pages.push_back("man/" + entry.path().filename().string());
  }
  std::sort(pages.begin(), pages.end());
  for (const std::string& page : pages) {
    std::vector<Block> more = BlocksOf(page);
    blocks.insert(blocks.end(), more.begin(), more.end());
  }
  return blocks;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What the reader does while a script runs: when `screen` shows, type `keys`.
struct Step {
  std::string screen;
  std::string keys;
};

class ExamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Path("bin"));
    fs::create_directories(Path("home"));
    const std::pair<const char*, const char*> programs[] = {
        {"klavonex", KLAVONEX_BINARY},
        {"klavonex-bank", KLAVONEX_BANK_BINARY},
        {"tintra", TINTRA_BINARY},
        {"veldrin", VELDRIN_BINARY},
    };
    for (const auto& [name, binary] : programs) fs::create_symlink(binary, Path("bin") / name);
  }

  fs::path Path(const std::string& name) const { return fs::path(dir.path()) / name; }

  // The block of `document` whose first line is `firstLine`.
  std::string Example(const std::string& document, const std::string& firstLine) {
    for (const Block& block : AllBlocks()) {
      if (block.document == document && block.FirstLine() == firstLine) return block.text;
    }
    ADD_FAILURE() << document << " has no example starting \"" << firstLine << "\"";
    return "";
  }

  // Installs the programs, menu and demo samples where /usr/local stands
  // in the examples, once per test.
  std::string Installed() {
    const std::string prefix = Path("usr-local").string();
    if (!fs::exists(prefix)) {
      auto result =
          RunProcess({CMAKE_COMMAND, "--install", BUILD_DIRECTORY, "--prefix", prefix}, ".");
      EXPECT_EQ(result.status, 0) << result.output;
    }
    return prefix;
  }

  // Runs `script` with bash -e in `folder` of the scratch folder, doing the
  // steps as their screens show; gives the exit status (-1: it did not end).
  int Run(const std::string& script, const std::string& folder = ".",
          const std::vector<Step>& steps = {}) {
    LaunchOptions options;
    options.argv = {"/bin/bash", "-e", "-c", script};
    options.workingDirectory = Path(folder).string();
    options.extraEnvironment = {
        "PATH=" + Path("bin").string() + ":" + Path("usr-local/bin").string() + ":/usr/bin:/bin",
        "HOME=" + Path("home").string(), "XDG_DATA_HOME=" + Path("home/.local/share").string(),
        "EDITOR=true"};
    terminal = std::make_unique<PtyTerminal>();
    EXPECT_TRUE(terminal->Start(options));
    for (const Step& step : steps) {
      if (!terminal->WaitForText(step.screen, 15000)) {
        ADD_FAILURE() << "no \"" << step.screen << "\" on:\n" << terminal->ScreenText();
        break;
      }
      terminal->Settle(100);
      terminal->SendBytes(step.keys);
    }
    int status = -1;
    EXPECT_TRUE(terminal->WaitForExit(status, 60000)) << terminal->ScreenText();
    return status;
  }
  std::string Screen() const { return terminal ? terminal->ScreenText() : ""; }

  void Copy(const std::string& from, const std::string& to) {
    fs::create_directories(Path(to).parent_path());
    fs::copy_file(from, Path(to), fs::copy_options::overwrite_existing);
  }
  void Write(const std::string& name, const std::string& bytes) {
    fs::create_directories(Path(name).parent_path());
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Demo(const std::string& name) const { return std::string(DEMO_SAMPLES) + "/" + name; }

  // A picture tintra remaps: 960x400, 256 colours, every pixel colour 5.
  std::string Picture() const {
    const tintra::testing::Bytes pixels(960 * 400, 5);
    const tintra::testing::Bytes file = tintra::testing::AssemblePcx(
        tintra::testing::PcxHeader(), tintra::testing::EncodePixels(pixels, 960),
        tintra::testing::DistinctPalette());
    return std::string(file.begin(), file.end());
  }

  TempDir dir;
  std::unique_ptr<PtyTerminal> terminal;
};

// The editor's start box, and the keys that quit it from there.
const Step QUIT_EDITOR{"sound bank editor", "\x1b[F\r"};  // End, Enter

// Each example's first line, and what runs it. A block without a row here
// fails EveryExampleIsRun.
const std::vector<std::pair<std::string, std::string>> EXAMPLES = {
    {"README.md", "make run     # build the editor and start it on the demo directory"},
    {"README.md",
     "cd my-bank-folder && /path/to/build/klavonex/klavonex   # needs KLAVONEX.MNU "
     "there or in ~/.local/share/klavonex/"},
    {"README.md", "make install                      # into /usr/local (run as root)"},
    {"README.md", "mkdir -p ~/.local/share/klavonex"},
    {"README.md",
     "klavonex-bank list GAME.SFX [--json]      # slots, ranges, sizes, shared "
     "samples, total"},
    {"README.md", "SOUNDS := $(wildcard sounds/*.RAW)"},
    {"man/klavonex-bank.1.scd", "SOUNDS.SFX: sounds/BANK.TXT $(wildcard sounds/*.RAW)"},
    {"man/klavonex-bank.1.scd", "# slot  file          from"},
    {"man/klavonex-bank.1.scd", "klavonex-bank extract GAME.SFX parts"},
    {"man/klavonex.1.scd", "mkdir ~/sounds && cp -r /usr/local/share/klavonex/. ~/sounds/"},
    {"man/klavonex.1.scd", "mkdir -p ~/.local/share/klavonex"},
    {"man/klavonex.mnu.5.scd", "BOX start"},
    {"man/tintra.1.scd", "tintra TITLE.PCX TITLE2.PCX"},
    {"README.md", "ppmmake rgb:20/40/c0 960 400 | ppmtopcx -8bit > SKY.PCX"},
    {"man/tintra.1.scd", "ppmmake rgb:20/40/c0 960 400 | ppmtopcx -8bit > SKY.PCX"},
    {"README.md", "mkdir -p BATCH && touch BATCH/MODEMRX.BAT BATCH/MODEMTX.BAT"},
    {"man/veldrin.1.scd", "mkdir -p BATCH && touch BATCH/MODEMRX.BAT BATCH/MODEMTX.BAT"},
};

TEST(Examples, EveryExampleIsRun) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const Block& block : AllBlocks()) {
    const std::pair<std::string, std::string> key{block.document, block.FirstLine()};
    EXPECT_NE(std::find(EXAMPLES.begin(), EXAMPLES.end(), key), EXAMPLES.end())
        << block.document << ":" << block.line << ": an example no test runs: add it to "
        << "EXAMPLES and run it\n"
        << block.text;
    found.push_back(key);
  }
  for (const auto& example : EXAMPLES) {
    EXPECT_NE(std::find(found.begin(), found.end(), example), found.end())
        << "no longer in the documents: " << example.first << ": " << example.second;
  }
}

// `make run` and `make test` are the README's two commands. CI runs
// `make test` itself; `make run` is checked to build just the editor and the
// demo maker and to start the editor on the demo folder, without running it.
TEST_F(ExamplesTest, TheTwoCommandsNameRealTargets) {
  const std::string text =
      Example("README.md", "make run     # build the editor and start it on the demo directory");
  ASSERT_NE(text.find("make test"), std::string::npos);
  auto dry = RunProcess({"/usr/bin/make", "-n", "-C", SOURCE_DIRECTORY, "run"}, ".");
  EXPECT_EQ(dry.status, 0) << dry.output;
  EXPECT_NE(dry.output.find("--target klavonex make_demo"), std::string::npos) << dry.output;
  EXPECT_NE(dry.output.find("cd demo && ../build/klavonex/klavonex"), std::string::npos);
  auto tests = RunProcess({"/usr/bin/make", "-n", "-C", SOURCE_DIRECTORY, "test"}, ".");
  EXPECT_EQ(tests.status, 0) << tests.output;
  EXPECT_NE(tests.output.find("ctest"), std::string::npos);
}

// The programs on a user's own files, one line at a time as a reader types
// them: the build folder stands where /path/to/build is, and each folder
// the lines name holds what they need.
TEST_F(ExamplesTest, TheProgramsOnYourOwnFiles) {
  const std::string text = Example("README.md",
                                   "cd my-bank-folder && /path/to/build/klavonex/klavonex   # "
                                   "needs KLAVONEX.MNU there or in ~/.local/share/klavonex/");
  fs::create_directory_symlink(BUILD_DIRECTORY, Path("build"));
  Copy(PRODUCT_MENU, "my-bank-folder/KLAVONEX.MNU");
  Copy(Demo("DEMO.SFX"), "GAME.SFX");
  Write("SOURCE.PCX", Picture());
  for (const char* name : {"MODEMRX.BAT", "MODEMTX.BAT"}) {
    Copy(std::string(SOURCE_DIRECTORY) + "/demo/BATCH/" + name,
         std::string("my-game-folder/BATCH/") + name);
  }
  std::istringstream lines(Replace(text, "/path/to/build", BUILD_DIRECTORY));
  std::vector<std::string> ran;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    // The editor is quit at once, the modem dialogue answered No.
    std::vector<Step> steps;
    if (line.find("klavonex/klavonex") != std::string::npos) steps = {QUIT_EDITOR};
    if (line.find("veldrin") != std::string::npos) steps = {{"(y/N) ?", "n"}};
    EXPECT_EQ(Run(line, ".", steps), 0) << Screen();
    ran.push_back(line.substr(0, line.find(' ')));
  }
  EXPECT_EQ(ran.size(), 4u);
  EXPECT_TRUE(fs::exists(Path("DEST.PCX")));
}

// Installing is run by the install test (tests/install), with cmake
// --install into a temporary prefix, which is what `make install` does
// after its build; here the lines are only checked to name that target.
TEST_F(ExamplesTest, InstallingNamesTheInstallTarget) {
  const std::string text =
      Example("README.md", "make install                      # into /usr/local (run as root)");
  ASSERT_NE(text.find("make install PREFIX=$HOME/.local"), std::string::npos);
  auto dry = RunProcess(
      {"/usr/bin/make", "-n", "-C", SOURCE_DIRECTORY, "install", "PREFIX=/nowhere"}, ".");
  EXPECT_EQ(dry.status, 0) << dry.output;
  EXPECT_NE(dry.output.find("--prefix /nowhere"), std::string::npos) << dry.output;
}

// Your own menu: a copy of the installed one, edited, then checked.
TEST_F(ExamplesTest, ChangingTheMenu) {
  const std::string prefix = Installed();
  for (const char* document : {"README.md", "man/klavonex.1.scd"}) {
    SCOPED_TRACE(document);
    fs::remove_all(Path("home/.local"));
    const std::string script =
        Replace(Example(document, "mkdir -p ~/.local/share/klavonex"), "/usr/local", prefix);
    EXPECT_EQ(Run(script), 0) << Screen();
    EXPECT_TRUE(terminal->ScreenContains("KLAVONEX.MNU: 0 errors")) << Screen();
  }
}

// A copy of the installed samples, and the editor started on them.
TEST_F(ExamplesTest, StartingOnACopyOfTheDemo) {
  const std::string prefix = Installed();
  const std::string script =
      Replace(Example("man/klavonex.1.scd",
                      "mkdir ~/sounds && cp -r /usr/local/share/klavonex/. ~/sounds/"),
              "/usr/local", prefix);
  EXPECT_EQ(Run(script, ".", {QUIT_EDITOR}), 0) << Screen();
  EXPECT_TRUE(fs::exists(Path("home/sounds/KLAVONEX.MNU")));
}

// klavonex-bank's commands in order on the demo bank: list, extract, build,
// verify, and diff against the same bank (no differences: status 0).
// "[--json]" is the listing's option, shown in brackets.
TEST_F(ExamplesTest, TheBankCommands) {
  const std::string script = Replace(
      Example("README.md",
              "klavonex-bank list GAME.SFX [--json]      # slots, ranges, sizes, shared samples, "
              "total"),
      "[--json]", "--json");
  Copy(Demo("DEMO.SFX"), "GAME.SFX");
  Copy(Demo("DEMO.SFX"), "OLD.SFX");
  EXPECT_EQ(Run(script), 0) << Screen();
  EXPECT_EQ(ReadFile(Path("NEW.SFX")), ReadFile(Path("GAME.SFX")));
}

// The Makefile examples build the bank from its parts, and build it again
// once a sample changed (the sample names are upper case, as extract writes
// them).
TEST_F(ExamplesTest, TheMakefilesRebuildTheBankWhenASampleChanges) {
  const struct {
    std::string document;
    std::string firstLine;
    std::string target;
  } cases[] = {
      {"README.md", "SOUNDS := $(wildcard sounds/*.RAW)", "GAME.SFX"},
      {"man/klavonex-bank.1.scd", "SOUNDS.SFX: sounds/BANK.TXT $(wildcard sounds/*.RAW)",
       "SOUNDS.SFX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    fs::remove_all(Path("sounds"));
    fs::remove(Path(c.target));
    Write("Makefile", Example(c.document, c.firstLine));
    Copy(Demo("DEMO.SFX"), "DEMO.SFX");
    ASSERT_EQ(Run("klavonex-bank extract DEMO.SFX sounds && make " + c.target), 0) << Screen();
    EXPECT_EQ(ReadFile(Path(c.target)), ReadFile(Path("DEMO.SFX")));
    EXPECT_EQ(Run("make -q " + c.target), 0) << "up to date after the build";
    // A sample changed a minute later.
    const fs::path sample = Path("sounds/SLOT05.RAW");
    fs::last_write_time(sample, fs::last_write_time(sample) + std::chrono::minutes(1));
    EXPECT_EQ(Run("make -q " + c.target), 1) << "a changed sample rebuilds the bank";
  }
}

// A manifest as the manual shows it, beside its samples and the bank it
// takes slots from.
TEST_F(ExamplesTest, TheManifestBuilds) {
  Write("BANK.TXT", Example("man/klavonex-bank.1.scd", "# slot  file          from"));
  Copy(Demo("KICK.RAW"), "KICK.RAW");
  Copy(Demo("SNARE.RAW"), "SNARE.RAW");
  Copy(Demo("DEMO.SFX"), "OLD.SFX");
  EXPECT_EQ(Run("klavonex-bank build BANK.TXT NEW.SFX && klavonex-bank verify NEW.SFX"), 0)
      << Screen();
}

// A new kick drum into a copy of a bank: the diff at the end names slot 0
// and exits 1, as diff(1) does for differences.
TEST_F(ExamplesTest, ANewSampleIntoACopyOfABank) {
  Copy(Demo("DEMO.SFX"), "GAME.SFX");
  Copy(Demo("LASER.RAW"), "NEWKICK.RAW");
  EXPECT_EQ(Run(Example("man/klavonex-bank.1.scd", "klavonex-bank extract GAME.SFX parts")), 1)
      << Screen();
  EXPECT_TRUE(fs::exists(Path("GAME2.SFX")));
  EXPECT_TRUE(terminal->ScreenContains("slot 0: ")) << Screen();
}

// The manual's example box, in a menu that has the boxes it opens.
TEST_F(ExamplesTest, TheMenuExampleChecksClean) {
  std::string menu = Example("man/klavonex.mnu.5.scd", "BOX start");
  menu +=
      "BOX savebank\nTITLE 's'\nBOX errorfull\nTITLE 'm'\nBOX tobig\nTITLE 'm'\n"
      "BOX savetobig\nTITLE 'm'\nBOX notthere\nTITLE 'm'\nBOX nomemory\nTITLE 'm'\n"
      "BOX tosmall\nTITLE 'm'\nBOX cannotcreate\nTITLE 'm'\n";
  Write("MY.MNU", menu);
  EXPECT_EQ(Run("klavonex --check MY.MNU"), 0) << Screen();
  EXPECT_TRUE(terminal->ScreenContains("MY.MNU: 0 errors, 0 warnings")) << Screen();
}

// Pictures remapped into a new file and in place.
TEST_F(ExamplesTest, TintraRemapsIntoANewFileAndInPlace) {
  Write("TITLE.PCX", Picture());
  Write("SCREEN.PCX", Picture());
  EXPECT_EQ(Run(Example("man/tintra.1.scd", "tintra TITLE.PCX TITLE2.PCX")), 0) << Screen();
  EXPECT_EQ(ReadFile(Path("TITLE2.PCX")), ReadFile(Path("SCREEN.PCX")));
  EXPECT_NE(ReadFile(Path("TITLE2.PCX")), ReadFile(Path("TITLE.PCX")));
}

// tintra and veldrin from scripts: each example makes what it works on.
TEST_F(ExamplesTest, TintraAndVeldrinFromScripts) {
  const struct {
    const char* document;
    const char* firstLine;
    std::vector<const char*> made;
  } cases[] = {
      {"README.md", "ppmmake rgb:20/40/c0 960 400 | ppmtopcx -8bit > SKY.PCX", {"GAME/SKY.PCX"}},
      {"man/tintra.1.scd",
       "ppmmake rgb:20/40/c0 960 400 | ppmtopcx -8bit > SKY.PCX",
       {"GAME/SKY.PCX", "PHOTO2.PCX"}},
      {"README.md", "mkdir -p BATCH && touch BATCH/MODEMRX.BAT BATCH/MODEMTX.BAT", {}},
      {"man/veldrin.1.scd", "mkdir -p BATCH && touch BATCH/MODEMRX.BAT BATCH/MODEMTX.BAT", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.document) + ": " + c.firstLine);
    const std::string folder = "run" + std::to_string(&c - cases);
    fs::create_directories(Path(folder));
    EXPECT_EQ(Run(Example(c.document, c.firstLine), folder), 0) << Screen();
    for (const char* name : c.made) EXPECT_TRUE(fs::exists(Path(folder) / name)) << name;
  }
  EXPECT_TRUE(terminal->ScreenContains("5551234")) << Screen();
}

}  // namespace
