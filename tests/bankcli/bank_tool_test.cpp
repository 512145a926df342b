// klavonex-bank as a user runs it: the real program on real files in a
// temporary folder, its output, messages and exit status, and the banks it
// writes checked against the editor's own SAVEALL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "klavonex/bank/bank.h"
#include "tests/support/pty_terminal.h"

namespace {

using namespace klavonex;
using Bytes = std::vector<std::uint8_t>;

// Holds the outcome of one run of the program: its exit status and everything it wrote to standard
// output and standard error.
struct ToolRun {
  int status = -1;  // exit status, -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Reads the whole file at path in 64 KiB chunks using POSIX read. It returns an empty string when
// the file cannot be opened.
std::string ReadAll(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return text;
  char buffer[65536];
  ssize_t got;
  // The loop stops at end of file (read returns 0) and also on an error (-1), keeping whatever was
  // read so far.
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

// Runs klavonex-bank in `directory`; output and messages through files, so
// that a long output never blocks. `fileSizeLimit` makes writes past it fail.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& directory,
                std::optional<rlim_t> fileSizeLimit = std::nullopt) {
  // The capture files sit in the parent of the work folder. That keeps them out of the folder the
  // tool writes into, where AFailedWriteKeepsTheEarlierBank counts exactly three files.
  const std::string outPath = directory + "/../tool.out";
  const std::string errPath = directory + "/../tool.err";
  ToolRun run;
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Status 126 means the child could not set up its streams or folder, and 127 (below) means
    // execv failed. Either way the program itself never ran.
    if (out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // Ignoring SIGXFSZ means a write past RLIMIT_FSIZE fails with EFBIG ("File too large") instead
    // of killing the process. An ignored signal stays ignored across execv, and the tool's message
    // depends on this.
    signal(SIGXFSZ, SIG_IGN);
    if (fileSizeLimit) {
      // The soft and hard limits are both set, so the program cannot raise the limit again.
      rlimit limit{*fileSizeLimit, *fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // execv takes non-const char pointers, hence the const_cast. It does not modify the strings.
    std::vector<char*> argv{const_cast<char*>(KLAVONEX_BANK_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit skips the atexit handlers and stdio buffers that the child inherited from the test
    // process.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // run.status stays -1 when the child was killed by a signal, so a crash never looks like a
  // normal exit status.
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = ReadAll(outPath);
  run.err = ReadAll(errPath);
  return run;
}

// Adding i >> 8 shifts the pattern by one every 256 bytes. Since i * 13 repeats every 256 bytes,
// long samples would otherwise repeat with that period.
Bytes Sample(std::size_t length, std::uint8_t seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 8));
  return bytes;
}

std::string AsText(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
Bytes AsBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// What the editor's SAVEALL writes for slots holding these samples (an
// absent slot stays empty).
std::string EditorBank(const std::vector<std::pair<std::uint16_t, Bytes>>& slots) {
  testsupport::TempDir dir;
  SampleBank bank;
  BankReset(bank);
  for (const auto& [slot, bytes] : slots) {
    // Each sample goes through the library's own allocator and FillSlot, exactly as in the editor,
    // so the saved file is the reference that the tool's output must match byte for byte.
    auto buffer = AllocateSampleBuffer(bytes.size());
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    FillSlot(bank, slot, std::move(buffer), static_cast<std::uint32_t>(bytes.size()));
  }
  const std::string cwd = std::filesystem::current_path();
  // BankSaveAll is given only a name field, so the working folder is switched to the temporary one
  // for the save and restored right after.
  std::filesystem::current_path(dir.path());
  NameField field{};
  // "%-12s" left-justifies the name and pads it with blanks to 12 characters, the form
  // TrimBankFileName undoes.
  std::snprintf(field.data(), field.size(), "%-12s", "REF.SFX");
  const BankResult saved = BankSaveAll(bank, field);
  std::filesystem::current_path(cwd);
  // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
  // returning void.
  EXPECT_EQ(saved, BANK_OK);
  return dir.Read("REF.SFX");
}

// The samples the editor's LOADALL gives slots 0..68 from a bank file.
std::vector<Bytes> LoadedSlots(const std::string& file) {
  SampleBank bank;
  BankReset(bank);
  // Reads the file through the editor's LOADALL logic and gives one byte vector per slot, in slot
  // order. This lets banks that differ on disk be compared by what they load.
  EXPECT_EQ(BankLoadAllFromBytes(bank, AsBytes(file)), BANK_OK);
  std::vector<Bytes> slots;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const SampleSlot& s = bank.slots[i];
    slots.emplace_back(s.data.get(), s.data.get() + s.length);
  }
  return slots;
}

// Writes value lowest byte first at offset at, the inverse of ReadLE32.
void PutLE32(std::string& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
}
// Entry n's start is at byte 4n of the first 1024 bytes, and its end at byte 1024 + 4n of the
// second. For example, entry 5's start is at bytes 20..23 and its end at bytes 1044..1047.
void SetEntry(std::string& file, std::size_t entry, std::uint32_t start, std::uint32_t end) {
  PutLE32(file, 4 * entry, start);
  PutLE32(file, 1024 + 4 * entry, end);
}

// Each test gets its own TempDir with a "work" subfolder, where the tool runs and where all of the
// test's files live.
class BankToolTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(work()); }
  std::string work() const { return dir.File("work"); }
  std::string path(const std::string& name) const { return work() + "/" + name; }
  // Parent folders are created first, so names such as "snd/KICK.RAW" can be written directly.
  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    dir.Write("work/" + name, bytes);
  }
  std::string Read(const std::string& name) const { return dir.Read("work/" + name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
  ToolRun Tool(const std::vector<std::string>& args) const { return RunTool(args, work()); }
  // BIG.SFX of 69 distinct samples of `length` bytes, built with
  // --allow-oversize from S0.RAW ... S68.RAW and the manifest m.txt.
  void BuildOversizeBank(std::size_t length) const {
    std::string manifest;
    for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
      // Seed i makes the 69 samples distinct, so none are shared and the bank size is 69 × length.
      Write("S" + std::to_string(i) + ".RAW", AsText(Sample(length, static_cast<std::uint8_t>(i))));
      manifest += std::to_string(i) + " S" + std::to_string(i) + ".RAW\n";
    }
    Write("m.txt", manifest);
    ASSERT_EQ(Tool({"build", "m.txt", "BIG.SFX", "--allow-oversize"}).status, 0);
  }

  testsupport::TempDir dir;
};

// --- build: a table of manifests ---

TEST_F(BankToolTest, BuildWritesWhatTheEditorSavesForEachManifest) {
  const Bytes kick = Sample(3000, 1);
  const Bytes snare = Sample(1200, 2);
  const Bytes tiny = {9, 9, 9};
  Write("snd/KICK.RAW", AsText(kick));
  Write("snd/kick_copy.raw", AsText(kick));  // same bytes, another file
  Write("snd/Snare.Raw", AsText(snare));
  Write("snd/tiny.raw", AsText(tiny));
  // A bank the editor saved: slot 3 shares slot 1's bytes, slot 2 is empty.
  Write("old/GAME.SFX",
        EditorBank({{0, Sample(500, 7)}, {1, Sample(800, 8)}, {3, Sample(800, 8)}}));

  struct Case {
    const char* what;
    std::string manifest;
    std::vector<std::pair<std::uint16_t, Bytes>> slots;
  };
  // The first case covers indented lines, tab separators, trailing comments and a CRLF line end.
  // The second case expects copies of the same bytes to match a SAVEALL bank holding them in
  // several slots, with the 3-byte twins kept apart.
  const Case cases[] = {
      {"raw samples in any letter case, comments and blank lines",
       "# drums\n\n0 snd/KICK.RAW\n  5\tsnd/Snare.Raw   # the snare\n68 snd/tiny.raw\r\n",
       {{0, kick}, {5, snare}, {68, tiny}}},
      {"the same bytes from one file and from two files, and 4-byte twins",
       "1 snd/KICK.RAW\n2 snd/KICK.RAW\n3 snd/kick_copy.raw\n4 snd/tiny.raw\n6 snd/tiny.raw\n",
       {{1, kick}, {2, kick}, {3, kick}, {4, tiny}, {6, tiny}}},
      {"slots taken from a bank file, as LOAD takes them",
       "0 old/GAME.SFX\n10 old/GAME.SFX 1\n11 old/GAME.SFX 3\n12 old/GAME.SFX 2\n",
       {{0, Sample(500, 7)}, {10, Sample(800, 8)}, {11, Sample(800, 8)}, {12, Bytes(4, 0)}}},
      {"an empty manifest: every slot empty", "# nothing yet\n", {}},
  };
  for (const Case& c : cases) {
    Write("bank.txt", c.manifest);
    const ToolRun run = Tool({"build", "bank.txt", "OUT.SFX"});
    ASSERT_EQ(run.status, 0) << c.what << "\n" << run.err;
    // A manifest that names nothing is warned of (ManifestsAsPeopleWriteThem).
    if (!c.slots.empty()) {
      EXPECT_EQ(run.err, "") << c.what;
    }
    // The built file must equal, byte for byte, what the editor's SAVEALL writes for the same
    // slots.
    EXPECT_EQ(Read("OUT.SFX"), EditorBank(c.slots)) << c.what;
  }
}

TEST_F(BankToolTest, ManifestFaultsNameTheirLine) {
  Write("A.RAW", "sample bytes");
  Write("EMPTY.RAW", "");
  // A .SFX name is read as a bank file, so 100 bytes is too short for its 2048-byte directory.
  Write("SHORT.SFX", std::string(100, 'x'));
  struct Case {
    std::string manifest;
    std::vector<std::string> messages;  // each expected on its own line of the messages
  };
  const Case cases[] = {
      {"0 A.RAW\n\n69 A.RAW\n", {"klavonex-bank: m.txt:3: slot '69' is not a number from 0 to 68"}},
      {"x A.RAW\n", {"m.txt:1: slot 'x' is not a number from 0 to 68"}},
      {"# one\n5 A.RAW\n5 A.RAW  # again\n", {"m.txt:3: slot 5 is already named on line 2"}},
      {"7\n", {"m.txt:1: expected SLOT FILE [FROM]"}},
      {"7 A B C\n",
       {"m.txt:1: expected SLOT FILE [FROM], found 4 words (file names cannot hold blanks)"}},
      {"7 A.RAW 3\n", {"m.txt:1: A.RAW is a raw sample, used whole: it has no slot to take"}},
      {"7 BANK.SFX 70\n", {"m.txt:1: slot to take '70' is not a number from 0 to 68"}},
      {"1 A.RAW\n2 MISSING.RAW\n3 EMPTY.RAW\n4 SHORT.SFX\n",
       {"m.txt:2: MISSING.RAW: cannot be opened (No such file or directory)",
        "m.txt:3: EMPTY.RAW: empty; a raw sample holds at least one byte",
        "m.txt:4: SHORT.SFX: 100 bytes, shorter than the 2048-byte directory of a bank file"}},
  };
  for (const Case& c : cases) {
    Write("m.txt", c.manifest);
    // An earlier OUT.SFX is put in place so the test can check that a failed build leaves it
    // untouched.
    Write("OUT.SFX", "earlier bank");
    const ToolRun run = Tool({"build", "m.txt", "OUT.SFX"});
    EXPECT_EQ(run.status, 1) << c.manifest;
    for (const std::string& message : c.messages) {
      // The appended newline makes each expected message end a line, not just appear somewhere in
      // the text.
      EXPECT_NE(run.err.find(message + "\n"), std::string::npos)
          << c.manifest << "\nexpected: " << message << "\ngot: " << run.err;
    }
    // The newline count must equal the number of expected messages, so no extra message may
    // appear.
    std::size_t lines = 0;
    for (char ch : run.err) lines += ch == '\n';
    EXPECT_EQ(lines, c.messages.size()) << run.err;
    EXPECT_EQ(Read("OUT.SFX"), "earlier bank") << "nothing written";
  }
}

TEST_F(BankToolTest, BuildOverTheLimitWritesNothingUnlessAllowed) {
  // 69 distinct samples of 11250 bytes: 776250 bytes, 58 over the limit.
  std::string manifest;
  std::vector<std::pair<std::uint16_t, Bytes>> slots;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    const std::string name = "S" + std::to_string(i) + ".RAW";
    slots.emplace_back(i, Sample(11250, static_cast<std::uint8_t>(i)));
    Write(name, AsText(slots.back().second));
    manifest += std::to_string(i) + " " + name + "\n";
  }
  Write("m.txt", manifest);
  Write("OUT.SFX", "earlier bank");
  ToolRun run = Tool({"build", "m.txt", "OUT.SFX"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("klavonex-bank: OUT.SFX: the bank is 776250 bytes, over the limit of "
                         "776192 bytes"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Read("OUT.SFX"), "earlier bank");

  // Here the option comes before the arguments, which shows that options are accepted in any
  // position.
  run = Tool({"build", "--allow-oversize", "m.txt", "OUT.SFX"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string built = Read("OUT.SFX");
  // A bank file is its 2048-byte directory followed by every distinct sample, here 69 × 11250 =
  // 776250 bytes.
  EXPECT_EQ(built.size(), 2048u + 776250);
  EXPECT_EQ(LoadedSlots(built)[68], slots[68].second);
}

TEST_F(BankToolTest, AFailedWriteKeepsTheEarlierBank) {
  Write("A.RAW", AsText(Sample(9000, 3)));
  Write("m.txt", "0 A.RAW\n");
  Write("OUT.SFX", "earlier bank");
  // A 4096-byte file size limit is below the 2048 + 9000 bytes the bank needs, so the write fails
  // partway.
  const ToolRun run = RunTool({"build", "m.txt", "OUT.SFX"}, work(), 4096);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("klavonex-bank: OUT.SFX: cannot be written (File too large)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Read("OUT.SFX"), "earlier bank");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(work())) ++files;
  // A.RAW, m.txt and OUT.SFX are the only three files expected in the folder.
  EXPECT_EQ(files, 3u) << "no temporary left behind";
}

// --- extract and build again ---

TEST_F(BankToolTest, ExtractThenBuildGivesTheEditorsBankBack) {
  // Shared samples, an empty slot, placeholders and a 4-byte twin.
  std::vector<std::pair<std::uint16_t, Bytes>> slots;
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i) {
    // Slot 9 is left out, so it is empty in the bank. Because of this gap, from slot 10 on the
    // vector index is one less than the slot number.
    if (i == 9) continue;
    slots.emplace_back(i, Sample(40 + 17 * i, static_cast<std::uint8_t>(i)));
  }
  // Index 20 is slot 21, so slot 21 shares slot 4's bytes. Likewise, indices 30 and 31 make slots
  // 31 and 32 a pair of 4-byte twins.
  slots[20].second = slots[4].second;
  slots[30].second = Bytes(4, 0);
  slots[31].second = Bytes(4, 0);
  const std::string original = EditorBank(slots);
  Write("GAME.SFX", original);

  // The tool creates the nested folder parts/game itself, since nothing in the test makes it.
  ToolRun run = Tool({"extract", "GAME.SFX", "parts/game"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Read("parts/game/SLOT04.RAW"), AsText(slots[4].second));
  EXPECT_EQ(Read("parts/game/SLOT09.RAW"), std::string(4, '\0')) << "what LOAD gives";
  const std::string manifest = Read("parts/game/BANK.TXT");
  // The empty slot is written to the manifest as a comment, so rebuilding leaves slot 9 empty
  // instead of filling it with the 4-byte file.
  EXPECT_NE(manifest.find("\n# 9 SLOT09.RAW"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("\n68 SLOT68.RAW\n"), std::string::npos) << manifest;

  run = Tool({"build", "parts/game/BANK.TXT", "AGAIN.SFX"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Read("AGAIN.SFX"), original);
}

TEST_F(BankToolTest, ExtractThenBuildOfADamagedBankLoadsTheSameSlots) {
  std::string bank = EditorBank({{0, Sample(100, 1)}, {1, Sample(200, 2)}, {2, Sample(300, 3)}});
  // These three entries damage the directory in three ways: one overlaps another range, one starts
  // after its end, and one reaches past the data area.
  SetEntry(bank, 0, 50, 250);   // overlaps slot 1's range
  SetEntry(bank, 1, 90, 10);    // start after end
  SetEntry(bank, 5, 0, 99999);  // past the data area
  Write("BAD.SFX", bank);
  ASSERT_EQ(Tool({"extract", "BAD.SFX", "x"}).status, 0);
  const ToolRun run = Tool({"build", "x/BANK.TXT", "FIXED.SFX"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The rebuilt file is compared by what each slot loads, not by bytes. It must also pass verify.
  EXPECT_EQ(LoadedSlots(Read("FIXED.SFX")), LoadedSlots(bank));
  EXPECT_EQ(Tool({"verify", "FIXED.SFX"}).status, 0);
}

TEST_F(BankToolTest, ExtractReplacesFilesOnlyWhenForced) {
  Write("GAME.SFX", EditorBank({{0, Sample(100, 1)}}));
  Write("out/SLOT07.RAW", "mine");
  // One existing file blocks the whole extract before anything is written, which is why SLOT00.RAW
  // must not exist yet.
  ToolRun run = Tool({"extract", "GAME.SFX", "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "klavonex-bank: out/SLOT07.RAW: already there; nothing written (--force "
            "replaces it)\n");
  EXPECT_EQ(Read("out/SLOT07.RAW"), "mine");
  EXPECT_FALSE(Exists("out/SLOT00.RAW"));

  run = Tool({"extract", "GAME.SFX", "out", "--force"});
  EXPECT_EQ(run.status, 0) << run.err;
  // With --force, the existing file is replaced by what LOAD gives empty slot 7: four NUL bytes.
  EXPECT_EQ(Read("out/SLOT07.RAW"), std::string(4, '\0'));
  EXPECT_EQ(Read("out/SLOT00.RAW"), AsText(Sample(100, 1)));
}

// --- verify: each kind of damage ---

TEST_F(BankToolTest, VerifyNamesEachKindOfDamage) {
  std::vector<std::pair<std::uint16_t, Bytes>> slots;
  // Sample lengths are 10 + i, so each slot's range in the SAVEALL layout can be worked out from
  // the lengths of the slots before it.
  for (std::uint16_t i = 0; i < BANK_SLOTS; ++i)
    slots.emplace_back(i, Sample(10 + i, static_cast<std::uint8_t>(i)));
  slots[7].second = slots[2].second;  // shared: stored once
  slots[12].second.clear();           // empty: an empty range
  // Dropping index 12 leaves slot 12 absent, so it is empty in the bank.
  slots.erase(slots.begin() + 12);
  const std::string good = EditorBank(slots);
  // total is the size of the data area, which is everything after the 2048-byte directory.
  const std::uint32_t total = static_cast<std::uint32_t>(good.size() - 2048);
  const std::uint32_t start3 = 10 + 11 + 12;  // slots 0, 1 and 2 come first

  struct Case {
    const char* what;
    std::string file;
    std::string message;  // "" for a good bank
  };
  std::vector<Case> cases;
  cases.push_back({"the editor's own bank", good, ""});
  std::string v = good;
  SetEntry(v, 3, start3 + 5, start3);
  cases.push_back({"start after end", v, "entry 3: range 38..33 starts after its end"});
  v = good;
  SetEntry(v, 60, 0, total + 1);
  cases.push_back({"past the data area", v,
                   "entry 60: range 0.." + std::to_string(total + 1) +
                       " reaches past the data area of " + std::to_string(total) + " bytes"});
  // Slot 7 holds slot 2's bytes in a range of its own: stored twice.
  v = good + AsText(slots[2].second);
  SetEntry(v, 7, total, total + 12);
  cases.push_back({"identical bytes stored twice", v,
                   "entry 7: range " + std::to_string(total) + ".." + std::to_string(total + 12) +
                       " holds the same 12 bytes as entry 2 (21..33); SAVEALL stores identical "
                       "samples once"});
  v = good;
  // Entries 30 and 31 both point to the first 4 bytes of the data area, making them 4-byte samples
  // that share a range.
  SetEntry(v, 30, 0, 4);
  SetEntry(v, 31, 0, 4);
  cases.push_back({"4-byte samples sharing a range", v,
                   "entry 31: range 0..4 is shared with entry 30; SAVEALL gives samples of 4 "
                   "bytes or fewer a range of their own"});
  // Longer samples that share a range are stored as SAVEALL stores them; what
  // differs is where: slots 30 and 31 both hold slot 40's bytes, in slot
  // 40's range, which SAVEALL would move to slot 30's place.
  v = good;
  const auto* directory = reinterpret_cast<const std::uint8_t*>(good.data());
  const std::uint32_t start40 = ReadLE32(directory + 4 * 40);
  const std::uint32_t end40 = ReadLE32(directory + 1024 + 4 * 40);
  const std::uint32_t start30 = ReadLE32(directory + 4 * 30);
  SetEntry(v, 30, start40, end40);
  SetEntry(v, 31, start40, end40);
  const std::string sharedLonger = v;
  cases.push_back({"longer samples sharing a range", v,
                   "entry 30: range " + std::to_string(start40) + ".." + std::to_string(end40) +
                       ", where SAVEALL puts this slot at " + std::to_string(start30) + ".." +
                       std::to_string(start30 + (end40 - start40))});
  v = good;
  // Entry 200 lies among entries 69 to 255. The message shows that SAVEALL gives those entries the
  // range total..total.
  SetEntry(v, 200, 0, 0);
  cases.push_back({"an entry above 68 not at the end", v,
                   "entry 200: range 0..0, where SAVEALL writes " + std::to_string(total) + ".." +
                       std::to_string(total) + " (1 of entries 69 to 255 differ)"});
  cases.push_back({"bytes after the last range", good + "xyz",
                   "data area: 3 bytes after the last range (" + std::to_string(total) + ".." +
                       std::to_string(total + 3) + ")"});
  v = good;
  // Slots 1 and 2 swap places: slot 1 now holds slot 2's 12 bytes at 21..33, and slot 2 holds slot
  // 1's 11 bytes at 10..21. So SAVEALL would put slot 1 at 10..22.
  SetEntry(v, 1, start3 - 12, start3);  // slot 1 takes slot 2's place
  SetEntry(v, 2, 10, 21);
  cases.push_back({"samples out of slot order", v,
                   "entry 1: range 21..33, where SAVEALL puts this slot at 10..22"});
  cases.push_back({"shorter than the directory", std::string(2047, '\0'),
                   "2047 bytes, shorter than the 2048-byte directory of a bank file"});
  // BANK_FILE_LIMIT is the most the editor loads, so one byte more must be refused.
  cases.push_back({"larger than the editor loads", std::string(BANK_FILE_LIMIT + 1, '\0'),
                   "781193 bytes, more than the 781192 bytes the editor loads"});

  for (const Case& c : cases) {
    Write("B.SFX", c.file);
    const ToolRun run = Tool({"verify", "B.SFX"});
    // Verify writes nothing to standard output, whether the bank is good or not. Its findings go
    // to the messages.
    EXPECT_EQ(run.out, "") << c.what;
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
      EXPECT_EQ(run.err, "") << c.what;
    } else {
      EXPECT_EQ(run.status, 1) << c.what;
      EXPECT_NE(run.err.find("klavonex-bank: B.SFX: " + c.message + "\n"), std::string::npos)
          << c.what << "\nexpected: " << c.message << "\ngot: " << run.err;
    }
  }
  // and no wrong reason follows it.
  Write("B.SFX", sharedLonger);
  // This check ensures the shared-range case does not also report the rule for samples of 4 bytes
  // or fewer.
  EXPECT_EQ(Tool({"verify", "B.SFX"}).err.find("or fewer"), std::string::npos);
}

TEST_F(BankToolTest, VerifyRefusesABankOverTheLimit) {
  // The file holds 2048 + 776250 bytes, under BANK_FILE_LIMIT. So the only fault is the total of
  // distinct samples, and it is the only line of the messages.
  BuildOversizeBank(11250);
  const ToolRun run = Tool({"verify", "BIG.SFX"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "klavonex-bank: BIG.SFX: total: 776250 bytes, over the limit of 776192 bytes "
            "(758 Kb)\n");
}

// A rescue file of a bank over the limit (the editor writes it whatever the
// size) is too big for the editor's Load bank, but klavonex-bank reads it:
// list and verify name the size, extract gives every slot, and a build of
// that extract with --allow-oversize gives the same bytes back.
TEST_F(BankToolTest, ABankTooBigForTheEditorIsReadAllTheSame) {
  // 69 × 11400 bytes plus the directory exceeds BANK_FILE_LIMIT, so this file is over both limits.
  BuildOversizeBank(11400);
  const std::string big = Read("BIG.SFX");
  ASSERT_EQ(big.size(), 2048u + 69 * 11400);
  const std::string tooBig = "klavonex-bank: BIG.SFX: " + std::to_string(big.size()) +
                             " bytes, more than the 781192 bytes the editor loads\n";

  // List still succeeds with status 0 and shows every slot through 68. The size is only a message
  // on standard error.
  ToolRun run = Tool({"list", "BIG.SFX"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\n  68  "), std::string::npos) << run.out;
  EXPECT_EQ(run.err, tooBig);
  run = Tool({"verify", "BIG.SFX"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find(tooBig), 0u) << run.err;
  run = Tool({"extract", "BIG.SFX", "parts"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Read("parts/SLOT68.RAW"), AsText(Sample(11400, 68)));
  ASSERT_EQ(Tool({"build", "parts/BANK.TXT", "AGAIN.SFX", "--allow-oversize"}).status, 0);
  EXPECT_EQ(Read("AGAIN.SFX"), big);
  // Status 0 from diff means the two banks hold the same slots.
  EXPECT_EQ(Tool({"diff", "BIG.SFX", "AGAIN.SFX"}).status, 0);
}

// Outputs are written through links and into pipes, devices and standard
// output ("-"); inputs are read from pipes and standard input ("-").
TEST_F(BankToolTest, ReadsAndWritesThroughLinksPipesAndStandardStreams) {
  Write("A.RAW", AsText(Sample(3000, 1)));
  Write("m.txt", "0 A.RAW\n5 A.RAW\n");
  ASSERT_EQ(Tool({"build", "m.txt", "REF.SFX"}).status, 0);
  const std::string reference = Read("REF.SFX");
  Write("kept/OUT.SFX", "earlier");
  // The link target is relative, so it resolves from the work folder to the file kept/OUT.SFX.
  std::filesystem::create_symlink("kept/OUT.SFX", path("LINK.SFX"));
  ASSERT_EQ(mkfifo(path("out.fifo").c_str(), 0600), 0);

  const std::string tool = std::string("'") + KLAVONEX_BANK_BINARY + "'";
  struct Case {
    const char* what;
    std::string shell;   // run in the work folder
    std::string result;  // the file that must then hold the bank
  };
  // In the FIFO case cat opens the reading end in the background, so the tool's open for writing
  // can complete, and wait collects cat afterwards. The "- as the input" case only copies the
  // reference once diff has found standard input equal to it.
  const Case cases[] = {
      {"- as the output", tool + " build m.txt - > got.sfx", "got.sfx"},
      {"/dev/stdout into a pipe", tool + " build m.txt /dev/stdout | cat > got.sfx", "got.sfx"},
      {"a link", tool + " build m.txt LINK.SFX", "kept/OUT.SFX"},
      {"a FIFO", "cat out.fifo > got.sfx & " + tool + " build m.txt out.fifo; wait", "got.sfx"},
      {"- as the input", "cat REF.SFX | " + tool + " diff REF.SFX - && cp REF.SFX got.sfx",
       "got.sfx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's result is removed, so a stale got.sfx cannot pass the check.
    std::filesystem::remove(path("got.sfx"));
    const std::string shell = "cd '" + work() + "' && { " + c.shell + "; }";
    const int status = std::system(shell.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(c.result), reference);
  }
  // The link and the FIFO must still be what they were, which shows the tool wrote through them
  // instead of replacing them. No file named "-" may be created either.
  EXPECT_TRUE(std::filesystem::is_symlink(path("LINK.SFX")));
  EXPECT_TRUE(std::filesystem::is_fifo(path("out.fifo")));
  EXPECT_FALSE(std::filesystem::exists(path("-")));
  // A listing of standard input is the file's own.
  const std::string listed = Tool({"list", "REF.SFX"}).out;
  // list reads standard input for "-", and its output must equal the listing of the file opened by
  // name.
  const std::string shell = "cd '" + work() + "' && " + tool + " list - < REF.SFX > piped.txt";
  ASSERT_EQ(std::system(shell.c_str()), 0);
  EXPECT_EQ(Read("piped.txt"), listed);
}

// Manifests as people write them: names in another letter case, nothing
// named at all, a file that is no manifest.
TEST_F(BankToolTest, ManifestsAsPeopleWriteThem) {
  Write("Kick.Raw", AsText(Sample(300, 4)));
  // Both names differ from Kick.Raw only in letter case, yet both find it.
  Write("m.txt", "0 KICK.RAW\n1 kick.raw\n");
  ToolRun run = Tool({"build", "m.txt", "CASE.SFX"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LoadedSlots(Read("CASE.SFX"))[1], Sample(300, 4));

  Write("empty.txt", "# nothing yet\n\n");
  run = Tool({"build", "empty.txt", "EMPTY.SFX"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "klavonex-bank: empty.txt: warning: names no slot: every slot of the bank is empty\n");
  // A bank with every slot empty is just its 2048-byte directory.
  EXPECT_EQ(Read("EMPTY.SFX").size(), 2048u);

  std::string junk;
  for (int i = 0; i < 1000; ++i) junk += "junk\n";
  // The explicit length of 10 keeps the embedded NUL, which the string literal would otherwise end
  // at.
  junk += std::string("0 A\0B.RAW\n", 10);
  Write("junk.txt", junk);
  run = Tool({"build", "junk.txt", "JUNK.SFX"});
  EXPECT_EQ(run.status, 1);
  // The messages stop after a fixed number of faults and end with one line counting the rest,
  // giving 51 lines here.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 51);
  EXPECT_NE(run.err.find("klavonex-bank: junk.txt: 950 more faults not shown\n"),
            std::string::npos);
  Write("nul.txt", std::string("0 A\0B.RAW 3\n", 13));
  run = Tool({"build", "nul.txt", "NUL.SFX"});
  EXPECT_EQ(run.status, 1);
  // The NUL in the file name is shown as backslash-zero in the message.
  EXPECT_NE(run.err.find("A\\0B.RAW is a raw sample"), std::string::npos) << run.err;
  EXPECT_FALSE(Exists("JUNK.SFX") || Exists("NUL.SFX"));
}

// --- list ---

TEST_F(BankToolTest, ListAsJsonGivesEverySlotsFacts) {
  // Slots 0 and 2 share the same 3000 bytes, slot 3 is empty, and slot 4 holds four zero bytes.
  std::string bank = EditorBank(
      {{0, Sample(3000, 1)}, {1, Sample(1025, 2)}, {2, Sample(3000, 1)}, {4, Bytes(4, 0)}});
  SetEntry(bank, 5, 10, 5);
  SetEntry(bank, 6, 0, 70000);
  Write("B.SFX", bank);
  const ToolRun run = Tool({"list", "B.SFX", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json.at("slots").size(), BANK_SLOTS);
  EXPECT_EQ(json.at("file_size"), bank.size());
  // Slot 2 shares slot 0's bytes, so only 3000 + 1025 count for slots 0 to 2. Each of the other 66
  // slots counts as 4 bytes, including placeholders and bad ranges, giving 4289.
  EXPECT_EQ(json.at("total"), 3000 + 1025 + 4 * 66);

  struct Expected {
    int slot;
    std::uint32_t start, end, length, kb;
    std::optional<int> shared;
    std::string status;
  };
  // kb rounds up to whole kilobytes, so 1025 bytes give 2 and 4 bytes give 1. Shared slots name
  // each other. The data area is 3000 + 1025 + 4 = 4029 bytes, so the file is 2048 + 4029 = 6077
  // bytes.
  const Expected expected[] = {
      {0, 0, 3000, 3000, 3, 2, "ok"},
      {1, 3000, 4025, 1025, 2, std::nullopt, "ok"},
      {2, 0, 3000, 3000, 3, 0, "ok"},
      {3, 4025, 4025, 4, 1, std::nullopt, "placeholder"},
      {4, 4025, 4029, 4, 1, std::nullopt, "ok"},
      {5, 10, 5, 4, 1, std::nullopt, "bad-range"},
      {6, 0, 70000, 4, 1, std::nullopt, "bad-range"},
      {68, 4029, 4029, 4, 1, std::nullopt, "placeholder"},
  };
  for (const Expected& e : expected) {
    const nlohmann::json& s = json.at("slots").at(e.slot);
    EXPECT_EQ(s.at("slot"), e.slot);
    EXPECT_EQ(s.at("start"), e.start) << e.slot;
    EXPECT_EQ(s.at("end"), e.end) << e.slot;
    EXPECT_EQ(s.at("length"), e.length) << e.slot;
    EXPECT_EQ(s.at("kb"), e.kb) << e.slot;
    if (e.shared) {
      EXPECT_EQ(s.at("shared_with"), *e.shared) << e.slot;
    } else {
      EXPECT_TRUE(s.at("shared_with").is_null()) << e.slot;
    }
    EXPECT_EQ(s.at("status"), e.status) << e.slot;
  }
  EXPECT_EQ(json["slots"][5].at("reason"), "start 10 after end 5");
  EXPECT_EQ(json["slots"][6].at("reason"), "end 70000 past the data area of 4029 bytes");
  // The layout scripts may read line by line: one slot a line, keys in this order.
  for (const std::string line :
       {"{\n  \"slots\": [\n    {\"slot\": 0, \"start\": 0, \"end\": 3000, \"length\": 3000, "
        "\"kb\": 3, \"shared_with\": 2, \"status\": \"ok\"},\n",
        "\n    {\"slot\": 5, \"start\": 10, \"end\": 5, \"length\": 4, \"kb\": 1, "
        "\"shared_with\": null, \"status\": \"bad-range\", \"reason\": \"start 10 after end "
        "5\"},\n",
        "\n    {\"slot\": 68, \"start\": 4029, \"end\": 4029, \"length\": 4, \"kb\": 1, "
        "\"shared_with\": null, \"status\": \"placeholder\"}\n  ],\n  \"total\": 4289,\n  "
        "\"file_size\": 6077\n}\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
  }
  // rfind with a position of 0 can only match at the start, so this checks that the output begins
  // with "{\n".
  EXPECT_EQ(run.out.rfind("{\n", 0), 0u);

  const ToolRun text = Tool({"list", "B.SFX"});
  ASSERT_EQ(text.status, 0);
  EXPECT_EQ(text.out.rfind("slot      start        end  length   kb  shared  status\n"
                           "   0          0       3000    3000    3  2       ok\n",
                           0),
            0u)
      << text.out;
  EXPECT_NE(text.out.find("\n   1       3000       4025    1025    2  -       ok\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\n   2          0       3000    3000    3  0       ok\n"),
            std::string::npos);
  EXPECT_NE(text.out.find("bad-range: start 10 after end 5\n"), std::string::npos);
  // The total's 4289 bytes show as 5 Kb, rounded up like each slot's kb.
  EXPECT_NE(text.out.find("\ntotal 4289 bytes (5 Kb)\nfile size 6077 bytes\n"), std::string::npos)
      << text.out;
}

// --- diff ---

TEST_F(BankToolTest, DiffNamesTheSlotsThatDiffer) {
  Write("A.SFX", EditorBank({{0, Sample(100, 1)}, {1, Sample(200, 2)}, {3, Sample(50, 3)}}));
  // Slot 1 keeps its length but changes its bytes. Slot 2 moves in from slot 3, so each bank has 4
  // bytes where the other has the 50-byte sample.
  Write("B.SFX", EditorBank({{0, Sample(100, 1)}, {1, Sample(200, 9)}, {2, Sample(50, 3)}}));
  Write("C.SFX", Read("A.SFX"));
  ToolRun run = Tool({"diff", "A.SFX", "B.SFX"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "slot 1: 200 bytes in A.SFX, 200 bytes in B.SFX\n"
            "slot 2: 4 bytes in A.SFX, 50 bytes in B.SFX\n"
            "slot 3: 50 bytes in A.SFX, 4 bytes in B.SFX\n");
  run = Tool({"diff", "A.SFX", "C.SFX"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  // Trouble is told apart from differences, as cmp(1) and diff(1) do.
  run = Tool({"diff", "A.SFX", "NONE.SFX"});
  // Status 2 means trouble reading a bank, 1 means the banks differ, and 0 means they are the
  // same.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "klavonex-bank: NONE.SFX: cannot be opened (No such file or directory)\n");
}

// --- the command line ---

TEST_F(BankToolTest, UsageErrorsHelpAndVersion) {
  Write("A.SFX", EditorBank({}));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // a piece of the output
    std::string err;  // a piece of the messages
  };
  // Usage errors exit with 2, help and version with 0, and a bank that cannot be opened with 1.
  const Case cases[] = {
      {{}, 2, "", "klavonex-bank: no command given\n"},
      {{"frobnicate"}, 2, "", "klavonex-bank: unknown command 'frobnicate'\n"},
      {{"list"}, 2, "", "list: expected 1 argument, got 0\nTry 'klavonex-bank list --help'.\n"},
      {{"list", "A.SFX", "--xml"}, 2, "", "list: unknown option '--xml'"},
      {{"verify", "A.SFX", "--force"}, 2, "", "verify: unknown option '--force'"},
      {{"diff", "A.SFX"}, 2, "", "diff: expected 2 arguments, got 1"},
      {{"--version"}, 0, std::string("klavonex-bank ") + PROJECT_VERSION + "\n", ""},
      {{"--help"}, 0, "SLOT FILE [FROM]", ""},
      {{"list", "--help"}, 0, "Usage: klavonex-bank list BANK [--json]", ""},
      {{"extract", "--help"}, 0, "Usage: klavonex-bank extract BANK DIR [--force]", ""},
      {{"build", "--help"}, 0, "SLOT FILE [FROM]", ""},
      {{"build", "--help"}, 0, "(776192 bytes of distinct samples)", ""},
      {{"verify", "--help"}, 0, "entries 69 to 255 an empty range", ""},
      {{"diff", "--help"}, 0, "the slots 0 to 68 whose", ""},
      {{"verify", "--help"}, 0, "Usage: klavonex-bank verify BANK", ""},
      {{"diff", "--help"}, 0, "Usage: klavonex-bank diff A B", ""},
      {{"help", "list"}, 0, "Usage: klavonex-bank list BANK [--json]", ""},
      {{"help", "diff"}, 0, "Usage: klavonex-bank diff A B", ""},
      {{"help"}, 0, "SLOT FILE [FROM]", ""},
      {{"help", "frobnicate"}, 2, "", "klavonex-bank: unknown command 'frobnicate'\n"},
      {{"list", "NONE.SFX"},
       1,
       "",
       "klavonex-bank: NONE.SFX: cannot be opened (No such file or directory)\n"},
      {{"list", "."}, 1, "", "klavonex-bank: .: cannot be opened (not a regular file)\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.args);
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(run.status, c.status) << shown;
    // Finding an empty string always succeeds, so an empty out or err in a case puts no limit on
    // that stream. An empty err is then required exactly, below.
    EXPECT_NE(run.out.find(c.out), std::string::npos) << shown << ": " << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << shown << ": " << run.err;
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "") << shown;
    }
  }
  EXPECT_EQ(Tool({"--version"}).out, "klavonex-bank 1.1.0\n");
}

}  // namespace
