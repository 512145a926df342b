/*
 * Runs tintra in one of three modes, picked from the first argument: two names (source and
 * destination, with the old banner and step-by-step messages), --to (many sources into one folder,
 * one line each) and --report (nothing written). A conversion opens the source, reads only its
 * header and palette trailer to settle whether it is remapped or copied, then streams the whole
 * file through a PictureRemapper into an atomic writer in pieces of up to 128 KiB, and asks the
 * remapper for the report last. The report mode instead reads the whole picture and surveys its
 * pixels with the same index map. Messages are coded F01 for failures, W01 for pixel data that
 * ends early and W02 for pictures copied unchanged.
 */
#include "tintra/program.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tintra/remap.h"

namespace tintra {
namespace {

// The picture passes through a buffer of this size from source to
// destination. Pictures of any length are converted whole; a 960 x 400
// picture can compress to more than the 393216 bytes it takes unpacked.
constexpr std::size_t PIECE_BYTES = 128 * 1024;

// Printed only in two-name mode, and before the argument count is checked, so the old usage line
// also follows it.
const char* const BANNER = "\nTarvo Plus Colour Remapper V1.0 tintra - palette remapper\n\n";

// Reads `count` bytes at `offset` into `bytes`; false on a short read.
bool ReadExactly(const platform::InputFile& file, std::uint64_t offset, std::size_t count,
                 std::vector<std::uint8_t>& bytes) {
  // On false the vector still holds `count` bytes, not all of them read; every caller stops at a
  // false return.
  bytes.resize(count);
  return file.ReadAt(offset, bytes.data(), count) == count;
}

// READ_FAILED and WRITE_FAILED stay apart so that the two-name messages can blame the source or
// the destination.
enum class CopyOutcome { COPIED, READ_FAILED, WRITE_FAILED };

// Streams the source through the remapper into the destination. Nothing
// appears under the destination's name until every byte is written and
// flushed, so a failure never leaves a half-written picture, even in place.
CopyOutcome ConvertInto(const platform::InputFile& source, std::uint64_t length,
                        PictureRemapper& remapper, const std::string& destination) {
  platform::AtomicFileWriter writer;
  if (!writer.Create(destination)) return CopyOutcome::WRITE_FAILED;
  // Sized to the smaller of the file and one piece: a 500000-byte picture goes through a
  // 131072-byte buffer as three full pieces and a last one of 106784 bytes.
  std::vector<std::uint8_t> piece(
      static_cast<std::size_t>(std::min<std::uint64_t>(length, PIECE_BYTES)));
  for (std::uint64_t offset = 0; offset < length;) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - offset, PIECE_BYTES));
    // Pieces must reach the remapper in file order with no gaps, since it keeps its own running
    // offset to find the pixel data and the palette; a failed read returns before Commit.
    if (source.ReadAt(offset, piece.data(), count) != count) return CopyOutcome::READ_FAILED;
    // For a picture that is not converted, Convert leaves every byte as it was, so the same loop
    // copies it unchanged.
    remapper.Convert(std::span(piece.data(), count));
    if (!writer.Write(piece.data(), count)) return CopyOutcome::WRITE_FAILED;
    offset += count;
  }
  return writer.Commit() ? CopyOutcome::COPIED : CopyOutcome::WRITE_FAILED;
}

// What one conversion came to.
enum class Outcome { CONVERTED, MISSING, EMPTY, READ_FAILED, WRITE_FAILED };

// On any outcome other than CONVERTED, `report` is not filled in, and callers read it only after a
// CONVERTED outcome.
struct Conversion {
  Outcome outcome = Outcome::CONVERTED;
  RemapReport report;
};

