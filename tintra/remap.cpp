#include "tintra/remap.h"

#include <algorithm>

namespace tintra {
namespace {

// The game's colours, in the three blocks that reach a converted picture.
constexpr std::array<Rgb, 32> GAME_COLOURS_0 = {{
    {107, 0, 107},   {255, 255, 255}, {223, 155, 155}, {0, 103, 0},    {171, 171, 171},
    {103, 103, 103}, {0, 119, 0},     {0, 51, 0},      {255, 255, 0},  {255, 171, 0},
    {255, 0, 0},     {119, 0, 0},     {0, 255, 255},   {0, 139, 255},  {0, 0, 255},
    {0, 0, 0},       {0, 0, 0},       {0, 0, 15},      {0, 7, 27},     {0, 15, 43},
    {0, 17, 49},     {0, 19, 59},     {0, 23, 71},     {0, 31, 87},    {7, 43, 103},
    {15, 55, 123},   {31, 87, 155},   {43, 103, 175},  {55, 119, 191}, {71, 139, 207},
    {87, 159, 227},  {99, 179, 247},
}};
constexpr std::array<Rgb, 16> GAME_COLOURS_80 = {{
    {0, 27, 135},
    {0, 31, 143},
    {0, 39, 155},
    {0, 47, 167},
    {0, 59, 179},
    {0, 67, 187},
    {0, 75, 199},
    {0, 87, 211},
    {0, 99, 219},
    {0, 111, 231},
    {0, 123, 243},
    {0, 139, 255},
    {0, 155, 255},
    {0, 171, 255},
    {0, 187, 255},
    {0, 203, 255},
}};
constexpr std::array<Rgb, 48> GAME_COLOURS_128 = {{
    {122, 0, 122},   {0, 0, 14},      {0, 1, 25},      {1, 4, 35},      {1, 6, 46},
    {3, 10, 56},     {4, 15, 67},     {6, 21, 77},     {8, 26, 88},     {11, 35, 99},
    {13, 42, 109},   {16, 52, 120},   {19, 60, 129},   {23, 69, 140},   {27, 81, 150},
    {31, 91, 161},   {139, 7, 83},    {139, 7, 91},    {143, 11, 99},   {147, 15, 111},
    {151, 15, 119},  {151, 19, 131},  {155, 23, 139},  {159, 27, 151},  {163, 27, 159},
    {159, 31, 163},  {155, 35, 167},  {151, 39, 171},  {147, 43, 171},  {143, 47, 175},
    {143, 51, 179},  {139, 55, 183},  {135, 59, 183},  {131, 63, 187},  {127, 67, 191},
    {127, 71, 195},  {123, 75, 195},  {119, 79, 199},  {119, 83, 203},  {115, 87, 203},
    {111, 91, 207},  {111, 95, 211},  {111, 103, 211}, {107, 107, 215}, {111, 115, 219},
    {115, 127, 219}, {119, 135, 219}, {127, 147, 227},
}};

constexpr Palette MakeGamePalette() {
  Palette palette{};
  for (std::size_t i = 0; i < GAME_COLOURS_0.size(); ++i) palette[i] = GAME_COLOURS_0[i];
  for (std::size_t i = 0; i < GAME_COLOURS_80.size(); ++i) palette[80 + i] = GAME_COLOURS_80[i];
  for (std::size_t i = 0; i < GAME_COLOURS_128.size(); ++i) palette[128 + i] = GAME_COLOURS_128[i];
  return palette;
}

// The only multi-byte read of the format; the caller has checked the length.
std::uint16_t ReadLE16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The palette trailer must lie wholly after the header, or rewriting the
// palette would overwrite header bytes.
bool HasPaletteTrailer(std::span<const std::uint8_t> trailer, std::uint64_t length) {
  return length >= PCX_HEADER_BYTES + PALETTE_TRAILER_BYTES &&
         trailer.size() >= PALETTE_TRAILER_BYTES &&
         trailer[trailer.size() - PALETTE_TRAILER_BYTES] == PALETTE_MARKER;
}

std::uint16_t DecodedLines(std::uint64_t pixels) {
  return static_cast<std::uint16_t>(
      std::min<std::uint64_t>(pixels / PICTURE_LINE_BYTES, PICTURE_LINES));
}

}  // namespace

const Palette GamePalette = MakeGamePalette();

IndexMap BuildIndexMap() {
  IndexMap map{};  // 80 to 255 all become 0
  map[0] = 128;
  for (unsigned old = 1; old <= 47; ++old) map[old] = static_cast<std::uint8_t>(old + 32);
  for (unsigned old = 48; old <= 79; ++old) map[old] = static_cast<std::uint8_t>(old + 48);
  return map;
}

Palette BuildRemappedPalette(const Palette& source) {
  Palette palette = GamePalette;
  for (std::size_t i = 0; i <= 47; ++i) palette[32 + i] = source[i];
  for (std::size_t i = 48; i <= 79; ++i) palette[48 + i] = source[i];
  for (std::size_t i = 176; i < PALETTE_COLOURS; ++i) palette[i] = Rgb{};
  return palette;
}

PictureCheck CheckPicture(std::span<const std::uint8_t> head, std::span<const std::uint8_t> trailer,
                          std::uint64_t length) {
  PictureCheck check;
  check.length = length;
  if (head.size() < PCX_HEADER_BYTES) {
    check.fault = PictureFault::TOO_SHORT;
    return check;
  }
  check.version = head[1];
  check.bitsPerPixel = head[PCX_BITS_PER_PIXEL_OFFSET];
  check.planes = head[PCX_PLANES_OFFSET];
  check.lineBytes = ReadLE16(head, PCX_BYTES_PER_LINE_OFFSET);
  check.lastLine = ReadLE16(head, PCX_YMAX_OFFSET);
  // A 24-bit picture of 960 pixels also has 960 bytes a line (per plane):
  // only bits per pixel and planes tell it from a 256-colour one.
  if (head[0] != PCX_MANUFACTURER) {
    check.fault = PictureFault::NOT_PCX;
  } else if (check.version != PCX_VERSION) {
    check.fault = PictureFault::VERSION;
  } else if (check.bitsPerPixel != PICTURE_BITS_PER_PIXEL || check.planes != PICTURE_PLANES) {
    check.fault = PictureFault::PIXEL_FORMAT;
  } else if (check.lineBytes != PICTURE_LINE_BYTES) {
    check.fault = PictureFault::LINE_BYTES;
  } else if (check.lastLine != PICTURE_LAST_LINE) {
    check.fault = PictureFault::LINES;
  } else if (!HasPaletteTrailer(trailer, length)) {
    check.fault = PictureFault::NO_PALETTE;
  } else {
    check.fault = PictureFault::NONE;
  }
  return check;
}

const char* RemapResultName(RemapResult result) {
  switch (result) {
    case REMAP_DONE:
      return "done";
    case REMAP_NOT_OUR_PICTURE:
      return "not a 960x400 PCX";
    case REMAP_NO_PALETTE:
      return "no palette marker";
    case REMAP_PIXELS_END_EARLY:
      return "pixel data ends early";
  }
  return "unknown";
}

PictureRemapper::PictureRemapper(std::span<const std::uint8_t> head,
                                 std::span<const std::uint8_t> trailer, std::uint64_t length)
    : check_(CheckPicture(head, trailer, length)) {
  if (check_.fault == PictureFault::NO_PALETTE) {
    plan_ = REMAP_NO_PALETTE;
    return;
  }
  if (!check_.convertible()) {
    plan_ = REMAP_NOT_OUR_PICTURE;
    return;
  }
  plan_ = REMAP_DONE;
  marker_ = length - PALETTE_TRAILER_BYTES;

  std::span<const std::uint8_t> bytes = trailer.last(PALETTE_BYTES);
  Palette source;
  for (std::size_t i = 0; i < PALETTE_COLOURS; ++i) {
    source[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  }
  const Palette remapped = BuildRemappedPalette(source);
  for (std::size_t i = 0; i < PALETTE_COLOURS; ++i) {
    palette_[3 * i] = remapped[i].red;
    palette_[3 * i + 1] = remapped[i].green;
    palette_[3 * i + 2] = remapped[i].blue;
  }
  map_ = BuildIndexMap();
}

void PictureRemapper::Convert(std::span<std::uint8_t> piece) {
  const std::uint64_t start = offset_;
  const std::uint64_t end = start + piece.size();
  offset_ = end;
  if (plan_ != REMAP_DONE) return;

  // The piece's share of the pixel data, [PCX_HEADER_BYTES, marker_).
  const std::uint64_t pixelsFrom = std::max<std::uint64_t>(start, PCX_HEADER_BYTES);
  const std::uint64_t pixelsTo = std::min(end, marker_);
  if (pixelsFrom < pixelsTo) {
    WalkPixels(piece.subspan(pixelsFrom - start, pixelsTo - pixelsFrom));
  }
  // Its share of the palette, [marker_ + 1, length).
  for (std::uint64_t at = std::max(start, marker_ + 1); at < end; ++at) {
    piece[at - start] = palette_[at - marker_ - 1];
  }
}

// The walk over the run-length data. Each line counts its pixels from 0; a
// run that takes the count past the line's end is not carried over. The walk
// state is kept in locals: stores through `bytes` could alias the members.
void PictureRemapper::WalkPixels(std::span<std::uint8_t> bytes) {
  std::uint8_t* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::uint16_t line = line_;
  unsigned count = count_;
  std::uint64_t decoded = decoded_;
  std::size_t at = 0;
  if (runValueNext_ && line < PICTURE_LINES) {  // the value of a run from the last piece
    data[0] = map_[data[0]];
    runValueNext_ = false;
    decoded += runPixelsNext_;
    at = 1;
    if (count >= PICTURE_LINE_BYTES) {
      count = 0;
      line += 1;
    }
  }
  const std::uint8_t* const map = map_.data();
  while (line < PICTURE_LINES && at < size) {
    // Without branches on the byte: a literal is its own pixel, a run byte's
    // pixel value is the byte after it. Noisy pictures mix them at random.
    const unsigned byte = data[at];
    const unsigned isRun = (byte & RUN_FLAGS) == RUN_FLAGS;
    const std::size_t value = at + isRun;
    const unsigned step = isRun ? byte - RUN_FLAGS : 1;
    count += step;
    if (value == size) {  // the run's value comes with the next piece, if any
      runValueNext_ = true;
      runPixelsNext_ = step;
      break;
    }
    decoded += step;
    data[value] = map[data[value]];
    at = value + 1;
    if (count >= PICTURE_LINE_BYTES) {
      count = 0;
      line += 1;
    }
  }
  line_ = line;
  count_ = count;
  decoded_ = decoded;
}

// The walk's own line count can fall short of 400 when runs cross line ends
// although every line a decoder shows was remapped; the outcome goes by the
// decoder's count, which is never below the walk's.
RemapReport PictureRemapper::Finish() const {
  if (plan_ != REMAP_DONE) return {plan_, 0, check_};
  const std::uint16_t lines = line_ == PICTURE_LINES ? PICTURE_LINES : DecodedLines(decoded_);
  return {lines == PICTURE_LINES ? REMAP_DONE : REMAP_PIXELS_END_EARLY, lines, check_};
}

RemapReport RemapPicture(std::span<std::uint8_t> picture) {
  const std::size_t headBytes = std::min(picture.size(), PCX_HEADER_BYTES);
  const std::size_t trailerBytes = std::min(picture.size(), PALETTE_TRAILER_BYTES);
  PictureRemapper remapper(picture.first(headBytes), picture.last(trailerBytes), picture.size());
  remapper.Convert(picture);
  return remapper.Finish();
}

PixelSurvey SurveyPixels(std::span<const std::uint8_t> picture) {
  PixelSurvey survey;
  if (picture.size() < PCX_HEADER_BYTES + PALETTE_TRAILER_BYTES) return survey;
  const std::uint64_t wanted = std::uint64_t{PICTURE_LINES} * PICTURE_LINE_BYTES;
  const std::size_t end = picture.size() - PALETTE_TRAILER_BYTES;
  for (std::size_t at = PCX_HEADER_BYTES; at < end && survey.total < wanted;) {
    const std::uint8_t byte = picture[at];
    std::uint64_t count = 1;
    if ((byte & RUN_FLAGS) == RUN_FLAGS) {
      if (++at == end) break;  // a run byte without its value
      count = byte - RUN_FLAGS;
    }
    // The last run may reach past the picture's end; those pixels are not shown.
    count = std::min(count, wanted - survey.total);
    survey.pixels[picture[at]] += count;
    survey.total += count;
    ++at;
  }
  survey.lines = DecodedLines(survey.total);
  return survey;
}

}  // namespace tintra
