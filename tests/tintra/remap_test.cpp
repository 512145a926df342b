// The remap from memory: index map, palette, pixel walk, pictures it must
// leave alone, and a corruption sweep that must never read outside the file.
#include "tintra/remap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "tests/tintra/test_pictures.h"

namespace tintra {
namespace {

using testing::AssemblePcx;
using testing::Bytes;
using testing::DistinctPalette;
using testing::PcxHeader;
using testing::RunsOnlyStream;

constexpr std::size_t STREAM_START = PCX_HEADER_BYTES;

// Runs the remap on an exactly sized heap copy, so that a read or write one
// byte outside the picture shows up under AddressSanitizer.
RemapReport RemapExactCopy(Bytes& picture) {
  std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[picture.size()]);
  std::copy(picture.begin(), picture.end(), exact.get());
  RemapReport report = RemapPicture(std::span(exact.get(), picture.size()));
  std::copy(exact.get(), exact.get() + picture.size(), picture.begin());
  return report;
}

Palette PaletteOf(const Bytes& picture) {
  Palette palette;
  const std::size_t at = picture.size() - PALETTE_BYTES;
  for (std::size_t i = 0; i < PALETTE_COLOURS; ++i) {
    palette[i] = {picture[at + 3 * i], picture[at + 3 * i + 1], picture[at + 3 * i + 2]};
  }
  return palette;
}

TEST(IndexMapTest, RenumbersEachRange) {
  const IndexMap map = BuildIndexMap();
  const struct {
    int from;
    int to;
  } cases[] = {{0, 128},  {1, 33}, {2, 34},  {47, 79}, {48, 96}, {49, 97},
               {79, 127}, {80, 0}, {128, 0}, {191, 0}, {192, 0}, {255, 0}};
  for (const auto& c : cases) EXPECT_EQ(map[c.from], c.to) << "old value " << c.from;
  // A renumbered literal must never turn into a run byte.
  for (int old = 0; old < 256; ++old) EXPECT_LT(map[old], RUN_FLAGS) << "old value " << old;
}

TEST(GamePaletteTest, KeepsTheGameColoursAtTheEdgesOfEachBlock) {
  const struct {
    int entry;
    Rgb colour;
  } cases[] = {{0, {107, 0, 107}},  {15, {0, 0, 0}},       {31, {99, 179, 247}},
               {80, {0, 27, 135}},  {95, {0, 203, 255}},   {128, {122, 0, 122}},
               {144, {139, 7, 83}}, {175, {127, 147, 227}}};
  for (const auto& c : cases) EXPECT_EQ(GamePalette[c.entry], c.colour) << "entry " << c.entry;
}

TEST(RemappedPaletteTest, MovesColours0To79AndFillsTheRestFromTheGame) {
  const Palette source = DistinctPalette();
  const Palette result = BuildRemappedPalette(source);
  for (int i = 0; i < 256; ++i) {
    Rgb expected;
    if (i < 32 || (i >= 80 && i < 96) || (i >= 128 && i < 176)) {
      expected = GamePalette[i];
    } else if (i < 80) {
      expected = source[i - 32];
    } else if (i < 128) {
      expected = source[i - 48];
    }  // 176 and up: black
    EXPECT_EQ(result[i], expected) << "entry " << i;
  }
}

TEST(RemapPictureTest, ConvertsWholePictureKeepingLengthAndHeader) {
  const Bytes header = PcxHeader();
  Bytes picture = AssemblePcx(header, RunsOnlyStream(5), DistinctPalette());
  const std::size_t length = picture.size();

  RemapReport report = RemapExactCopy(picture);

  EXPECT_EQ(report.result, REMAP_DONE) << RemapResultName(report.result);
  EXPECT_EQ(report.linesDone, PICTURE_LINES);
  ASSERT_EQ(picture.size(), length);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), picture.begin()));
  EXPECT_EQ(picture[length - PALETTE_TRAILER_BYTES], PALETTE_MARKER);
  EXPECT_EQ(PaletteOf(picture), BuildRemappedPalette(DistinctPalette()));
  for (std::size_t at = STREAM_START; at < length - PALETTE_TRAILER_BYTES; at += 2) {
    ASSERT_EQ(picture[at], 0xFF) << "run byte at " << at;
    ASSERT_EQ(picture[at + 1], 37) << "run value at " << at + 1;
  }
}

