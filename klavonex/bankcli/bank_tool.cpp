/*
 * The klavonex-bank command line. RunBankTool reads the command from argv[1], splits the rest into
 * words and options, checks them against that command's entry in its table, and calls List,
 * Extract, Build, Verify or Diff. Each command reads its inputs whole into an Input and hands the
 * bytes to the bank code and bank_report. Results are written through Save, which replaces a file
 * atomically unless the name is "-". Every message goes through Fail or UsageError to the error
 * stream. The exit status is 0 when done, 1 for a failure or findings, and 2 for a usage error or
 * a bank diff cannot read.
 */
#include "klavonex/bankcli/bank_tool.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "klavonex/bank/bank.h"
#include "klavonex/bankcli/bank_report.h"
#include "klavonex/bankcli/manifest.h"
#include "platform/command_line.h"
#include "platform/files.h"

namespace klavonex::banktool {
namespace {

// The whole contents of an input file. Left uninitialised until read: the
// read goes straight over it.
struct Input {
  // Allocated with new[] and no initialiser, so the bytes are indeterminate until a read or a copy
  // fills all of them.
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
  // A view of exactly `size` bytes; an Input that was never filled gives an empty span.
  std::span<const std::uint8_t> bytes() const { return {data.get(), size}; }
};

// Manifests are read whole; one longer than this (1048576 bytes) is refused before any byte is
// read.
constexpr std::uint64_t MANIFEST_LIMIT = 1 << 20;
// Faults of a manifest told one by one; the rest are counted.
constexpr std::size_t FAULTS_SHOWN = 50;

// The limits the help texts name.
const std::string LAST_SLOT = std::to_string(BANK_SLOTS - 1);
// Built from the bank constants at start-up, so the help texts below name the same limits the code
// checks.
const std::string DATA_LIMIT = std::to_string(BANK_DATA_LIMIT);

// Printed for --help, -h and help, and passed to the platform's standard-option handling.
const std::string PROGRAM_HELP =
    "Usage: klavonex-bank COMMAND ARGUMENTS...\n"
    "The sound banks of the klavonex editor from the command line.\n"
    "\n"
    "Commands:\n"
    "  list BANK [--json]        the slots of a bank file, its total and its size\n"
    "  extract BANK DIR [--force]\n"
    "                            each slot's sample as DIR/SLOTnn.RAW, and DIR/BANK.TXT\n"
    "  build MANIFEST OUT.SFX [--allow-oversize]\n"
    "                            a bank file from the samples a manifest names\n"
    "  verify BANK               checks that a bank is one the editor writes\n"
    "  diff A B                  the slots whose samples differ\n"
    "\n"
    "  klavonex-bank COMMAND --help   tells more about one command (also:\n"
    "                                 klavonex-bank help COMMAND)\n"
    "  klavonex-bank --version        prints the version\n"
    "\n"
    "The manifest of build is plain text, one line per slot:\n"
    "  SLOT FILE [FROM]\n"
    "SLOT is 0 to " +
    LAST_SLOT +
    ". FILE is relative to the manifest's folder: a name that\n"
    "contains .RAW (in any letter case) is a raw sample used whole, any other\n"
    "file is a bank file whose slot FROM (default SLOT) is taken, as the\n"
    "editor's LOAD takes it. # starts a comment; blank lines are ignored.\n"
    "\n"
    "Exit status: 0 done, 1 a failure (or problems found by verify, differences\n"
    "found by diff), 2 a usage error (or a bank diff cannot read).\n";

const std::string LIST_HELP =
    "Usage: klavonex-bank list BANK [--json]\n"
    "One row per slot 0 to " +
    LAST_SLOT +
    ": the slot; the start and end of its directory\n"
    "entry (offsets into the data area, end exclusive); the length in bytes of\n"
    "the sample the editor loads into it and its size in Kb as the editor\n"
    "shows it; the lowest other slot holding identical bytes (- when none);\n"
    "and a status:\n"
    "  ok           the entry's range holds the sample\n"
    "  placeholder  an empty range: the editor loads four zero bytes\n"
    "  bad-range    start after end, or past the data area (the reason\n"
    "               follows); the editor loads four zero bytes\n"
    "Then the bank's total as the editor counts it (identical samples once)\n"
    "and the file's size.\n"
    "\n"
    "--json prints one JSON document instead: an array \"slots\" of objects\n"
    "with the keys slot, start, end, length, kb, shared_with (a slot number\n"
    "or null), status (and reason for a bad range), then total and file_size.\n";

const std::string EXTRACT_HELP =
    "Usage: klavonex-bank extract BANK DIR [--force]\n"
    "Writes each slot's sample as DIR/SLOTnn.RAW (nn = 00 to " +
    LAST_SLOT +
    ": the bytes the\n"
    "editor loads into that slot) and a manifest DIR/BANK.TXT naming them, so\n"
    "that `klavonex-bank build DIR/BANK.TXT OUT.SFX` builds the bank again.\n"
    "A slot whose entry is an empty range (an empty slot when the bank was\n"
    "saved) is left out of the manifest, in a comment, so that a bank the\n"
    "editor wrote comes back byte for byte.\n"
    "DIR is created when missing. Files already there are not replaced, and\n"
    "nothing is written, unless --force is given.\n";

const std::string BUILD_HELP =
    "Usage: klavonex-bank build MANIFEST OUT.SFX [--allow-oversize]\n"
    "Builds a bank file from the samples MANIFEST names, byte for byte as the\n"
    "editor's SAVEALL writes the same slots: identical samples are stored\n"
    "once, slots not named stay empty.\n"
    "\n"
    "The manifest is plain text, one line per slot:\n"
    "  SLOT FILE [FROM]\n"
    "  SLOT  0 to " +
    LAST_SLOT +
    "; a slot named twice is a fault.\n"
    "  FILE  relative to the manifest's folder, without blanks, in any letter\n"
    "        case (as the editor finds names). A name that\n"
    "        contains .RAW in any letter case is a raw sample, used whole (at\n"
    "        most " +
    DATA_LIMIT +
    " bytes). Any other file is a bank file: its slot FROM\n"
    "        is taken as the editor's LOAD takes it (four zero bytes for an\n"
    "        unusable entry).\n"
    "  FROM  0 to " +
    LAST_SLOT +
    ", for bank files only; SLOT when not given.\n"
    "# starts a comment, to the end of the line; blank lines are ignored.\n"
    "Example:\n"
    "  # shots\n"
    "  0   sounds/laser.raw\n"
    "  1   sounds/laser.raw      # the same sample again: stored once\n"
    "  5   old/GAME.SFX 12       # slot 12 of an existing bank\n"
    "\n"
    "A bank over the size limit (" +
    DATA_LIMIT +
    " bytes of distinct samples) is an\n"
    "error and nothing is written, unless --allow-oversize is given. The output\n"
    "is written through a temporary file: a failed or interrupted build leaves\n"
    "any earlier OUT.SFX as it was.\n";

const std::string VERIFY_HELP =
    "Usage: klavonex-bank verify BANK\n"
    "Exits with 0 when BANK is a bank the editor loads with every used entry\n"
    "usable, in the layout the editor's SAVEALL writes: ranges inside the data\n"
    "area with start <= end, each distinct sample stored once in slot order\n"
    "and shared by the slots that hold it, entries " +
    std::to_string(BANK_SLOTS) + " to " + std::to_string(BANK_ENTRIES - 1) +
    " an empty range\n"
    "at the end of the data, no bytes after the last range, and a total\n"
    "within the size limit of " +
    DATA_LIMIT +
    " bytes. Otherwise it prints one line per\n"
    "problem, naming the entry and the bytes, and exits with 1.\n";

const std::string DIFF_HELP =
    "Usage: klavonex-bank diff A B\n"
    "Prints the slots 0 to " +
    LAST_SLOT +
    " whose samples differ between the bank files A\n"
    "and B, as the editor loads them, with both lengths. Exits with 0 when\n"
    "none differ, 1 when some do and 2 when a bank cannot be read, as cmp(1)\n"
    "and diff(1) do.\n";

// The two streams RunBankTool was given; every command writes through these rather than straight
// to stdout and stderr.
struct Io {
  std::FILE* out;
  std::FILE* err;
};

// Returns 1 so a command can end with `return Fail(...)`; callers that keep going ignore the
// value.
int Fail(const Io& io, const std::string& file, const std::string& what) {
  // A NUL byte from a damaged manifest would end the line early: show it.
  std::string line = "klavonex-bank: " + file + ": " + what;
  // Each NUL becomes a backslash and a zero, and `at` skips past both so the scan never meets the
  // replacement again.
  for (std::size_t at = 0; (at = line.find('\0', at)) != std::string::npos; at += 2) {
    line.replace(at, 1, "\\0");
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), io.err);
  return 1;
}

// Exit status 2. The hint names the command when there is one, as in "Try 'klavonex-bank list
// --help'.", and otherwise reads "Try 'klavonex-bank --help'.".
int UsageError(const Io& io, const std::string& what, const std::string& command) {
  std::fprintf(io.err, "klavonex-bank: %s\nTry 'klavonex-bank %s--help'.\n", what.c_str(),
               command.empty() ? "" : (command + " ").c_str());
  return 2;
}

// 0 stands for a failure that left errno unset, and is worded as "not a regular file".
std::string ErrorText(int errorNumber) {
  return errorNumber != 0 ? std::strerror(errorNumber) : "not a regular file";
}

enum class ReadOutcome { READ, CANNOT_OPEN, TOO_BIG, READ_FAILED };

// Reads a whole file of at most `limit` bytes; `length` is its length
// whenever it could be opened.
ReadOutcome ReadInput(const std::string& path, std::uint64_t limit, Input& input,
                      std::uint64_t& length, int& errorNumber) {
  platform::InputFile file;
  // errno is cleared first, so a failure that sets none shows as 0 rather than as an older error.
  errno = 0;
  if (!file.Open(path) || !file.Length(length)) {
    errorNumber = errno;
    return ReadOutcome::CANNOT_OPEN;
  }
  // Too big is decided from the length alone, before any memory is allocated; `length` stays set
  // for the message.
  if (length > limit) return ReadOutcome::TOO_BIG;
  input.size = static_cast<std::size_t>(length);
  input.data.reset(new std::uint8_t[input.size]);
  errno = 0;
  // A short read is a failure too, reported as EIO when the call set no errno.
  if (file.ReadAt(0, input.data.get(), input.size) != input.size) {
    errorNumber = errno != 0 ? errno : EIO;
    return ReadOutcome::READ_FAILED;
  }
  return ReadOutcome::READ;
}

// The message for an input that could not be read, or "" when it was read.
std::string ReadFailure(ReadOutcome outcome, std::uint64_t length, std::uint64_t limit,
                        const char* limitWhat, int errorNumber) {
  // limitWhat finishes the too-big sentence, as in "2000000 bytes, more than the 1048576 bytes a
  // manifest may have".
  switch (outcome) {
    case ReadOutcome::READ:
      return "";
    case ReadOutcome::CANNOT_OPEN:
      return "cannot be opened (" + ErrorText(errorNumber) + ")";
    case ReadOutcome::TOO_BIG:
      return std::to_string(length) + " bytes, more than the " + std::to_string(limit) + " bytes " +
             limitWhat;
    case ReadOutcome::READ_FAILED:
      return "cannot be read (" + ErrorText(errorNumber) + ")";
  }
  return "";
}

// Reads a bank file of any size, also from a pipe or a device; "-" is
// standard input.
bool ReadBankInput(const Io& io, const std::string& path, Input& bytes) {
  // A regular file is read straight into the buffer, as every other input;
  // only a pipe, a device or standard input goes through a growing one.
  std::uint64_t length = 0;
  int errorNumber = 0;
  // With no limit a file is never too big, so only a failed open or length falls through to the
  // reader below, while a failed read is final.
  if (path != "-") {
    const ReadOutcome outcome = ReadInput(path, UINT64_MAX, bytes, length, errorNumber);
    if (outcome == ReadOutcome::READ) return true;
    if (outcome == ReadOutcome::READ_FAILED) {
      Fail(io, path, ReadFailure(outcome, length, UINT64_MAX, "", errorNumber));
      return false;
    }
  }
  std::vector<std::uint8_t> read;
  errno = 0;
  // Standard input, and any path the direct read could not open or measure, is read whole by the
  // platform reader; its failure is worded as an open failure.
  if (!platform::ReadWholeInput(path, read)) {
    Fail(io, path, "cannot be opened (" + ErrorText(errno) + ")");
    return false;
  }
  // Copied into an Input so every caller gets the same type whichever way the bytes came.
  bytes.size = read.size();
  bytes.data.reset(new std::uint8_t[bytes.size]);
  std::copy(read.begin(), read.end(), bytes.data.get());
  return true;
}

// Reads and loads a bank file as LOADALL does.
bool LoadBank(const Io& io, const std::string& path, Input& bytes, SampleBank& bank,
              BankFacts& facts) {
  if (!ReadBankInput(io, path, bytes)) return false;
  const BankResult result = GatherBankFacts(bytes.bytes(), bank, facts);
  if (result == BANK_OK) return true;
  // The message names the failing result together with the file's size.
  Fail(io, path, BankResultText(result, bytes.size));
  return false;
}

// Saves bytes atomically; "-" is standard output. False (with the message
// printed) on failure.
bool Save(const Io& io, const std::string& path, const void* bytes, std::size_t count) {
  // Standard output gets the bytes directly, with no temporary file; success only means fwrite
  // took them all.
  if (path == "-") return std::fwrite(bytes, 1, count, io.out) == count;
  platform::AtomicFileWriter writer;
  // Create, Write and Commit run in order and stop at the first failure; the error number then
  // comes from the writer.
  if (writer.Create(path) && writer.Write(bytes, count) && writer.Commit()) return true;
  Fail(io, path, "cannot be written (" + ErrorText(writer.ErrorNumber()) + ")");
  return false;
}

// The words of a command line after the command: options apart.
struct Arguments {
  std::vector<std::string> words;
  std::vector<std::string> options;
  bool help = false;
};

Arguments SplitArguments(int argc, const char* const* argv) {
  Arguments args;
  bool optionsEnded = false;
  // Starts at 2 because argv[0] is the program and argv[1] the command.
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // After "--" every argument is a word, even one starting with "-".
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      args.help = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      args.options.emplace_back(arg);
    } else {
      args.words.emplace_back(arg);
    }
  }
  return args;
}

