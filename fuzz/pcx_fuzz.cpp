// PCX pictures from anywhere: the input is one picture file. It is remapped
// in memory, whole and in pieces as the program streams a file through the
// remapper; all must agree. Nothing touches the disk.
//
// What must hold for any input: header and length never change; a picture
// that is not converted comes out byte for byte as it went in; in a
// converted one the marker stays, every renumbered byte is below 192, the
// picture's colours 0-79 move to their new places, and converting it again
// renumbers exactly the same bytes (the run structure survives); and the
// pixel survey behind --report counts as many lines as the conversion.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "tintra/remap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace tintra;

// The buffers live across inputs: a picture is some 14 KB and every input
// would otherwise allocate and copy four of them afresh.
struct Buffers {
  Bytes whole, pieces, again;
};

RemapReport ConvertInPieces(Bytes& picture, std::size_t pieceBytes) {
  const std::span<const std::uint8_t> whole(picture);
  const std::span<const std::uint8_t> head = whole.first(std::min(whole.size(), PCX_HEADER_BYTES));
  const std::span<const std::uint8_t> trailer =
      whole.last(std::min(whole.size(), PALETTE_TRAILER_BYTES));
  PictureRemapper remapper(head, trailer, picture.size());
  for (std::size_t at = 0; at < picture.size(); at += pieceBytes) {
    remapper.Convert(std::span(picture).subspan(at, std::min(pieceBytes, picture.size() - at)));
  }
  return remapper.Finish();
}

void CheckConverted(std::span<const std::uint8_t> before, const Bytes& after, Bytes& again) {
  const std::size_t marker = before.size() - PALETTE_TRAILER_BYTES;
  if (after[marker] != PALETTE_MARKER) __builtin_trap();
  const std::uint8_t* source = before.data() + marker + 1;
  const std::uint8_t* palette = after.data() + marker + 1;
  if (std::memcmp(palette + 3 * 32, source, 3 * 48) != 0 ||
      std::memcmp(palette + 3 * 96, source + 3 * 48, 3 * 32) != 0) {
    __builtin_trap();
  }

  // No pixel value keeps its number, so the renumbered bytes are exactly the
  // pixel values the walk met; a second pass must meet the same ones.
  again = after;
  RemapPicture(again);
  for (std::size_t i = PCX_HEADER_BYTES; i < marker; ++i) {
    const bool renumbered = before[i] != after[i];
    if (renumbered && after[i] >= RUN_FLAGS) __builtin_trap();
    if (renumbered != (after[i] != again[i])) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Buffers buffers;
  const std::span<const std::uint8_t> input(data, size);

  Bytes& whole = buffers.whole;
  whole.assign(input.begin(), input.end());
  const RemapReport report = RemapPicture(whole);
  const std::size_t head = std::min(size, PCX_HEADER_BYTES);
  if (!std::equal(input.begin(), input.begin() + head, whole.begin())) __builtin_trap();
  if (report.result == REMAP_NOT_OUR_PICTURE || report.result == REMAP_NO_PALETTE) {
    if (!std::equal(whole.begin(), whole.end(), input.begin(), input.end())) __builtin_trap();
  } else {
    CheckConverted(input, whole, buffers.again);
    // --report counts the lines as the conversion's warning does.
    if (SurveyPixels(input).lines != report.linesDone) __builtin_trap();
  }

  // Where the pieces are cut must not matter: pieces of a length the input
  // chooses, from single bytes up to 300.
  const std::size_t pieceBytes = size == 0 ? 1 : 1 + data[size / 2] % 300;
  Bytes& pieces = buffers.pieces;
  pieces.assign(input.begin(), input.end());
  const RemapReport piecesReport = ConvertInPieces(pieces, pieceBytes);
  if (pieces != whole || piecesReport.result != report.result ||
      piecesReport.linesDone != report.linesDone) {
    __builtin_trap();
  }
  return 0;
}