// The start of the first line, before and after. What follows it is left
// out, so these walks end early; only the renumbering is looked at here.
TEST(RemapPictureTest, RenumbersLiteralsAndRunValuesButNotRunLengths) {
  const struct {
    const char* name;
    Bytes before;
    Bytes after;
  } cases[] = {
      {"literal edges", {0, 1, 47, 48, 79, 80, 191}, {128, 33, 79, 96, 127, 0, 0}},
      {"run of five", {0xC5, 0x0A}, {0xC5, 0x2A}},
      {"run of one", {0xC1, 0x30}, {0xC1, 0x60}},
      {"run value that looks like a run", {0xC1, 0xFF, 0x07}, {0xC1, 0x00, 0x27}},
      {"run of nothing still has a value", {0xC0, 0x05, 0x05}, {0xC0, 0x25, 0x25}},
      {"longest run", {0xFF, 0x4F, 0x4F}, {0xFF, 0x7F, 0x7F}},
  };
  for (const auto& c : cases) {
    Bytes picture = AssemblePcx(PcxHeader(), c.before, DistinctPalette());
    RemapReport report = RemapExactCopy(picture);
    EXPECT_EQ(report.result, REMAP_PIXELS_END_EARLY) << c.name;
    Bytes stream(picture.begin() + STREAM_START, picture.begin() + STREAM_START + c.after.size());
    EXPECT_EQ(stream, c.after) << c.name;
  }
}

Bytes Repeat(const Bytes& unit, std::size_t times) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each line counts its own pixels from 0; the walk stops after 400 lines and
// not at a later byte. Bytes between the last line and the marker stay as is.
TEST(RemapPictureTest, WalksExactlyFourHundredLines) {
  const struct {
    const char* name;
    Bytes line;          // one line, repeated 400 times
    Bytes lineRemapped;  // the same after the remap
  } cases[] = {
      {"runs overshooting the line end", Repeat({0xFF, 0x03}, 16), Repeat({0xFF, 0x23}, 16)},
      {"runs ending on the line end", Concat(Repeat({0xFF, 0x02}, 15), {0xCF, 0x02}),
       Concat(Repeat({0xFF, 0x22}, 15), {0xCF, 0x22})},
      {"literals only", Bytes(960, 0x01), Bytes(960, 0x21)},
      {"literals, then a run over the line end", Concat(Bytes(959, 0x01), {0xC2, 0x01}),
       Concat(Bytes(959, 0x21), {0xC2, 0x21})},
  };
  const Bytes notPixels = {0x01, 0xC3, 0x01, PALETTE_MARKER};
  for (const auto& c : cases) {
    const Bytes stream = Concat(Repeat(c.line, PICTURE_LINES), notPixels);
    const Bytes expected = Concat(Repeat(c.lineRemapped, PICTURE_LINES), notPixels);
    Bytes picture = AssemblePcx(PcxHeader(), stream, DistinctPalette());
    RemapReport report = RemapExactCopy(picture);
    EXPECT_EQ(report.result, REMAP_DONE) << c.name << ": " << RemapResultName(report.result);
    EXPECT_EQ(report.linesDone, PICTURE_LINES) << c.name;
    Bytes got(picture.begin() + STREAM_START, picture.end() - PALETTE_TRAILER_BYTES);
    EXPECT_EQ(got, expected) << c.name;
  }
}

// Runs that cross line ends: a decoder carries the rest of a run into the
// next line, so all 400 lines are there although the walk, which drops the
// rest, counts fewer by the marker.
TEST(RemapPictureTest, CountsLinesAsADecoderReadsThem) {
  const std::uint64_t pixels = std::uint64_t{PICTURE_LINES} * PICTURE_LINE_BYTES;
  const struct {
    const char* name;
    Bytes stream;
    RemapResult result;
    std::uint16_t linesDone;
  } cases[] = {
      // 6095 runs of 63 and one of 15: exactly 400 lines of 960.
      {"whole picture", Concat(Repeat({0xFF, 0x01}, pixels / 63), {0xCF, 0x01}), REMAP_DONE,
       PICTURE_LINES},
      {"one pixel short", Concat(Repeat({0xFF, 0x01}, pixels / 63), {0xCE, 0x01}),
       REMAP_PIXELS_END_EARLY, PICTURE_LAST_LINE},
      // The last run's value would be the palette marker: no pixels.
      {"last run without its value", Concat(Repeat({0xFF, 0x01}, pixels / 63), {0xCF}),
       REMAP_PIXELS_END_EARLY, PICTURE_LAST_LINE},
      {"just over half the picture", Repeat({0xFF, 0x01}, pixels / 2 / 63 + 1),
       REMAP_PIXELS_END_EARLY, 200},
  };
  for (const auto& c : cases) {
    Bytes picture = AssemblePcx(PcxHeader(), c.stream, DistinctPalette());
    RemapReport report = RemapExactCopy(picture);
    EXPECT_EQ(report.result, c.result) << c.name << ": " << RemapResultName(report.result);
    EXPECT_EQ(report.linesDone, c.linesDone) << c.name;
    const PixelSurvey survey = SurveyPixels(AssemblePcx(PcxHeader(), c.stream, DistinctPalette()));
    EXPECT_EQ(survey.lines, c.linesDone) << c.name;
  }
}

