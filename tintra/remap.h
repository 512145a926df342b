// Palette remapping of one 960 x 400, 256-colour PCX picture, in memory.
//
// The picture's colours 0 to 79 move to palette places 32 to 79 and 96 to
// 127, the other places come from the game's own palette (`GamePalette`),
// and every pixel in the run-length stream is renumbered to match. Header,
// run structure and length stay exactly as they were. Nothing here touches
// files or prints: the caller gets a RemapReport.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tintra {

constexpr std::size_t PCX_HEADER_BYTES = 128;  // pixel data starts here
constexpr std::uint8_t PCX_MANUFACTURER = 10;
constexpr std::uint8_t PCX_VERSION = 5;
constexpr std::size_t PCX_BITS_PER_PIXEL_OFFSET = 3;
constexpr std::size_t PCX_YMAX_OFFSET = 10;
constexpr std::size_t PCX_PLANES_OFFSET = 65;
constexpr std::size_t PCX_BYTES_PER_LINE_OFFSET = 66;
// 256 colours: one plane of 8-bit palette indexes.
constexpr std::uint8_t PICTURE_BITS_PER_PIXEL = 8;
constexpr std::uint8_t PICTURE_PLANES = 1;

constexpr std::uint16_t PICTURE_LAST_LINE = 399;  // Ymax: 400 lines
constexpr std::uint16_t PICTURE_LINES = PICTURE_LAST_LINE + 1;
constexpr std::uint16_t PICTURE_LINE_BYTES = 960;

constexpr std::size_t PALETTE_COLOURS = 256;
constexpr std::size_t PALETTE_BYTES = 3 * PALETTE_COLOURS;
// The marker byte followed by the palette, at the very end of the file.
constexpr std::size_t PALETTE_TRAILER_BYTES = 1 + PALETTE_BYTES;
constexpr std::uint8_t PALETTE_MARKER = 12;

// A byte with both top bits set starts a run; its low six bits are the length.
constexpr std::uint8_t RUN_FLAGS = 0xC0;

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, PALETTE_COLOURS>;

// The game's palette. Only entries 0-31, 80-95 and 128-175 ever reach a
// converted picture; the rest are black here and never used.
extern const Palette GamePalette;

// New pixel value of each old pixel value.
using IndexMap = std::array<std::uint8_t, 256>;
IndexMap BuildIndexMap();

// The palette a converted picture gets, made from the picture's own.
Palette BuildRemappedPalette(const Palette& source);

// Why a picture is not one tintra converts, in the order it is checked. A
// picture with any of these is copied unchanged.
enum class PictureFault : std::uint8_t {
  NONE,
  TOO_SHORT,     // shorter than a PCX header
  NOT_PCX,       // the first byte is not the PCX manufacturer byte
  VERSION,       // a PCX version other than 5
  PIXEL_FORMAT,  // not one plane of 8 bits per pixel (true colour, 16 colours...)
  LINE_BYTES,    // bytes per line other than 960
  LINES,         // Ymax other than 399
  NO_PALETTE,    // no palette marker 769 bytes before the end
};

// What the header and the palette trailer say, and the first fault found.
struct PictureCheck {
  PictureFault fault = PictureFault::TOO_SHORT;
  std::uint64_t length = 0;
  std::uint8_t version = 0;
  std::uint8_t bitsPerPixel = 0;
  std::uint8_t planes = 0;
  std::uint16_t lineBytes = 0;
  std::uint16_t lastLine = 0;  // Ymax

  bool convertible() const { return fault == PictureFault::NONE; }
};

// Checks a picture from its first bytes (128 of them when there are), its
// last bytes (769 of them when there are) and its length.
PictureCheck CheckPicture(std::span<const std::uint8_t> head, std::span<const std::uint8_t> trailer,
                          std::uint64_t length);

enum RemapResult : std::uint8_t {
  REMAP_DONE = 0,          // palette and all 400 lines converted
  REMAP_NOT_OUR_PICTURE,   // header is not a 960 x 400 PCX: left unchanged
  REMAP_NO_PALETTE,        // no palette marker where it belongs: left unchanged
  REMAP_PIXELS_END_EARLY,  // converted, but the pixel data ran out before line 400
};

// A short English name of a result, for test output.
const char* RemapResultName(RemapResult result);

struct RemapReport {
  RemapResult result = REMAP_DONE;
  // Complete lines remapped, counted as a decoder reads the pixel data: a run
  // that crosses a line's end carries on into the next line.
  std::uint16_t linesDone = 0;
  PictureCheck check;  // why the picture was left unchanged, if it was
};

// Converts one picture that is handed over in pieces, in file order, so that
// a picture of any length passes through a small buffer. Whether anything
// changes is settled up front from the header and the palette trailer.
//
// The pixel walk covers the bytes from offset 128 up to, not including, the
// palette marker at length - 769; a run byte whose value would be the marker
// ends it. Neither the marker nor the palette is ever taken for pixels.
class PictureRemapper {
 public:
  // `head` holds the file's first bytes (128 of them when there are), and
  // `trailer` its last bytes (769 of them when there are).
  PictureRemapper(std::span<const std::uint8_t> head, std::span<const std::uint8_t> trailer,
                  std::uint64_t length);

  // Converts the next piece of the file in place.
  void Convert(std::span<std::uint8_t> piece);

  // The outcome, once every piece has been converted.
  RemapReport Finish() const;

 private:
  void WalkPixels(std::span<std::uint8_t> bytes);

  // REMAP_DONE when the picture is converted; otherwise every byte passes
  // through unchanged.
  RemapResult plan_ = REMAP_NOT_OUR_PICTURE;
  PictureCheck check_;
  std::uint64_t offset_ = 0;  // file offset of the next piece
  std::uint64_t marker_ = 0;  // offset of the palette marker: the pixel data ends here
  std::array<std::uint8_t, PALETTE_BYTES> palette_{};  // the converted palette, as bytes
  IndexMap map_{};
  // Where the pixel walk stands between pieces.
  std::uint16_t line_ = 0;
  unsigned count_ = 0;         // pixels so far in the current line
  std::uint64_t decoded_ = 0;  // pixels so far as a decoder counts them
  bool runValueNext_ = false;  // the last byte seen was a run byte
  // Its pixels: a decoder shows them only once their value comes, and a run
  // byte right before the palette marker has none.
  unsigned runPixelsNext_ = 0;
};

// Converts a whole PCX file held in `picture`, in place.
RemapReport RemapPicture(std::span<std::uint8_t> picture);

// The pixels of a convertible picture as a decoder shows them: 400 lines of
// 960, runs carried over line ends, read up to the palette marker.
struct PixelSurvey {
  std::array<std::uint64_t, PALETTE_COLOURS> pixels{};  // pixels of each colour
  std::uint64_t total = 0;
  std::uint16_t lines = 0;  // complete lines
};
PixelSurvey SurveyPixels(std::span<const std::uint8_t> picture);

}  // namespace tintra