// Checks the word count and that every option is one the command knows.
// Gives -1 when all is well, else the exit status of the usage error.
int CheckUsage(const Io& io, const std::string& command, const Arguments& args,
               std::size_t wordCount, const std::vector<std::string_view>& known,
               std::vector<bool>& given) {
  // given[k] tells whether known[k] appeared; an option given twice just sets it again.
  given.assign(known.size(), false);
  for (const std::string& option : args.options) {
    bool found = false;
    for (std::size_t k = 0; k < known.size(); ++k) {
      if (option == known[k]) given[k] = found = true;
    }
    // Unknown options are checked before the word count, and the first one ends the check.
    if (!found) return UsageError(io, command + ": unknown option '" + option + "'", command);
  }
  // For example, `diff a.sfx` gives "diff: expected 2 arguments, got 1".
  if (args.words.size() != wordCount) {
    return UsageError(io,
                      command + ": expected " + std::to_string(wordCount) + " argument" +
                          (wordCount == 1 ? "" : "s") + ", got " +
                          std::to_string(args.words.size()),
                      command);
  }
  // -1 because every real exit status is zero or more.
  return -1;
}

int List(const Io& io, const std::string& path, bool json) {
  Input bytes;
  const auto bank = std::make_unique<SampleBank>();
  BankFacts facts;
  if (!LoadBank(io, path, bytes, *bank, facts)) return 1;
  const std::string text = json ? ListJson(facts) : ListText(facts);
  std::fwrite(text.data(), 1, text.size(), io.out);
  // Listed all the same: a rescue file over the limit is read here alone.
  if (std::string size = SizeProblem(facts.fileSize); !size.empty()) Fail(io, path, size);
  return 0;
}