// Opens the source and settles from its header and palette trailer what the
// conversion does.
Outcome OpenSource(const std::string& source, platform::InputFile& file, std::uint64_t& length,
                   PictureCheck& check, std::vector<std::uint8_t>& head,
                   std::vector<std::uint8_t>& trailer) {
  // A file that opens but whose length cannot be had counts as missing too.
  if (!file.Open(source) || !file.Length(length)) return Outcome::MISSING;
  // An empty file is no picture: refused like a missing one, not passed
  // silently as a success that writes nothing.
  if (length == 0) return Outcome::EMPTY;
  // A file shorter than the trailer is taken whole as its trailer: for a 100-byte file both head
  // and trailer are all 100 bytes, and the short head makes CheckPicture report TOO_SHORT.
  const std::size_t trailerBytes = std::min<std::uint64_t>(length, PALETTE_TRAILER_BYTES);
  if (!ReadExactly(file, 0, std::min<std::uint64_t>(length, PCX_HEADER_BYTES), head) ||
      !ReadExactly(file, length - trailerBytes, trailerBytes, trailer)) {
    return Outcome::READ_FAILED;
  }
  check = CheckPicture(head, trailer, length);
  // CONVERTED here means only that the source could be read; `check` alone says whether it will be
  // remapped or copied.
  return Outcome::CONVERTED;
}

// Converts `source` into `destination`; `writing` runs once the source is
// known to be readable, before the destination is created.
Conversion Convert(const std::string& source, const std::string& destination,
                   const std::function<void()>& writing) {
  Conversion done;
  platform::InputFile file;
  std::uint64_t length = 0;
  std::vector<std::uint8_t> head;
  std::vector<std::uint8_t> trailer;
  done.outcome = OpenSource(source, file, length, done.report.check, head, trailer);
  if (done.outcome != Outcome::CONVERTED) return done;
  // The remapper works out the same check again from the same bytes, and its Finish report
  // replaces the one OpenSource filled in.
  PictureRemapper remapper(head, trailer, length);
  // Called after the source is known to be readable and before the destination is created, so
  // "Writing File..." never appears for a missing or empty source.
  writing();
  switch (ConvertInto(file, length, remapper, destination)) {
    case CopyOutcome::READ_FAILED:
      done.outcome = Outcome::READ_FAILED;
      return done;
    case CopyOutcome::WRITE_FAILED:
      done.outcome = Outcome::WRITE_FAILED;
      return done;
    case CopyOutcome::COPIED:
      break;
  }
  // Finish runs only after every piece has gone through; a failed copy keeps just the opening
  // check.
  done.report = remapper.Finish();
  return done;
}

// Why a picture is copied unchanged, said of the picture ("is ...", "has
// ...") with what to do about it.
std::string CopyReason(const PictureCheck& check) {
  const std::string lines = std::to_string(PICTURE_LINES);
  const std::string lineBytes = std::to_string(PICTURE_LINE_BYTES);
  // With the remap.h constants this reads "960x400 256-colour PCX".
  const std::string wanted = lineBytes + "x" + lines + " 256-colour PCX";
  const unsigned bits = check.bitsPerPixel;
  const unsigned planes = check.planes;
  switch (check.fault) {
    case PictureFault::NONE:
      break;
    case PictureFault::TOO_SHORT:
      return "is too short for a PCX picture (" + std::to_string(check.length) +
             (check.length == 1 ? " byte" : " bytes") + "; its header alone has " +
             std::to_string(PCX_HEADER_BYTES) + ")";
    case PictureFault::NOT_PCX:
      return "is no PCX picture";
    case PictureFault::VERSION:
      return "is a PCX picture of version " + std::to_string(check.version) + " (a " + wanted +
             " is version 5)";
    case PictureFault::PIXEL_FORMAT:
      // Three or more 8-bit planes is true colour: three planes give "is a 24-bit picture".
      if (bits == 8 && planes >= 3) {
        return "is a " + std::to_string(bits * planes) +
               "-bit picture (save it with 256 colours, 8 bits per pixel)";
      }
      if (planes == 1) {
        // GIMP picks 4 bits by itself for a picture of 16 colours or fewer.
        return "has " + std::to_string(bits) + (bits == 1 ? " bit" : " bits") +
               (bits == 4 ? " per pixel (save it with 8 bits: GIMP saves 16 colours or fewer "
                            "with 4)"
                          : " per pixel (save it with 8 bits)");
      }
      // Any other mix, such as 4 planes of 1 bit, is told as "has 4 planes of 1 bit".
      return "has " + std::to_string(planes) + " planes of " + std::to_string(bits) +
             (bits == 1 ? " bit" : " bits") +
             " (save it with 256 colours, 8 bits per pixel in one plane)";
    case PictureFault::LINE_BYTES:
      return "has " + std::to_string(check.lineBytes) + " bytes a line (a " + wanted + " has " +
             lineBytes + ")";
    case PictureFault::LINES:
      // lastLine is Ymax, so lines are one more: a Ymax of 479 is told as 480 lines.
      return "has " + std::to_string(check.lastLine + 1u) + " lines (a " + wanted + " has " +
             lines + ")";
    case PictureFault::NO_PALETTE:
      return "has no 256-colour palette at its end (a " + wanted + " has one)";
  }
  // Reached only for NONE; callers ask for a reason only when the picture is not convertible.
  return "";
}

