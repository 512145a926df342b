// The real tintra binary on real files in a temporary directory: messages,
// exit status, what is written and what is left alone. netpbm's pcxtoppm
// decodes what tintra writes, and its ppmtopcx makes one of the sources.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tintra/run_process.h"
#include "tests/tintra/test_pictures.h"
#include "tintra/remap.h"

namespace tintra {
namespace {

namespace fs = std::filesystem;
using testing::AssemblePcx;
using testing::Bytes;
using testing::DistinctPalette;
using testing::PcxHeader;
using testing::ProcessLimits;
using testing::ProcessResult;
using testing::RunProcess;
using testing::RunsOnlyStream;

// Runs the built tintra program on files in a fresh temporary directory and checks what it prints
// after its banner, its exit status, which files exist afterwards and their bytes. The fixture's
// SetUp makes the directory; Put and Get move bytes in and out, Listing names what is there, and
// Tintra runs the binary inside it through RunProcess. Tests that loop over cases call TearDown
// then SetUp so each case starts from an empty directory. Pictures come from the test_pictures
// helpers or from external encoders whose output is saved with Put. The pcxtoppm and convert
// decoders read results back as P6 images, which ParsePpm unpacks so pixels can be compared by
// colour.
const std::string BANNER_START = "\nTarvo Plus Colour Remapper V1.0 ";

// Each test gets its own directory under the system temporary path; dir_ holds it, and every
// helper resolves names against it.
class TintraProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so the string's own
    // writable buffer is passed; if it fails, the ASSERT ends SetUp and dir_ stays empty.
    std::string pattern = (fs::temp_directory_path() / "tintra_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a directory that is already gone, or cannot be removed, from
    // throwing out of TearDown, which case loops also call themselves.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void Put(const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Checked right after the write, so a failed open or write stops the test and names the file.
    ASSERT_TRUE(out.good()) << name;
  }
  Bytes Get(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    // A file that cannot be opened reads as an empty vector, so callers compare bytes rather than
    // check for an error.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::set<std::string> Listing() {
    std::set<std::string> names;
    // Only the directory's own entries are listed, not what lies inside sub or out, so a folder
    // counts as one name.
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }
  ProcessResult Tintra(const std::vector<std::string>& args, const ProcessLimits& limits = {}) {
    // TINTRA_BINARY is the path of the built program, given by the build; because RunProcess
    // starts it in dir_, the arguments can be bare file names.
    std::vector<std::string> argv = {TINTRA_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, dir_, limits);
  }