int Verify(const Io& io, const std::string& path) {
  Input bytes;
  if (!ReadBankInput(io, path, bytes)) return 1;
  // VerifyBank loads the bytes itself; each problem becomes one error line.
  const std::vector<std::string> problems = VerifyBank(bytes.bytes());
  for (const std::string& problem : problems) Fail(io, path, problem);
  return problems.empty() ? 0 : 1;
}

int Diff(const Io& io, const std::string& pathA, const std::string& pathB) {
  Input bytesA;
  Input bytesB;
  const auto bankA = std::make_unique<SampleBank>();
  const auto bankB = std::make_unique<SampleBank>();
  BankFacts factsA;
  BankFacts factsB;
  // Trouble is 2, apart from 1 for differences, as cmp(1) and diff(1) say it.
  if (!LoadBank(io, pathA, bytesA, *bankA, factsA) ||
      !LoadBank(io, pathB, bytesB, *bankB, factsB)) {
    // LoadBank has already printed why. B is not read when A fails.
    return 2;
  }
  // Samples are compared as loaded, so two files with different bytes but the same samples show no
  // slot.
  const std::vector<std::uint16_t> slots = DifferingSlots(*bankA, *bankB);
  for (std::uint16_t slot : slots) {
    std::fprintf(io.out, "slot %u: %u bytes in %s, %u bytes in %s\n", slot,
                 bankA->slots[slot].length, pathA.c_str(), bankB->slots[slot].length,
                 pathB.c_str());
  }
  return slots.empty() ? 0 : 1;
}