// Pixel data that ends before line 400: remapped up to there, the palette
// converted, and the marker and palette never walked as pixels.
TEST(RemapPictureTest, StopsAtThePaletteWhenPixelDataEndsEarly) {
  const Bytes tenLines = Repeat({0xFF, 0x01}, 16 * 10);
  const struct {
    const char* name;
    Bytes stream;
    std::uint16_t linesDone;
    Bytes lastRemapped;  // the stream's last bytes after the remap
  } cases[] = {
      {"no pixel data", {}, 0, {}},
      {"ten lines", tenLines, 10, {0xFF, 0x21}},
      {"literal in line 11", Concat(tenLines, {0x02}), 10, {0xFF, 0x21, 0x22}},
      {"run byte right before the marker", Concat(tenLines, {0xC4}), 10, {0xFF, 0x21, 0xC4}},
  };
  for (const auto& c : cases) {
    Bytes picture = AssemblePcx(PcxHeader(), c.stream, DistinctPalette());
    RemapReport report = RemapExactCopy(picture);
    EXPECT_EQ(report.result, REMAP_PIXELS_END_EARLY) << c.name;
    EXPECT_EQ(report.linesDone, c.linesDone) << c.name;
    const std::size_t marker = picture.size() - PALETTE_TRAILER_BYTES;
    EXPECT_EQ(picture[marker], PALETTE_MARKER) << c.name;
    EXPECT_EQ(PaletteOf(picture), BuildRemappedPalette(DistinctPalette())) << c.name;
    Bytes last(picture.begin() + marker - c.lastRemapped.size(), picture.begin() + marker);
    EXPECT_EQ(last, c.lastRemapped) << c.name;
  }
}

TEST(RemapPictureTest, LeavesOtherPicturesUnchanged) {
  const Bytes whole = AssemblePcx(PcxHeader(), RunsOnlyStream(5), DistinctPalette());
  auto withByte = [&](std::size_t at, std::uint8_t value) {
    Bytes b = whole;
    b[at] = value;
    return b;
  };
  const struct {
    const char* name;
    Bytes picture;
    RemapResult result;
  } cases[] = {
      {"empty", {}, REMAP_NOT_OUR_PICTURE},
      {"one byte", {PCX_MANUFACTURER}, REMAP_NOT_OUR_PICTURE},
      {"header cut short", Bytes(whole.begin(), whole.begin() + 127), REMAP_NOT_OUR_PICTURE},
      {"manufacturer 11", withByte(0, 11), REMAP_NOT_OUR_PICTURE},
      {"version 3", withByte(1, 3), REMAP_NOT_OUR_PICTURE},
      {"Ymax 479", AssemblePcx(PcxHeader(479), RunsOnlyStream(5), DistinctPalette()),
       REMAP_NOT_OUR_PICTURE},
      {"Ymax 655", withByte(11, 2), REMAP_NOT_OUR_PICTURE},
      {"640 bytes per line", AssemblePcx(PcxHeader(399, 640), RunsOnlyStream(5), DistinctPalette()),
       REMAP_NOT_OUR_PICTURE},
      // 960 pixels of three or four planes also make 960 bytes a line.
      {"24 bits: three planes", withByte(PCX_PLANES_OFFSET, 3), REMAP_NOT_OUR_PICTURE},
      {"32 bits: four planes", withByte(PCX_PLANES_OFFSET, 4), REMAP_NOT_OUR_PICTURE},
      {"4 bits per pixel", withByte(PCX_BITS_PER_PIXEL_OFFSET, 4), REMAP_NOT_OUR_PICTURE},
      {"header only", PcxHeader(), REMAP_NO_PALETTE},
      {"no marker", withByte(whole.size() - PALETTE_TRAILER_BYTES, 0), REMAP_NO_PALETTE},
      {"marker byte without a whole palette", Concat(PcxHeader(), {0x01, PALETTE_MARKER, 1, 2, 3}),
       REMAP_NO_PALETTE},
      {"palette would overlap the header",
       [] {
         Bytes b = PcxHeader();
         b[127] = PALETTE_MARKER;
         b.resize(127 + 769);
         return b;
       }(),
       REMAP_NO_PALETTE},
  };
  for (const auto& c : cases) {
    Bytes picture = c.picture;
    RemapReport report = RemapExactCopy(picture);
    EXPECT_EQ(report.result, c.result) << c.name << ": " << RemapResultName(report.result);
    EXPECT_EQ(picture, c.picture) << c.name;
  }
}