  fs::path dir_;
};

// What follows the banner: a blank line, the banner line, a blank line.
std::string AfterBanner(const std::string& output) {
  // rfind with position 0 can only match at the very start, so this checks that the output begins
  // with the banner.
  EXPECT_EQ(output.rfind(BANNER_START, 0), 0u) << "output: " << output;
  // The search starts past BANNER_START, which itself opens with a newline, so end lands on the
  // newline that closes the banner line.
  std::size_t end = output.find('\n', BANNER_START.size());
  // The banner line must be followed by an empty line, so both characters at end must be newlines;
  // on failure the whole output is returned, so the caller's comparison prints it.
  if (end == std::string::npos || output.compare(end, 2, "\n\n") != 0) {
    ADD_FAILURE() << "banner not followed by a blank line: " << output;
    return output;
  }
  // For output of the form newline, banner, newline, newline, "Usage: ...", this returns just
  // "Usage: ...".
  return output.substr(end + 2);
}

Bytes WholePicture() {
  // Header, 400 lines of sixteen runs of 63 pixels of colour 5, and the distinct palette: 128 +
  // 12800 + 769 = 13697 bytes, a picture that is remapped whole.
  return AssemblePcx(PcxHeader(), RunsOnlyStream(5), DistinctPalette());
}

TEST_F(TintraProgramTest, ReportsEachOutcome) {
  // Ten whole lines and a pixel of the eleventh.
  const Bytes allLines = RunsOnlyStream(1);
  // RunsOnlyStream spends 32 bytes on a line, two per run; cutting after 10 * 32 + 1 bytes leaves
  // ten lines and one run byte whose value would be the palette marker, so the expected warning
  // reports 10 of 400 lines.
  const Bytes shortPicture = AssemblePcx(
      PcxHeader(), Bytes(allLines.begin(), allLines.begin() + 10 * 32 + 1), DistinctPalette());
  // Runs of 63 over line ends, as a decoder reads them exactly 400 lines.
  Bytes crossing;
  // 384000 / 63 gives 6095 runs of 63 pixels, 383985 in all; the last run, 0xC0 + 15, adds the
  // remaining 15 to reach exactly 384000, although each line's last run overshoots its 960 pixels.
  for (int run = 0; run < 384000 / 63; ++run) crossing.insert(crossing.end(), {0xFF, 0x01});
  crossing.insert(crossing.end(), {0xC0 + 384000 % 63, 0x01});
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"pic.pcx", WholePicture()},
      {"empty.pcx", {}},
      {"short.pcx", shortPicture},
      {"crossing.pcx", AssemblePcx(PcxHeader(), crossing, DistinctPalette())}};
  // sub is created in every case below, so every expected listing includes it.
  const std::set<std::string> before = {"pic.pcx", "empty.pcx", "short.pcx", "crossing.pcx", "sub"};
  const std::string ok = "Writing File...\nAll O.K!\n";

  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string said;  // after the banner
    int status;
    std::set<std::string> created;
  } cases[] = {
      {"no arguments", {}, "Usage: Sourcefile Dstfile\n", 1, {}},
      {"one argument", {"pic.pcx"}, "Usage: Sourcefile Dstfile\n", 1, {}},
      {"missing source", {"none.pcx", "out.pcx"}, "F01:none.pcx does not exist!", 1, {}},
      {"directory as source", {"sub", "out.pcx"}, "F01:sub does not exist!", 1, {}},
      {"empty source", {"empty.pcx", "out.pcx"}, "F01:empty.pcx is empty!", 1, {}},
      {"destination in a missing directory",
       {"pic.pcx", "none/out.pcx"},
       "Writing File...\nF01:none/out.pcx not saved!",
       1,
       {}},
      {"destination is a directory",
       {"pic.pcx", "sub"},
       "Writing File...\nF01:sub not saved!",
       1,
       {}},
      {"converted", {"pic.pcx", "out.pcx"}, ok, 0, {"out.pcx"}},
      {"further arguments ignored", {"pic.pcx", "out.pcx", "more.pcx"}, ok, 0, {"out.pcx"}},
      {"pixel data ends early",
       {"short.pcx", "out.pcx"},
       "Writing File...\nW01:short.pcx pixel data ends after 10 of 400 lines; remapped up to "
       "there.\nAll O.K!\n",
       0,
       {"out.pcx"}},
      {"runs across line ends", {"crossing.pcx", "out.pcx"}, ok, 0, {"out.pcx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // TearDown then SetUp gives each case an empty directory, so an out.pcx from an earlier case
    // cannot show up in this one's listing.
    TearDown();
    SetUp();
    for (const auto& [name, bytes] : files) Put(name, bytes);
    // sub lets two cases name a directory as source or as destination.
    fs::create_directory(dir_ / "sub");

    ProcessResult run = Tintra(c.args);

    EXPECT_EQ(AfterBanner(run.output), c.said);
    EXPECT_EQ(run.status, c.status);
    std::set<std::string> expected = before;
    expected.insert(c.created.begin(), c.created.end());
    EXPECT_EQ(Listing(), expected);  // also: no temporary left behind
    // Every source must still hold exactly what was put there, whatever the case did.
    for (const auto& [name, bytes] : files) EXPECT_EQ(Get(name), bytes) << name << " changed";
    if (c.created.count("out.pcx") != 0) {
      // A written output keeps the source's length; in each case that creates out.pcx, c.args[0]
      // is that source.
      EXPECT_EQ(Get("out.pcx").size(), Get(c.args[0]).size());
    }
  }
}

TEST_F(TintraProgramTest, ConvertsInPlace) {
  Put("pic.pcx", WholePicture());
  Put("copy.pcx", WholePicture());
  // A conversion to another file gives the reference that the in-place result must equal.
  ASSERT_EQ(Tintra({"copy.pcx", "out.pcx"}).status, 0);

  ProcessResult run = Tintra({"pic.pcx", "pic.pcx"});

  EXPECT_EQ(AfterBanner(run.output), "Writing File...\nAll O.K!\n");
  EXPECT_EQ(run.status, 0);
  // The file must have changed, or the equality with out.pcx below could hold with no conversion
  // at all.
  EXPECT_NE(Get("pic.pcx"), WholePicture());
  EXPECT_EQ(Get("pic.pcx"), Get("out.pcx"));
  // Exactly the three names: nothing else may be left next to pic.pcx after converting it in
  // place.
  EXPECT_EQ(Listing(), (std::set<std::string>{"pic.pcx", "copy.pcx", "out.pcx"}));
}

// A picture that is not a 960x400 256-colour PCX is copied byte for byte,
// with "All O.K!" and status 0 as ever, and a warning that says why.
TEST_F(TintraProgramTest, CopiesOtherPicturesByteForByteAndSaysWhy) {
  Bytes noMarker = WholePicture();
  // Zeroing the byte 769 from the end removes the palette marker while the length stays the same.
  noMarker[noMarker.size() - PALETTE_TRAILER_BYTES] = 0;
  auto withHeaderByte = [](std::size_t at, std::uint8_t value) {
    Bytes b = WholePicture();
    b[at] = value;
    return b;
  };
  const std::string wanted = "a 960x400 256-colour PCX";
  const struct {
    const char* name;
    Bytes picture;
    std::string why;  // what the warning says of in.pcx
  } cases[] = {
      {"480 lines", AssemblePcx(PcxHeader(479), RunsOnlyStream(5), DistinctPalette()),
       "has 480 lines (" + wanted + " has 400)"},
      {"640 bytes per line", AssemblePcx(PcxHeader(399, 640), RunsOnlyStream(5), DistinctPalette()),
       "has 640 bytes a line (" + wanted + " has 960)"},
      // As some writers make them: a palette block after true-colour data.
      {"24 bits with a palette block", withHeaderByte(PCX_PLANES_OFFSET, 3),
       "is a 24-bit picture (save it with 256 colours, 8 bits per pixel)"},
      {"4 bits per pixel", withHeaderByte(PCX_BITS_PER_PIXEL_OFFSET, 4),
       "has 4 bits per pixel (save it with 8 bits: GIMP saves 16 colours or fewer with 4)"},
      {"1 bit per pixel", withHeaderByte(PCX_BITS_PER_PIXEL_OFFSET, 1),
       "has 1 bit per pixel (save it with 8 bits)"},
      {"version 3", withHeaderByte(1, 3),
       "is a PCX picture of version 3 (" + wanted + " is version 5)"},
      {"not a PCX", withHeaderByte(0, 'P'), "is no PCX picture"},
      {"no palette marker", noMarker,
       "has no 256-colour palette at its end (" + wanted + " has one)"},
      {"one byte",
       {PCX_MANUFACTURER},
       "is too short for a PCX picture (1 byte; its header alone has 128)"},
      {"header only", PcxHeader(), "has no 256-colour palette at its end (" + wanted + " has one)"},
      {"marker without a whole palette",
       [] {
         Bytes b = PcxHeader();
         b.insert(b.end(), {0xC5, 0x01, PALETTE_MARKER, 0x10, 0x20, 0x30});
         return b;
       }(),
       "has no 256-colour palette at its end (" + wanted + " has one)"},
  };
  // No reset between cases: Put replaces in.pcx and tintra overwrites out.pcx each time.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put("in.pcx", c.picture);
    ProcessResult run = Tintra({"in.pcx", "out.pcx"});
    EXPECT_EQ(AfterBanner(run.output),
              "Writing File...\nW02:in.pcx " + c.why + ": copied unchanged.\nAll O.K!\n");
    EXPECT_EQ(run.status, 0);
    // The copy must equal the source byte for byte, even for the one-byte and header-only files.
    EXPECT_EQ(Get("out.pcx"), c.picture);
  }
}