std::string SlotFileName(std::uint16_t slot) {
  char name[16];
  // %02u gives two digits for every slot from 0 to 68, e.g. SLOT05.RAW.
  std::snprintf(name, sizeof name, "SLOT%02u.RAW", slot);
  return name;
}

int Extract(const Io& io, const std::string& path, const std::string& directory, bool force) {
  Input bytes;
  const auto bank = std::make_unique<SampleBank>();
  BankFacts facts;
  if (!LoadBank(io, path, bytes, *bank, facts)) return 1;

  std::error_code error;
  // Creates missing parents too; an existing path that is no folder fails the is_directory check.
  std::filesystem::create_directories(directory, error);
  if (error || !std::filesystem::is_directory(directory)) {
    return Fail(io, directory,
                "cannot be made a folder (" +
                    (error ? error.message() : std::string("not a folder")) + ")");
  }
  const std::filesystem::path folder(directory);
  if (!force) {
    // One iteration past the last slot checks BANK.TXT, so every file is checked before any is
    // written.
    for (std::uint16_t slot = 0; slot <= BANK_SLOTS; ++slot) {
      const std::filesystem::path file =
          folder / (slot < BANK_SLOTS ? SlotFileName(slot) : std::string("BANK.TXT"));
      struct stat st;
      // lstat is used, so a symbolic link counts as already there even when it points nowhere.
      if (lstat(file.c_str(), &st) == 0) {
        return Fail(io, file.string(), "already there; nothing written (--force replaces it)");
      }
    }
  }

  std::string manifest = "# The slots of " + path + ", extracted by klavonex-bank.\n" +
                         "# Build the bank again with: klavonex-bank build BANK.TXT OUT.SFX\n";
  for (std::uint16_t slot = 0; slot < BANK_SLOTS; ++slot) {
    const SampleSlot& s = bank->slots[slot];
    const std::string name = SlotFileName(slot);
    // Every slot's bytes are written, including those LOAD gives an empty or bad entry. A failed
    // write stops the extract with the manifest still unwritten.
    if (!Save(io, (folder / name).string(), s.data.get(), s.length)) return 1;
    const std::string line = std::to_string(slot) + " " + name;
    // Only empty-range slots are commented out; a bad-range slot is listed with the bytes LOAD
    // gave it.
    if (facts.slots[slot].state == BankEntryState::EMPTY_RANGE) {
      // The bank saved this slot empty; built again empty, it keeps its bytes.
      manifest += "# " + line + "  (an empty slot in the bank; the editor loads 4 zero bytes)\n";
    } else {
      manifest += line + "\n";
    }
  }
  // The manifest last: when it is there, every sample it names is too.
  return Save(io, (folder / "BANK.TXT").string(), manifest.data(), manifest.size()) ? 0 : 1;
}

