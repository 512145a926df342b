// The real tintra binary on real files in a temporary directory: messages,
// exit status, what is written and what is left alone. netpbm's pcxtoppm
// decodes what tintra writes, and its ppmtopcx makes one of the sources.
#include <gtest/gtest.h>
#include <stdlib.h>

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

const std::string BANNER_START = "\nTarvo Plus Colour Remapper V1.0 ";

class TintraProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tintra_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void Put(const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << name;
  }
  Bytes Get(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::set<std::string> Listing() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }
  ProcessResult Tintra(const std::vector<std::string>& args, const ProcessLimits& limits = {}) {
    std::vector<std::string> argv = {TINTRA_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, dir_, limits);
  }

  fs::path dir_;
};

// What follows the banner: a blank line, the banner line, a blank line.
std::string AfterBanner(const std::string& output) {
  EXPECT_EQ(output.rfind(BANNER_START, 0), 0u) << "output: " << output;
  std::size_t end = output.find('\n', BANNER_START.size());
  if (end == std::string::npos || output.compare(end, 2, "\n\n") != 0) {
    ADD_FAILURE() << "banner not followed by a blank line: " << output;
    return output;
  }
  return output.substr(end + 2);
}

Bytes WholePicture() {
  return AssemblePcx(PcxHeader(), RunsOnlyStream(5), DistinctPalette());
}

TEST_F(TintraProgramTest, ReportsEachOutcome) {
  // Ten whole lines and a pixel of the eleventh.
  const Bytes allLines = RunsOnlyStream(1);
  const Bytes shortPicture = AssemblePcx(
      PcxHeader(), Bytes(allLines.begin(), allLines.begin() + 10 * 32 + 1), DistinctPalette());
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"pic.pcx", WholePicture()}, {"empty.pcx", {}}, {"short.pcx", shortPicture}};
  const std::set<std::string> before = {"pic.pcx", "empty.pcx", "short.pcx", "sub"};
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (const auto& [name, bytes] : files) Put(name, bytes);
    fs::create_directory(dir_ / "sub");

    ProcessResult run = Tintra(c.args);

    EXPECT_EQ(AfterBanner(run.output), c.said);
    EXPECT_EQ(run.status, c.status);
    std::set<std::string> expected = before;
    expected.insert(c.created.begin(), c.created.end());
    EXPECT_EQ(Listing(), expected);  // also: no temporary left behind
    for (const auto& [name, bytes] : files) EXPECT_EQ(Get(name), bytes) << name << " changed";
    if (c.created.count("out.pcx") != 0) {
      EXPECT_EQ(Get("out.pcx").size(), Get(c.args[0]).size());
    }
  }
}

