// PCX pictures from anywhere: the input is one picture file. It is remapped
// in memory, whole and in pieces, and by the program's own flow from a file
// on disk, both into a second file and in place; all must agree.
//
// What must hold for any input: header and length never change; a picture
// that is not converted comes out byte for byte as it went in; in a
// converted one the marker stays, every renumbered byte is below 192, the
// picture's colours 0-79 move to their new places, and converting it again
// renumbers exactly the same bytes (the run structure survives).
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "fuzz/scratch_directory.h"
#include "platform/files.h"
#include "tintra/program.h"
#include "tintra/remap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace tintra;

RemapReport ConvertInPieces(Bytes& picture, std::size_t pieceBytes) {
  const std::span<const std::uint8_t> whole(picture);
  const Bytes head(whole.begin(), whole.begin() + std::min(whole.size(), PCX_HEADER_BYTES));
  const Bytes trailer(whole.end() - std::min(whole.size(), PALETTE_TRAILER_BYTES), whole.end());
  PictureRemapper remapper(head, trailer, picture.size());
  for (std::size_t at = 0; at < picture.size(); at += pieceBytes) {
    remapper.Convert(std::span(picture).subspan(at, std::min(pieceBytes, picture.size() - at)));
  }
  return remapper.Finish();
}

// Runs the program's flow; gives its exit status and what it printed.
int RunProgram(const char* source, const char* destination, std::string& printed) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  if (out == nullptr) std::abort();
  const char* argv[] = {"tintra", source, destination};
  const int status = RunTintra(3, argv, out);
  std::fclose(out);
  printed.assign(text, size);
  std::free(text);
  return status;
}

void CheckConverted(const Bytes& before, const Bytes& after) {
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
  Bytes again = after;
  RemapPicture(again);
  for (std::size_t i = PCX_HEADER_BYTES; i < marker; ++i) {
    const bool renumbered = before[i] != after[i];
    if (renumbered && after[i] >= RUN_FLAGS) __builtin_trap();
    if (renumbered != (after[i] != again[i])) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::EnterScratchDirectory("pcxfuzz");
  const Bytes input(data, data + size);

  Bytes whole = input;
  const RemapReport report = RemapPicture(whole);
  const std::size_t head = std::min(size, PCX_HEADER_BYTES);
  if (!std::equal(input.begin(), input.begin() + head, whole.begin())) __builtin_trap();
  if (report.result == REMAP_NOT_OUR_PICTURE || report.result == REMAP_NO_PALETTE) {
    if (whole != input) __builtin_trap();
  } else {
    CheckConverted(input, whole);
  }

  // Where the pieces are cut must not matter: every byte a cut of its own,
  // and pieces of a length the input chooses.
  const std::size_t chosen = size == 0 ? 2 : 2 + data[size / 2] % 300;
  for (std::size_t pieceBytes : {std::size_t{1}, chosen}) {
    Bytes pieces = input;
    const RemapReport piecesReport = ConvertInPieces(pieces, pieceBytes);
    if (pieces != whole || piecesReport.result != report.result ||
        piecesReport.linesDone != report.linesDone) {
      __builtin_trap();
    }
  }

  // The program on real files: into a second file, and in place.
  unlink("OUT.PCX");
  if (!platform::WriteFileAtomically("IN.PCX", data, size)) std::abort();
  std::string printed;
  if (RunProgram("IN.PCX", "OUT.PCX", printed) != 0) __builtin_trap();
  Bytes written;
  const bool wrote = platform::ReadWholeFile("OUT.PCX", written);
  if (size == 0) {
    if (wrote) __builtin_trap();  // an empty source writes nothing
    return 0;
  }
  if (!wrote || written != whole || printed.find("All O.K!\n") == std::string::npos) {
    __builtin_trap();
  }
  if (RunProgram("IN.PCX", "IN.PCX", printed) != 0) __builtin_trap();
  if (!platform::ReadWholeFile("IN.PCX", written) || written != whole) __builtin_trap();
  return 0;
}