int Build(const Io& io, const std::string& manifestPath, const std::string& outPath,
          bool allowOversize) {
  Input text;
  std::uint64_t length = 0;
  int errorNumber = 0;
  // length and errorNumber are reused for every input read below.
  const ReadOutcome read = ReadInput(manifestPath, MANIFEST_LIMIT, text, length, errorNumber);
  if (read != ReadOutcome::READ) {
    return Fail(io, manifestPath,
                ReadFailure(read, length, MANIFEST_LIMIT, "a manifest may have", errorNumber));
  }
  std::vector<ManifestFault> faults;
  const std::vector<ManifestLine> lines = ReadManifest(
      std::string_view(reinterpret_cast<const char*>(text.data.get()), text.size), faults);
  // A long file that is no manifest would bury the terminal: the first
  // faults are enough to see what is wrong.
  for (std::size_t i = 0; i < faults.size() && i < FAULTS_SHOWN; ++i) {
    // Each fault is named with its manifest line, as file:line.
    Fail(io, manifestPath + ":" + std::to_string(faults[i].lineNumber), faults[i].text);
  }
  if (faults.size() > FAULTS_SHOWN) {
    Fail(io, manifestPath, std::to_string(faults.size() - FAULTS_SHOWN) + " more faults not shown");
  }
  if (!faults.empty()) return 1;
  if (lines.empty()) {
    // Only a warning: Fail's status is not used, and an all-empty bank is still built.
    Fail(io, manifestPath, "warning: names no slot: every slot of the bank is empty");
  }

  // Relative names in the manifest are taken from this folder. For a bare manifest name it is
  // empty, so names are taken from the working folder.
  const std::filesystem::path folder = std::filesystem::path(manifestPath).parent_path();
  const auto bank = std::make_unique<SampleBank>();
  BankReset(*bank);
  // Bank files are kept, as a manifest often takes many slots from one.
  std::map<std::string, Input> bankFiles;
  bool failed = false;
  for (const ManifestLine& line : lines) {
    const std::string where = manifestPath + ":" + std::to_string(line.lineNumber);
    // Names are matched as the editor matches them: in any letter case.
    const std::string path = platform::ResolvePathIgnoringCase((folder / line.file).string());
    Input rawSample;
    auto found = bankFiles.find(path);
    // Raw samples are read for each line. A bank file is read once and kept in bankFiles under its
    // resolved path for later lines.
    if (line.raw || found == bankFiles.end()) {
      Input bytes;
      // Source bank files are held to the same cap as raw samples.
      const ReadOutcome outcome = ReadInput(path, BANK_DATA_LIMIT, bytes, length, errorNumber);
      if (outcome != ReadOutcome::READ) {
        failed = true;
        Fail(io, where,
             line.file + ": " +
                 ReadFailure(outcome, length, BANK_DATA_LIMIT, "the editor's LOAD takes",
                             errorNumber));
        // The remaining lines are still checked, so one run reports every faulty line.
        continue;
      }
      if (line.raw) {
        rawSample = std::move(bytes);
      } else {
        found = bankFiles.emplace(path, std::move(bytes)).first;
      }
    }
    // A std::map keeps its entries in place as others are added, so `found` stays valid.
    const Input& input = line.raw ? rawSample : found->second;
    const BankResult result =
        line.raw ? BankLoadRawFromBytes(*bank, line.slot, input.bytes())
                 : BankLoadEntryFromBytes(*bank, line.slot, input.bytes(), line.from);
    if (result == BANK_OK) continue;
    failed = true;
    // For a raw sample BANK_TOO_SMALL means an empty file, so the message says that instead of the
    // bank wording.
    if (result == BANK_TOO_SMALL && line.raw) {
      Fail(io, where, line.file + ": empty; a raw sample holds at least one byte");
    } else {
      Fail(io, where, line.file + ": " + BankResultText(result, input.size));
    }
  }
  // Nothing is written when any line failed.
  if (failed) return 1;

  const std::uint32_t total = BankTotalSize(*bank);
  // Checked before BuildBankFile, so an oversize bank writes nothing unless --allow-oversize was
  // given.
  if (total > BANK_DATA_LIMIT && !allowOversize) {
    return Fail(io, outPath,
                "the bank is " + std::to_string(total) + " bytes, over the limit of " +
                    std::to_string(BANK_DATA_LIMIT) + " bytes (" +
                    std::to_string(KbOf(BANK_DATA_LIMIT)) +
                    " Kb); nothing written (--allow-oversize writes it anyway)");
  }
  const std::vector<std::uint8_t> built = BuildBankFile(*bank);
  return Save(io, outPath, built.data(), built.size()) ? 0 : 1;
}

}  // namespace