// A short stable name of a fault, for scripts.
const char* FaultName(PictureFault fault) {
  switch (fault) {
    case PictureFault::NONE:
      return "none";
    case PictureFault::TOO_SHORT:
      return "too-short";
    case PictureFault::NOT_PCX:
      return "not-pcx";
    case PictureFault::VERSION:
      return "version";
    case PictureFault::PIXEL_FORMAT:
      return "pixel-format";
    case PictureFault::LINE_BYTES:
      return "line-bytes";
    case PictureFault::LINES:
      return "lines";
    case PictureFault::NO_PALETTE:
      return "no-palette";
  }
  return "unknown";
}

// Every failure text ends in "!", which RunReport strips for its JSON reason; CONVERTED gives the
// empty string.
const char* FailureText(Outcome outcome) {
  switch (outcome) {
    case Outcome::MISSING:
      return "does not exist!";
    case Outcome::EMPTY:
      return "is empty!";
    case Outcome::READ_FAILED:
      return "cannot be read!";
    case Outcome::WRITE_FAILED:
      return "not saved!";
    case Outcome::CONVERTED:
      break;
  }
  return "";
}

// Uses linesDone, the count as a decoder reads the pixels, not the walk's own line count.
std::string EndsEarlyText(const RemapReport& report) {
  return "pixel data ends after " + std::to_string(report.linesDone) + " of " +
         std::to_string(PICTURE_LINES) + " lines";
}

// A command-line mistake in the options: told on standard error like the
// other programs of the set do.
int UsageError(const std::string& text) {
  std::fprintf(stderr, "tintra: %s\nTry 'tintra --help'.\n", text.c_str());
  // Status 2 keeps a mistake on the command line apart from the status 1 of a failed conversion.
  return 2;
}

// The program as it always was: two names, messages as the run proceeds.
int RunTwoNames(const std::string& source, const std::string& destination, std::FILE* out) {
  const Conversion done =
      Convert(source, destination, [out] { std::fputs("Writing File...\n", out); });
  switch (done.outcome) {
    case Outcome::MISSING:
    case Outcome::EMPTY:
    case Outcome::READ_FAILED:
      // Open and read failures, including a read that fails midway through the copy, name the
      // source.
      std::fprintf(out, "F01:%s %s", source.c_str(), FailureText(done.outcome));
      return 1;
    case Outcome::WRITE_FAILED:
      std::fprintf(out, "F01:%s %s", destination.c_str(), FailureText(done.outcome));
      return 1;
    case Outcome::CONVERTED:
      break;
  }
  // A copy unchanged still ends in "All O.K!" with status 0: scripts rely on
  // that; the warning says why nothing was remapped.
  if (done.report.result == REMAP_PIXELS_END_EARLY) {
    std::fprintf(out, "W01:%s %s; remapped up to there.\n", source.c_str(),
                 EndsEarlyText(done.report).c_str());
  } else if (!done.report.check.convertible()) {
    std::fprintf(out, "W02:%s %s: copied unchanged.\n", source.c_str(),
                 CopyReason(done.report.check).c_str());
  }
  std::fputs("All O.K!\n", out);
  return 0;
}