// A write that fails after the file was created (here: past the process's
// file-size limit) is reported, and whatever was there before stays.
TEST_F(TintraProgramTest, KeepsTheOldFileWhenWritingFails) {
  const Bytes old = {'o', 'l', 'd'};
  const struct {
    const char* name;
    std::string destination;
    Bytes before;
  } cases[] = {
      {"other file", "out.pcx", old},
      {"in place", "pic.pcx", WholePicture()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Put("pic.pcx", WholePicture());
    Put(c.destination, c.before);
    ProcessLimits limits;
    // WholePicture is 13697 bytes, so under a 4096-byte limit the converted picture cannot be
    // written whole and the write fails with EFBIG partway.
    limits.fileSize = 4096;

    ProcessResult run = Tintra({"pic.pcx", c.destination}, limits);

    EXPECT_EQ(AfterBanner(run.output), "Writing File...\nF01:" + c.destination + " not saved!");
    EXPECT_EQ(run.status, 1);
    // Whether the destination was another file or the source itself, its earlier contents must
    // still be there.
    EXPECT_EQ(Get(c.destination), c.before);
    // In place only pic.pcx may remain, otherwise pic.pcx and out.pcx; any further entry is
    // something tintra left behind.
    EXPECT_EQ(Listing().size(), c.destination == "pic.pcx" ? 1u : 2u) << "temporary left behind";
  }
}

// A file that holds fewer bytes than its length says (as files under /sys
// do) is refused, not padded out or cut short.
TEST_F(TintraProgramTest, RefusesASourceShorterThanItsLength) {
  std::string source;
  for (const char* candidate : {"/sys/devices/system/cpu/online", "/sys/kernel/uevent_seqnum",
                                "/sys/kernel/mm/transparent_hugepage/enabled"}) {
    std::error_code error;
    // The error_code overloads keep an absent path from throwing; the size must exceed 128 bytes,
    // the header length, so a refusal cannot come merely from the file being too short.
    if (fs::is_regular_file(candidate, error) && fs::file_size(candidate, error) > 128) {
      source = candidate;
      break;
    }
  }
  if (source.empty()) GTEST_SKIP() << "no file under /sys here that claims more than it holds";

  ProcessResult run = Tintra({source, "out.pcx"});

  EXPECT_EQ(AfterBanner(run.output), "F01:" + source + " cannot be read!");
  EXPECT_EQ(run.status, 1);
  // Refusing must happen before any destination is created.
  EXPECT_FALSE(fs::exists(dir_ / "out.pcx"));
}

// --- A real decoder reads what tintra writes ---

struct Image {
  int width = 0;
  int height = 0;
  Bytes rgb;
};

// A binary PPM (P6, maxval 255) as pcxtoppm writes it.
bool ParsePpm(const std::string& data, Image& image) {
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> image.width >> image.height >> maxval;
  if (!in || magic != "P6" || maxval != 255) return false;
  // The header ends with one whitespace character after maxval; >> stops before it, so get()
  // consumes exactly that one and tellg then points at the first sample.
  in.get();  // the single whitespace before the samples
  const std::size_t offset = static_cast<std::size_t>(in.tellg());
  // Three bytes a pixel at maxval 255: a 960x400 image has 1152000 sample bytes.
  const std::size_t size = static_cast<std::size_t>(image.width) * image.height * 3;
  // Trailing bytes are accepted, but fewer than the header promises make the parse fail.
  if (data.size() < offset + size) return false;
  image.rgb.assign(data.begin() + offset, data.begin() + offset + size);
  return true;
}

Image Decode(const fs::path& dir, const std::string& name) {
  Image image;
  const std::string decoder = PCXTOPPM_PROGRAM;
  // The macro is empty when the build found no pcxtoppm; the empty Image returned then also fails
  // the caller's width and height checks.
  if (decoder.empty()) {
    ADD_FAILURE() << "pcxtoppm not found: install the netpbm package";
    return image;
  }
  // name is relative and resolves in dir, where RunProcess starts the decoder.
  ProcessResult run = RunProcess({decoder, name}, dir);
  EXPECT_EQ(run.status, 0) << "pcxtoppm failed on " << name;
  EXPECT_TRUE(ParsePpm(run.output, image)) << "pcxtoppm gave no P6 image for " << name;
  return image;
}

Rgb PixelAt(const Image& image, std::size_t index) {
  // index counts pixels in row order, so pixel i starts at byte 3 * i.
  return {image.rgb[3 * index], image.rgb[3 * index + 1], image.rgb[3 * index + 2]};
}

TEST_F(TintraProgramTest, DecodedPictureKeepsColours1To79) {
  // Every value 0-255 appears, in literals and runs; values of 192 and up
  // take two bytes each, so the file is larger than 393216 bytes.
  Bytes pixels(std::size_t{PICTURE_LINES} * PICTURE_LINE_BYTES);
  for (unsigned y = 0; y < PICTURE_LINES; ++y) {
    for (unsigned x = 0; x < PICTURE_LINE_BYTES; ++x) {
      // Every eighth line holds x / 40 + y, runs of 40 equal values that EncodePixels writes as
      // run bytes; other lines hold x * 7 + y * 13, which changes at each step and so comes out
      // mostly as literals. The cast wraps both into 0-255: y = 0 gives 0 for x 0 to 39, and y =
      // 1, x = 2 gives 27.
      unsigned value = y % 8 == 0 ? x / 40 + y : x * 7 + y * 13;
      pixels[y * PICTURE_LINE_BYTES + x] = static_cast<std::uint8_t>(value);
    }
  }
  const Palette palette = DistinctPalette();
  const Bytes source =
      AssemblePcx(PcxHeader(), testing::EncodePixels(pixels, PICTURE_LINE_BYTES), palette);
  ASSERT_GT(source.size(), 393216u);
  Put("src.pcx", source);

  ProcessResult run = Tintra({"src.pcx", "out.pcx"});
  ASSERT_EQ(run.status, 0) << run.output;
  const Bytes written = Get("out.pcx");
  ASSERT_EQ(written.size(), source.size());
  // Only the header is compared: remapping rewrites pixel values and palette but never the header.
  EXPECT_TRUE(std::equal(source.begin(), source.begin() + PCX_HEADER_BYTES, written.begin()));

  const Image before = Decode(dir_, "src.pcx");
  const Image after = Decode(dir_, "out.pcx");
  ASSERT_EQ(before.width, 960);
  ASSERT_EQ(before.height, 400);
  ASSERT_EQ(after.width, 960);
  ASSERT_EQ(after.height, 400);

  int wrong = 0;
  // The loop stops after ten failures, so one wrong mapping does not flood the log.
  for (std::size_t i = 0; i < pixels.size() && wrong < 10; ++i) {
    const std::uint8_t value = pixels[i];
    // The decoder must see the picture as written, or the rest means nothing.
    if (PixelAt(before, i) != palette[value]) {
      ADD_FAILURE() << "source decodes wrongly at pixel " << i;
      ++wrong;
    }
    // The expected colour follows the remap: 0 becomes index 128 and shows the game's colour 128;
    // 1 to 79 move to indexes whose new entries carry the source colour, so 47 moves to 79 and 48
    // to 96 and both still show palette[value]; 80 and up become 0, the game's colour 0.
    Rgb expected = value == 0 ? GamePalette[128] : value <= 79 ? palette[value] : GamePalette[0];
    if (PixelAt(after, i) != expected) {
      ADD_FAILURE() << "pixel " << i % 960 << "," << i / 960 << " of colour " << int{value}
                    << " decodes to " << int{PixelAt(after, i).red} << " "
                    << int{PixelAt(after, i).green} << " " << int{PixelAt(after, i).blue};
      ++wrong;
    }
  }
}

// A picture made by another program (netpbm's ppmtopcx) is recognised and
// converted: each pixel whose colour sits at 1 to 79 in its palette keeps it.
TEST_F(TintraProgramTest, ConvertsAPictureFromAnotherEncoder) {
  const std::string encoder = PPMTOPCX_PROGRAM;
  if (encoder.empty()) FAIL() << "ppmtopcx not found: install the netpbm package";
  const Palette colours = DistinctPalette();
  std::string ppm = "P6\n960 400\n255\n";
  for (unsigned y = 0; y < PICTURE_LINES; ++y) {
    for (unsigned x = 0; x < PICTURE_LINE_BYTES; ++x) {
      // x / 3 gives runs of three equal pixels, and & 0xFF reaches all 256 colours of the distinct
      // palette, so only a full 256-colour PCX can hold the picture.
      const Rgb& c = colours[(x / 3 * 7 + y * 13) & 0xFF];
      ppm.append({static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)});
    }
  }
  std::ofstream(dir_ / "src.ppm", std::ios::binary) << ppm;
  // -8bit makes ppmtopcx write one 8-bit plane with a 256-colour palette in its own order, to
  // standard output.
  ProcessResult encoded = RunProcess({encoder, "-8bit", "src.ppm"}, dir_);
  ASSERT_EQ(encoded.status, 0);
  Put("src.pcx", Bytes(encoded.output.begin(), encoded.output.end()));

  ProcessResult run = Tintra({"src.pcx", "out.pcx"});
  ASSERT_EQ(AfterBanner(run.output), "Writing File...\nAll O.K!\n");

  // Where the encoder put each colour in its palette.
  const Bytes source = Get("src.pcx");
  std::map<std::array<std::uint8_t, 3>, int> indexOf;
  const std::size_t paletteAt = source.size() - PALETTE_BYTES;
  // Going from 255 down means a colour listed at several indexes ends up mapped to the lowest of
  // them.
  for (int i = 255; i >= 0; --i) {
    const std::uint8_t* rgb = &source[paletteAt + 3 * static_cast<std::size_t>(i)];
    indexOf[{rgb[0], rgb[1], rgb[2]}] = i;
  }
  const Image before = Decode(dir_, "src.pcx");
  const Image after = Decode(dir_, "out.pcx");
  ASSERT_EQ(after.rgb.size(), before.rgb.size());
  int kept = 0;
  int wrong = 0;
  for (std::size_t i = 0; i < before.rgb.size() / 3 && wrong < 10; ++i) {
    const Rgb was = PixelAt(before, i);
    // at throws if a decoded colour is not in the source palette at all.
    const int index = indexOf.at({was.red, was.green, was.blue});
    // Only colours 1 to 79 keep their look after the remap; 0 and those above 79 become game
    // colours and are not checked here.
    if (index < 1 || index > 79) continue;
    ++kept;
    if (PixelAt(after, i) != was) {
      ADD_FAILURE() << "pixel " << i << " of colour " << index << " changed";
      ++wrong;
    }
  }
  EXPECT_GT(kept, 0) << "no pixel of colours 1 to 79: the test shows nothing";
}