int RunBankTool(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                bool askedForHelp) {
  const Io io{out, err};
  // Without a command there is nothing to dispatch; the hint points at the program's help.
  if (argc < 2) return UsageError(io, "no command given", "");
  // When the platform helper answers an option for the whole program, the run ends with its
  // status.
  if (auto status =
          platform::AnswerStandardOption(argc, argv, "klavonex-bank", PROGRAM_HELP.c_str(), out)) {
    return *status;
  }
  const std::string command = argv[1];
  // -h and help ask for the same text as --help.
  if (command == "-h" || command == "help") {
    // help COMMAND is COMMAND --help.
    if (command == "help" && argc > 2) return RunBankTool(argc - 1, argv + 1, out, err, true);
    std::fputs(PROGRAM_HELP.c_str(), out);
    return 0;
  }

  // Each command's help, word count and known options. given[] follows the order of `options`, so
  // given[0] is that command's only option.
  struct Command {
    const char* name;
    const std::string& help;
    std::size_t words;
    std::vector<std::string_view> options;
  };
  const Command commands[] = {
      {"list", LIST_HELP, 1, {"--json"}},
      {"extract", EXTRACT_HELP, 2, {"--force"}},
      {"build", BUILD_HELP, 2, {"--allow-oversize"}},
      {"verify", VERIFY_HELP, 1, {}},
      {"diff", DIFF_HELP, 2, {}},
  };
  for (const Command& c : commands) {
    if (command != c.name) continue;
    const Arguments args = SplitArguments(argc, argv);
    // Help wins over every other argument, checked or not.
    if (args.help || askedForHelp) {
      std::fputs(c.help.c_str(), out);
      return 0;
    }
    std::vector<bool> given;
    // A usage error gives status 2 and stops here.
    if (int status = CheckUsage(io, command, args, c.words, c.options, given); status >= 0) {
      return status;
    }
    const std::vector<std::string>& w = args.words;
    if (command == "list") return List(io, w[0], given[0]);
    if (command == "extract") return Extract(io, w[0], w[1], given[0]);
    if (command == "build") return Build(io, w[0], w[1], given[0]);
    if (command == "verify") return Verify(io, w[0]);
    // diff is the only command left in the table.
    return Diff(io, w[0], w[1]);
  }
  return UsageError(io, "unknown command '" + command + "'", "");
}

}  // namespace klavonex::banktool