// Each source into `folder` under its own file name, one line per picture.
int RunIntoFolder(const std::string& folder, const std::vector<std::string>& sources,
                  std::FILE* out) {
  std::error_code error;
  // The error_code overload makes a folder that cannot be looked at report false instead of
  // throwing.
  if (!std::filesystem::is_directory(folder, error)) {
    std::fprintf(out, "F01:%s is not a folder!\n", folder.c_str());
    return 1;
  }
  int status = 0;
  // Destinations already used in this run: a/x.pcx and b/x.pcx both map to FOLDER/x.pcx, and the
  // second is refused instead of overwriting the first. A name is kept even when its conversion
  // fails.
  std::set<std::string> written;
  for (const std::string& source : sources) {
    const std::string destination =
        (std::filesystem::path(folder) / std::filesystem::path(source).filename()).string();
    std::string said;
    // With the error_code overload, a destination that does not exist yet gives false and the
    // conversion goes ahead; true means the source would be written over itself, e.g. `--to .
    // x.pcx` in x.pcx's own folder.
    if (std::filesystem::equivalent(source, destination, error)) {
      said = "F01: is the source itself; not written!";
    } else if (!written.insert(destination).second) {
      said = "F01: written from an earlier source; not written!";
    } else {
      const Conversion done = Convert(source, destination, [] {});
      if (done.outcome != Outcome::CONVERTED) {
        said = std::string("F01: ") + FailureText(done.outcome);
      } else if (done.report.result == REMAP_PIXELS_END_EARLY) {
        said = "W01: " + EndsEarlyText(done.report) + "; remapped up to there.";
      } else if (!done.report.check.convertible()) {
        said = "W02: it " + CopyReason(done.report.check) + "; copied unchanged.";
      } else {
        said = "All O.K!";
      }
    }
    // Only failures change the status: W01 and W02 lines still leave it at 0.
    if (said.starts_with("F01")) status = 1;
    std::fprintf(out, "%s -> %s: %s\n", source.c_str(), destination.c_str(), said.c_str());
  }
  return status;
}