// --- Pictures written by image programs ---

// A 960x400 picture of 12 colours, so that every PCX form can hold it.
std::string TwelveColourPpm(int width = 960) {
  std::string ppm = "P6\n" + std::to_string(width) + " 400\n255\n";
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < width; ++x) {
      // Stripes 40 pixels wide and 50 lines high cycle through 12 colours: x = 85, y = 120 gives
      // (2 + 2) % 12 = 4, coloured (80, 175, 148).
      const int i = (x / 40 + y / 50) % 12;
      ppm.append({static_cast<char>(i * 20), static_cast<char>(255 - i * 20),
                  static_cast<char>(i * 37 % 256)});
    }
  }
  return ppm;
}

// Each program's forms of the same picture: the 256-colour one is
// remapped, and two decoders agree on the result; every other form is
// copied unchanged with the reason.
TEST_F(TintraProgramTest, TakesPicturesFromImagePrograms) {
  // Both macros are empty when the build found no such program; the test then stops with the
  // install hint.
  const std::string netpbm = PPMTOPCX_PROGRAM;
  const std::string magick = IMAGEMAGICK_CONVERT;
  ASSERT_FALSE(netpbm.empty()) << "ppmtopcx not found: install the netpbm package";
  ASSERT_FALSE(magick.empty()) << "convert not found: install the imagemagick package";
  std::ofstream(dir_ / "src.ppm", std::ios::binary) << TwelveColourPpm();
  std::ofstream(dir_ / "half.ppm", std::ios::binary) << TwelveColourPpm(480);
  const std::string wanted = "a 960x400 256-colour PCX";
  const struct {
    const char* name;
    std::vector<std::string> encoder;  // writes the picture to standard output
    std::string why;                   // empty: remapped
  } cases[] = {
      {"netpbm 8 bits", {netpbm, "-8bit", "src.ppm"}, ""},
      {"netpbm 4 bits",
       {netpbm, "-packed", "src.ppm"},
       "has 4 bits per pixel (save it with 8 bits: GIMP saves 16 colours or fewer with 4)"},
      {"netpbm 1 bit, 4 planes",
       {netpbm, "-planes", "4", "src.ppm"},
       "has 4 planes of 1 bit (save it with 256 colours, 8 bits per pixel in one plane)"},
      {"netpbm 24 bits",
       {netpbm, "-24bit", "src.ppm"},
       "is a 24-bit picture (save it with 256 colours, 8 bits per pixel)"},
      {"ImageMagick 8 bits", {magick, "src.ppm", "-type", "Palette", "PCX:-"}, ""},
      {"ImageMagick 24 bits",
       {magick, "src.ppm", "-type", "TrueColor", "PCX:-"},
       "is a 24-bit picture (save it with 256 colours, 8 bits per pixel)"},
      {"ImageMagick 480 wide",
       {magick, "half.ppm", "-type", "Palette", "PCX:-"},
       "has 480 bytes a line (" + wanted + " has 960)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each encoder writes to standard output, which becomes in.pcx; a failing encoder stops the
    // test and shows its standard error.
    ProcessResult encoded = RunProcess(c.encoder, dir_);
    ASSERT_EQ(encoded.status, 0) << encoded.errors;
    Put("in.pcx", Bytes(encoded.output.begin(), encoded.output.end()));

    ProcessResult run = Tintra({"in.pcx", "out.pcx"});

    EXPECT_EQ(run.status, 0);
    if (!c.why.empty()) {
      EXPECT_EQ(AfterBanner(run.output),
                "Writing File...\nW02:in.pcx " + c.why + ": copied unchanged.\nAll O.K!\n");
      EXPECT_EQ(Get("out.pcx"), Get("in.pcx"));
      continue;
    }
    EXPECT_EQ(AfterBanner(run.output), "Writing File...\nAll O.K!\n");
    EXPECT_NE(Get("out.pcx"), Get("in.pcx"));
    const Image netpbmView = Decode(dir_, "out.pcx");
    // -depth 8 makes convert write maxval 255, the only form ParsePpm accepts.
    ProcessResult magickDecoded = RunProcess({magick, "out.pcx", "-depth", "8", "PPM:-"}, dir_);
    Image magickView;
    ASSERT_TRUE(ParsePpm(magickDecoded.output, magickView)) << magickDecoded.errors;
    EXPECT_EQ(netpbmView.width, 960);
    EXPECT_EQ(netpbmView.height, 400);
    // Two separate decoders must agree pixel for pixel on the remapped file.
    EXPECT_TRUE(netpbmView.rgb == magickView.rgb) << "the decoders disagree";
  }
}

// --- Options ---

// Colour 0 fills line 0, 100 line 1, 200 line 2 and 5 the rest.
Bytes FourColourPicture() {
  Bytes pixels(std::size_t{PICTURE_LINES} * PICTURE_LINE_BYTES, 5);
  std::fill_n(pixels.begin(), PICTURE_LINE_BYTES, 0);
  std::fill_n(pixels.begin() + PICTURE_LINE_BYTES, PICTURE_LINE_BYTES, 100);
  std::fill_n(pixels.begin() + 2 * PICTURE_LINE_BYTES, PICTURE_LINE_BYTES, 200);
  return AssemblePcx(PcxHeader(), testing::EncodePixels(pixels, PICTURE_LINE_BYTES),
                     DistinctPalette());
}

TEST_F(TintraProgramTest, ReportsWhatAConversionWouldDo) {
  Put("pic.pcx", FourColourPicture());
  Put("plain.pcx", WholePicture());
  Bytes trueColour = WholePicture();
  trueColour[PCX_PLANES_OFFSET] = 3;
  Put("true.pcx", trueColour);
  // Taken once all three files are in place; a report must leave the directory exactly like this.
  const std::set<std::string> before = Listing();
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string said;
    int status;
  } cases[] = {
      {"remapped",
       {"--report", "pic.pcx"},
       "pic.pcx would be remapped.\n"
       "Colours used: 2 of 0-79, 2 of 80-255\n"
       "Pixels: 384000 in 400 lines\n"
       "Pixels of colour 0: 960 (they become the game's colour 128, shown as (122,0,122))\n"
       "Pixels of colours above 79: 1920 (they become the game's colour 0, shown as "
       "(107,0,107))\n"
       "Moves (old -> new: pixels):\n"
       "    0 -> 128: 960\n"
       "    5 ->  37: 381120\n"
       "  100 ->   0: 960\n"
       "  200 ->   0: 960\n",
       0},
      {"one colour",
       {"--report", "plain.pcx"},
       "plain.pcx would be remapped.\n"
       "Colours used: 1 of 0-79, 0 of 80-255\n"
       "Pixels: 384000 in 400 lines\n"
       "Pixels of colour 0: 0\n"
       "Pixels of colours above 79: 0\n"
       "Moves (old -> new: pixels):\n"
       "    5 ->  37: 384000\n",
       0},
      {"copied",
       {"--report", "true.pcx"},
       "true.pcx would be copied unchanged: it is a 24-bit picture (save it with 256 colours, 8 "
       "bits per pixel).\n",
       1},
      {"missing", {"--report", "none.pcx"}, "F01:none.pcx does not exist!\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult run = Tintra(c.args);
    // The whole output is compared, since report mode prints no banner.
    EXPECT_EQ(run.output, c.said);
    // A picture that would be copied unchanged gives status 1, as a missing one does.
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(Listing(), before);
  }
}

TEST_F(TintraProgramTest, ReportsAsJson) {
  Put("pic.pcx", FourColourPicture());
  Bytes trueColour = WholePicture();
  trueColour[PCX_PLANES_OFFSET] = 3;
  Put("true.pcx", trueColour);
  using nlohmann::json;
  const struct {
    const char* name;
    std::string source;
    json expected;
    int status;
  } cases[] = {
      {"remapped", "pic.pcx",
       json{{"source", "pic.pcx"},
            {"outcome", "remap"},
            {"lines", 400},
            {"pixels", 384000},
            {"colours_used_0_79", 2},
            {"colours_used_80_255", 2},
            {"colour_0_pixels", 960},
            {"above_79_pixels", 1920},
            {"moves", json::array({json{{"from", 0}, {"to", 128}, {"pixels", 960}},
                                   json{{"from", 5}, {"to", 37}, {"pixels", 381120}},
                                   json{{"from", 100}, {"to", 0}, {"pixels", 960}},
                                   json{{"from", 200}, {"to", 0}, {"pixels", 960}}})}},
       0},
      {"copied", "true.pcx",
       json{{"source", "true.pcx"},
            {"outcome", "copy"},
            {"fault", "pixel-format"},
            {"reason", "is a 24-bit picture (save it with 256 colours, 8 bits per pixel)"}},
       1},
      {"missing", "none.pcx",
       json{{"source", "none.pcx"}, {"outcome", "unreadable"}, {"reason", "does not exist"}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both orders of --report and --json must give the same result.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--report", "--json", c.source},
          {"--json", "--report", c.source}}) {
      ProcessResult run = Tintra(args);
      // With exceptions off, output that is not JSON parses to a discarded value that equals no
      // expected object, so the check fails instead of throwing.
      EXPECT_EQ(json::parse(run.output, nullptr, false), c.expected) << run.output;
      EXPECT_EQ(run.status, c.status);
    }
  }
}

TEST_F(TintraProgramTest, ConvertsManyPicturesIntoAFolder) {
  Put("a.pcx", FourColourPicture());
  Put("b.pcx", WholePicture());
  Bytes trueColour = WholePicture();
  trueColour[PCX_PLANES_OFFSET] = 3;
  Put("true.pcx", trueColour);
  fs::create_directories(dir_ / "sub");
  Put("sub/a.pcx", WholePicture());
  // Single conversions give the reference files that each folder output must equal.
  ASSERT_EQ(Tintra({"a.pcx", "a-alone.pcx"}).status, 0);
  ASSERT_EQ(Tintra({"b.pcx", "b-alone.pcx"}).status, 0);
  // In the mixed case sub/a.pcx would go to out/a.pcx, already written from a.pcx, and is refused;
  // the trailing slash of out/ is not doubled in the printed names; one failure makes the status 1
  // while the other pictures are still written.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string said;
    int status;
    std::map<std::string, std::string> made;  // file in out/ and the file it equals
  } cases[] = {
      {"all good",
       {"--to", "out", "a.pcx", "b.pcx"},
       "a.pcx -> out/a.pcx: All O.K!\nb.pcx -> out/b.pcx: All O.K!\n",
       0,
       {{"a.pcx", "a-alone.pcx"}, {"b.pcx", "b-alone.pcx"}}},
      {"a failure among good ones",
       {"--to", "out/", "a.pcx", "none.pcx", "true.pcx", "sub/a.pcx", "b.pcx"},
       "a.pcx -> out/a.pcx: All O.K!\n"
       "none.pcx -> out/none.pcx: F01: does not exist!\n"
       "true.pcx -> out/true.pcx: W02: it is a 24-bit picture (save it with 256 colours, 8 bits "
       "per pixel); copied unchanged.\n"
       "sub/a.pcx -> out/a.pcx: F01: written from an earlier source; not written!\n"
       "b.pcx -> out/b.pcx: All O.K!\n",
       1,
       {{"a.pcx", "a-alone.pcx"}, {"b.pcx", "b-alone.pcx"}, {"true.pcx", "true.pcx"}}},
      {"never over its source",
       {"--to", ".", "a.pcx"},
       "a.pcx -> ./a.pcx: F01: is the source itself; not written!\n",
       1,
       {}},
      {"no such folder", {"--to", "none", "a.pcx"}, "F01:none is not a folder!\n", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // out is emptied and recreated for each case; the no-such-folder case names none, which is
    // never created.
    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    const Bytes a = Get("a.pcx");

    ProcessResult run = Tintra(c.args);

    EXPECT_EQ(run.output, c.said);
    EXPECT_EQ(run.status, c.status);
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
      made.insert(entry.path().filename());
    }
    std::set<std::string> expected;
    for (const auto& [name, same] : c.made) {
      expected.insert(name);
      // A remapped output is compared with its single conversion, a copied one with its own
      // source.
      EXPECT_EQ(Get("out/" + name), Get(same)) << name;
    }
    EXPECT_EQ(made, expected);
    // a.pcx must survive every case, including the one that names . as the folder.
    EXPECT_EQ(Get("a.pcx"), a);
  }

  // A link in the folder that leads to the source is the source too.
  fs::remove_all(dir_ / "out");
  fs::create_directory(dir_ / "out");
  // The relative target resolves from out, so the link points at dir_/a.pcx, the source.
  fs::create_symlink("../a.pcx", dir_ / "out" / "a.pcx");
  const Bytes a = Get("a.pcx");
  ProcessResult run = Tintra({"--to", "out", "a.pcx"});
  EXPECT_EQ(run.output, "a.pcx -> out/a.pcx: F01: is the source itself; not written!\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Get("a.pcx"), a);
  // Refusing must leave the link a link, not replaced by a regular file.
  EXPECT_TRUE(fs::is_symlink(dir_ / "out" / "a.pcx"));
}

TEST_F(TintraProgramTest, RefusesOptionsThatDoNotGoTogether) {
  Put("pic.pcx", WholePicture());
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"--report"}, "--report takes one picture"},
      {{"--report", "pic.pcx", "pic.pcx"}, "--report takes one picture"},
      {{"--json", "pic.pcx"}, "--json goes with --report"},
      {{"--to"}, "--to needs a folder"},
      {{"--to", "."}, "--to takes the pictures to convert"},
      {{"--report", "--to", ".", "pic.pcx"}, "--report and --to do not go together"},
      {{"--report", "--verbose", "pic.pcx"}, "unknown option '--verbose'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    ProcessResult run = Tintra(c.args);
    // Option errors give status 2, apart from the 1 of a failed conversion, and print only to
    // standard error.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "tintra: " + c.said + "\nTry 'tintra --help'.\n");
    // A refused command line writes no file.
    EXPECT_EQ(Listing(), std::set<std::string>{"pic.pcx"});
  }
}