// The program hands the picture over in pieces; where they are cut must not
// matter, least of all between a run byte and its value.
TEST(PictureRemapperTest, ConvertsInPiecesExactlyAsWhole) {
  Bytes pixels(std::size_t{PICTURE_LINES} * PICTURE_LINE_BYTES);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 / 3);
  const Bytes mixed = testing::EncodePixels(pixels, PICTURE_LINE_BYTES);
  const struct {
    const char* name;
    Bytes picture;
  } pictures[] = {
      {"literals and runs", AssemblePcx(PcxHeader(), mixed, DistinctPalette())},
      {"runs only", AssemblePcx(PcxHeader(), RunsOnlyStream(0xC8), DistinctPalette())},
      {"run byte before the marker",
       AssemblePcx(PcxHeader(), Concat(Repeat({0xFF, 0xC8}, 33), {0xC4}), DistinctPalette())},
      {"no marker", AssemblePcx(PcxHeader(), mixed, DistinctPalette(), 0)},
  };
  for (const auto& p : pictures) {
    Bytes whole = p.picture;
    const RemapReport wholeReport = RemapExactCopy(whole);
    for (std::size_t pieceBytes : {1, 2, 3, 127, 128, 129, 769, 4096, 65536}) {
      Bytes picture = p.picture;
      PictureRemapper remapper(std::span(p.picture).first(PCX_HEADER_BYTES),
                               std::span(p.picture).last(PALETTE_TRAILER_BYTES), picture.size());
      for (std::size_t at = 0; at < picture.size(); at += pieceBytes) {
        remapper.Convert(std::span(picture).subspan(at, std::min(pieceBytes, picture.size() - at)));
      }
      const RemapReport report = remapper.Finish();
      EXPECT_EQ(report.result, wholeReport.result) << p.name << ", pieces of " << pieceBytes;
      EXPECT_EQ(report.linesDone, wholeReport.linesDone) << p.name << ", pieces of " << pieceBytes;
      EXPECT_TRUE(picture == whole) << p.name << ", pieces of " << pieceBytes;
    }
  }
}

// Truncations and single-byte changes of a valid picture: nothing outside
// the file is touched (AddressSanitizer watches), the header never changes,
// a picture left alone is left wholly alone, and a marker stays a marker.
// Every position near the header and the palette is tried, and every 11th
// in between, where one run looks much like the next.
TEST(RemapPictureTest, SurvivesTruncationAndCorruption) {
  Bytes stream = RunsOnlyStream(0x07);
  for (std::size_t i = 0; i < 400; ++i) stream[i] = static_cast<std::uint8_t>(i * 7);
  const Bytes valid = AssemblePcx(PcxHeader(), stream, DistinctPalette());
  const std::size_t marker = valid.size() - PALETTE_TRAILER_BYTES;
  auto tried = [&](std::size_t at) {
    return at < PCX_HEADER_BYTES + 128 || (at + 128 > marker && at < marker + 32) ||
           at + 16 > valid.size() || at % 11 == 0;
  };

  auto check = [](const Bytes& before, const char* what, std::size_t where) {
    Bytes picture = before;
    RemapReport report = RemapExactCopy(picture);
    ASSERT_EQ(picture.size(), before.size()) << what << where;
    const std::size_t header = std::min(before.size(), PCX_HEADER_BYTES);
    ASSERT_TRUE(std::equal(before.begin(), before.begin() + header, picture.begin()))
        << what << where;
    if (report.result == REMAP_NOT_OUR_PICTURE || report.result == REMAP_NO_PALETTE) {
      ASSERT_EQ(picture, before) << what << where;
    } else {
      ASSERT_EQ(picture[picture.size() - PALETTE_TRAILER_BYTES], PALETTE_MARKER) << what << where;
    }
  };
  for (std::size_t length = 0; length <= valid.size(); ++length) {
    if (!tried(length)) continue;
    check(Bytes(valid.begin(), valid.begin() + length), "cut to ", length);
    if (length >= PCX_HEADER_BYTES && length < marker) {  // keep the palette trailer
      Bytes shortened(valid.begin(), valid.begin() + length);
      shortened.insert(shortened.end(), valid.begin() + marker, valid.end());
      check(shortened, "pixel data cut to ", length);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (std::size_t at = 0; at < valid.size(); ++at) {
    if (!tried(at)) continue;
    for (std::uint8_t value : {std::uint8_t{0xFF}, std::uint8_t{0xC0}, PALETTE_MARKER}) {
      Bytes changed = valid;
      changed[at] = value;
      check(changed, "changed byte ", at);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace tintra