// File names need not be UTF-8: a byte that is not is shown as U+FFFD.
void PrintJson(const nlohmann::ordered_json& value, std::FILE* out) {
  // Indented by two spaces, with non-ASCII characters left as they are rather than escaped.
  std::fprintf(out, "%s\n",
               value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

// Which colours the picture's pixels use and where the conversion moves them.
int RunReport(const std::string& source, bool json, std::FILE* out) {
  using nlohmann::ordered_json;
  ordered_json report;
  report["source"] = source;
  platform::InputFile file;
  std::uint64_t length = 0;
  std::vector<std::uint8_t> head;
  std::vector<std::uint8_t> trailer;
  PictureCheck check;
  Outcome opened = OpenSource(source, file, length, check, head, trailer);
  std::vector<std::uint8_t> picture;
  // The whole file is read only when it will be surveyed; a picture that would be copied is never
  // read beyond its head and trailer.
  if (opened == Outcome::CONVERTED && check.convertible() &&
      !ReadExactly(file, 0, length, picture)) {
    opened = Outcome::READ_FAILED;
  }
  if (opened != Outcome::CONVERTED) {
    if (json) {
      report["outcome"] = "unreadable";
      std::string reason = FailureText(opened);
      // Safe to drop one character, since opened is not CONVERTED here and every such text ends in
      // "!": "does not exist!" becomes "does not exist".
      reason.pop_back();  // the "!" of the message
      report["reason"] = reason;
      PrintJson(report, out);
    } else {
      std::fprintf(out, "F01:%s %s\n", source.c_str(), FailureText(opened));
    }
    return 1;
  }
  if (!check.convertible()) {
    report["outcome"] = "copy";
    report["fault"] = FaultName(check.fault);
    report["reason"] = CopyReason(check);
    if (json) {
      PrintJson(report, out);
    } else {
      std::fprintf(out, "%s would be copied unchanged: it %s.\n", source.c_str(),
                   CopyReason(check).c_str());
    }
    // A picture that would be copied reports status 1, like a failure, so a script can tell it
    // from one that would be remapped.
    return 1;
  }

  const PixelSurvey survey = SurveyPixels(picture);
  const IndexMap map = BuildIndexMap();
  unsigned low = 0;
  unsigned high = 0;
  std::uint64_t above = 0;
  ordered_json moves = ordered_json::array();
  for (unsigned colour = 0; colour < PALETTE_COLOURS; ++colour) {
    const std::uint64_t pixels = survey.pixels[colour];
    if (pixels == 0) continue;
    // Counts distinct colours, not pixels: a picture using colours 0, 5 and 200 gives low 2 and
    // high 1.
    ++(colour <= 79 ? low : high);
    if (colour > 79) above += pixels;
    // Only colours the pixels use get a move, in rising order of the old colour.
    moves.push_back({{"from", colour}, {"to", map[colour]}, {"pixels", pixels}});
  }
  // Colour 0 maps to 128, which BuildRemappedPalette leaves as the game's colour, so colour 0
  // pixels do not show the picture's own colour 0.
  const Rgb shownFor0 = GamePalette[map[0]];
  // Colours 80 to 255 all share one target, so map[80] stands for every one of them.
  const Rgb shownForAbove = GamePalette[map[80]];
  auto rgbText = [](const Rgb& c) {
    return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
           std::to_string(c.blue) + ")";
  };
  report["outcome"] = "remap";
  report["lines"] = survey.lines;
  report["pixels"] = survey.total;
  report["colours_used_0_79"] = low;
  report["colours_used_80_255"] = high;
  report["colour_0_pixels"] = survey.pixels[0];
  report["above_79_pixels"] = above;
  report["moves"] = moves;
  if (json) {
    PrintJson(report, out);
    return 0;
  }
  std::fprintf(out, "%s would be remapped", source.c_str());
  // survey.lines counts complete lines as a decoder reads them; fewer than 400 means the pixel
  // data ran out.
  if (survey.lines < PICTURE_LINES) {
    std::fprintf(out, " up to line %u: its pixel data ends early",
                 static_cast<unsigned>(survey.lines));
  }
  std::fprintf(out, ".\n");
  std::fprintf(out, "Colours used: %u of 0-79, %u of 80-255\n", low, high);
  std::fprintf(out, "Pixels: %llu in %u lines\n", static_cast<unsigned long long>(survey.total),
               static_cast<unsigned>(survey.lines));
  std::fprintf(out, "Pixels of colour 0: %llu", static_cast<unsigned long long>(survey.pixels[0]));
  if (survey.pixels[0] > 0) {
    std::fprintf(out, " (they become the game's colour %u, shown as %s)",
                 static_cast<unsigned>(map[0]), rgbText(shownFor0).c_str());
  }
  std::fprintf(out, "\nPixels of colours above 79: %llu", static_cast<unsigned long long>(above));
  if (above > 0) {
    std::fprintf(out, " (they become the game's colour %u, shown as %s)",
                 static_cast<unsigned>(map[80]), rgbText(shownForAbove).c_str());
  }
  std::fprintf(out, "\nMoves (old -> new: pixels):\n");
  // The text list is read back from the JSON moves, so the text and JSON reports always agree.
  for (const ordered_json& move : moves) {
    std::fprintf(out, "%5u -> %3u: %llu\n", move["from"].get<unsigned>(),
                 move["to"].get<unsigned>(), move["pixels"].get<unsigned long long>());
  }
  return 0;
}

}  // namespace

int RunTintra(int argc, const char* const* argv, std::FILE* out) {
  // Drops the program name; the min guards an argc of 0.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  // Only the first argument chooses the mode: "tintra x.pcx --to d" runs the two-name mode with
  // "x.pcx" and "--to" as the names.
  const bool options =
      !args.empty() && (args[0] == "--report" || args[0] == "--json" || args[0] == "--to");
  if (!options) {
    std::fputs(BANNER, out);
    // Names beyond the first two are ignored in this mode.
    if (args.size() < 2) {
      std::fputs("Usage: Sourcefile Dstfile\n", out);
      return 1;
    }
    return RunTwoNames(args[0], args[1], out);
  }

  bool report = false;
  bool json = false;
  std::optional<std::string> folder;
  std::vector<std::string> sources;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--", every argument is a source, so a file whose name starts with "--" can still be
    // given.
    if (optionsEnd || !arg.starts_with("--")) {
      sources.push_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--report") {
      report = true;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--to") {
      if (i + 1 == args.size()) return UsageError("--to needs a folder");
      // A repeated --to keeps the last folder.
      folder = args[++i];
    } else {
      return UsageError("unknown option '" + arg + "'");
    }
  }
  if (report && folder) return UsageError("--report and --to do not go together");
  if (json && !report) return UsageError("--json goes with --report");
  if (report) {
    if (sources.size() != 1) return UsageError("--report takes one picture");
    return RunReport(sources[0], json, out);
  }
  // Reaching this line means the first argument was --to, since a first --report goes to the
  // report and a first --json without --report is refused, so `folder` always holds a value below.
  if (sources.empty()) return UsageError("--to takes the pictures to convert");
  return RunIntoFolder(*folder, sources, out);
}

}  // namespace tintra