// The examples of tintra(1) and the README, as a user types them.
TEST_F(TintraProgramTest, RunsTheDocumentedExamples) {
  // ppmmake and ppmtopcx make 960x400 pictures of one colour; sh -e stops at the first failing
  // command, so the last line uses || echo, because --report exits 1 for a picture that would be
  // copied.
  const std::string script =
      "ppmmake rgb:20/40/c0 960 400 | ppmtopcx -8bit > SKY.PCX\n"
      "tintra --report SKY.PCX\n"
      "tintra --report --json SKY.PCX\n"
      "mkdir -p GAME\n"
      "tintra --to GAME SKY.PCX\n"
      "ppmmake red 960 400 | ppmtopcx -24bit > PHOTO.PCX\n"
      "tintra PHOTO.PCX PHOTO2.PCX\n"
      "tintra --report PHOTO.PCX || echo \"PHOTO.PCX would not be remapped\"\n";
  // The binary's directory goes first on PATH, so the script's bare tintra runs the built program.
  const std::string path =
      fs::path(TINTRA_BINARY).parent_path().string() + ":" + std::getenv("PATH");
  // env sets PATH and then runs sh on the script in the test directory.
  ProcessResult run = RunProcess({"/usr/bin/env", "PATH=" + path, "sh", "-ec", script}, dir_);
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  // Each string only has to appear somewhere in standard output; the last one also checks that the
  // echo follows the copied-unchanged report line directly.
  for (const std::string said :
       {"SKY.PCX would be remapped.\n",
        "Pixels of colour 0: 384000 (they become the game's colour 128, shown as (122,0,122))\n",
        "\"outcome\": \"remap\"", "SKY.PCX -> GAME/SKY.PCX: All O.K!\n",
        "W02:PHOTO.PCX is a 24-bit picture (save it with 256 colours, 8 bits per pixel): copied "
        "unchanged.\n",
        "PHOTO.PCX would be copied unchanged: it is a 24-bit picture (save it with 256 colours, 8 "
        "bits per pixel).\nPHOTO.PCX would not be remapped\n"}) {
    EXPECT_NE(run.output.find(said), std::string::npos) << said;
  }
  EXPECT_EQ(Get("PHOTO2.PCX"), Get("PHOTO.PCX"));
  // The folder's copy was remapped while the source beside it stayed as it was.
  EXPECT_NE(Get("GAME/SKY.PCX"), Get("SKY.PCX"));
}

}  // namespace
}  // namespace tintra