TEST_F(TintraProgramTest, ConvertsInPlace) {
  Put("pic.pcx", WholePicture());
  Put("copy.pcx", WholePicture());
  ASSERT_EQ(Tintra({"copy.pcx", "out.pcx"}).status, 0);

  ProcessResult run = Tintra({"pic.pcx", "pic.pcx"});

  EXPECT_EQ(AfterBanner(run.output), "Writing File...\nAll O.K!\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(Get("pic.pcx"), WholePicture());
  EXPECT_EQ(Get("pic.pcx"), Get("out.pcx"));
  EXPECT_EQ(Listing(), (std::set<std::string>{"pic.pcx", "copy.pcx", "out.pcx"}));
}

TEST_F(TintraProgramTest, CopiesOtherPicturesByteForByte) {
  Bytes noMarker = WholePicture();
  noMarker[noMarker.size() - PALETTE_TRAILER_BYTES] = 0;
  const struct {
    const char* name;
    Bytes picture;
  } cases[] = {
      {"480 lines", AssemblePcx(PcxHeader(479), RunsOnlyStream(5), DistinctPalette())},
      {"640 bytes per line",
       AssemblePcx(PcxHeader(399, 640), RunsOnlyStream(5), DistinctPalette())},
      {"no palette marker", noMarker},
      {"one byte", {PCX_MANUFACTURER}},
      {"header only", PcxHeader()},
      {"marker without a whole palette",
       [] {
         Bytes b = PcxHeader();
         b.insert(b.end(), {0xC5, 0x01, PALETTE_MARKER, 0x10, 0x20, 0x30});
         return b;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put("in.pcx", c.picture);
    ProcessResult run = Tintra({"in.pcx", "out.pcx"});
    EXPECT_EQ(AfterBanner(run.output), "Writing File...\nAll O.K!\n");
    EXPECT_EQ(run.status, 0);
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
    limits.fileSize = 4096;

    ProcessResult run = Tintra({"pic.pcx", c.destination}, limits);

    EXPECT_EQ(AfterBanner(run.output), "Writing File...\nF01:" + c.destination + " not saved!");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Get(c.destination), c.before);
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
    if (fs::is_regular_file(candidate, error) && fs::file_size(candidate, error) > 128) {
      source = candidate;
      break;
    }
  }
  if (source.empty()) GTEST_SKIP() << "no file under /sys here that claims more than it holds";

  ProcessResult run = Tintra({source, "out.pcx"});

  EXPECT_EQ(AfterBanner(run.output), "F01:" + source + " cannot be read!");
  EXPECT_EQ(run.status, 1);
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
  in.get();  // the single whitespace before the samples
  const std::size_t offset = static_cast<std::size_t>(in.tellg());
  const std::size_t size = static_cast<std::size_t>(image.width) * image.height * 3;
  if (data.size() < offset + size) return false;
  image.rgb.assign(data.begin() + offset, data.begin() + offset + size);
  return true;
}

Image Decode(const fs::path& dir, const std::string& name) {
  Image image;
  const std::string decoder = PCXTOPPM_PROGRAM;
  if (decoder.empty()) {
    ADD_FAILURE() << "pcxtoppm not found: install the netpbm package";
    return image;
  }
  ProcessResult run = RunProcess({decoder, name}, dir);
  EXPECT_EQ(run.status, 0) << "pcxtoppm failed on " << name;
  EXPECT_TRUE(ParsePpm(run.output, image)) << "pcxtoppm gave no P6 image for " << name;
  return image;
}

Rgb PixelAt(const Image& image, std::size_t index) {
  return {image.rgb[3 * index], image.rgb[3 * index + 1], image.rgb[3 * index + 2]};
}

TEST_F(TintraProgramTest, DecodedPictureKeepsColours1To79) {
  // Every value 0-255 appears, in literals and runs; values of 192 and up
  // take two bytes each, so the file is larger than 393216 bytes.
  Bytes pixels(std::size_t{PICTURE_LINES} * PICTURE_LINE_BYTES);
  for (unsigned y = 0; y < PICTURE_LINES; ++y) {
    for (unsigned x = 0; x < PICTURE_LINE_BYTES; ++x) {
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
  EXPECT_TRUE(std::equal(source.begin(), source.begin() + PCX_HEADER_BYTES, written.begin()));

  const Image before = Decode(dir_, "src.pcx");
  const Image after = Decode(dir_, "out.pcx");
  ASSERT_EQ(before.width, 960);
  ASSERT_EQ(before.height, 400);
  ASSERT_EQ(after.width, 960);
  ASSERT_EQ(after.height, 400);

  int wrong = 0;
  for (std::size_t i = 0; i < pixels.size() && wrong < 10; ++i) {
    const std::uint8_t value = pixels[i];
    // The decoder must see the picture as written, or the rest means nothing.
    if (PixelAt(before, i) != palette[value]) {
      ADD_FAILURE() << "source decodes wrongly at pixel " << i;
      ++wrong;
    }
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
      const Rgb& c = colours[(x / 3 * 7 + y * 13) & 0xFF];
      ppm.append({static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)});
    }
  }
  std::ofstream(dir_ / "src.ppm", std::ios::binary) << ppm;
  ProcessResult encoded = RunProcess({encoder, "-8bit", "src.ppm"}, dir_);
  ASSERT_EQ(encoded.status, 0);
  Put("src.pcx", Bytes(encoded.output.begin(), encoded.output.end()));

  ProcessResult run = Tintra({"src.pcx", "out.pcx"});
  ASSERT_EQ(AfterBanner(run.output), "Writing File...\nAll O.K!\n");

  // Where the encoder put each colour in its palette.
  const Bytes source = Get("src.pcx");
  std::map<std::array<std::uint8_t, 3>, int> indexOf;
  const std::size_t paletteAt = source.size() - PALETTE_BYTES;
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
    const int index = indexOf.at({was.red, was.green, was.blue});
    if (index < 1 || index > 79) continue;
    ++kept;
    if (PixelAt(after, i) != was) {
      ADD_FAILURE() << "pixel " << i << " of colour " << index << " changed";
      ++wrong;
    }
  }
  EXPECT_GT(kept, 0) << "no pixel of colours 1 to 79: the test shows nothing";
}

}  // namespace
}  // namespace tintra
