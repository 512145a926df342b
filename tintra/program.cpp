#include "tintra/program.h"

#include <algorithm>
#include <cstdint>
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

const char* const BANNER = "\nTarvo Plus Colour Remapper V1.0 tintra - palette remapper\n\n";

// Reads `count` bytes at `offset` into `bytes`; false on a short read.
bool ReadExactly(const platform::InputFile& file, std::uint64_t offset, std::size_t count,
                 std::vector<std::uint8_t>& bytes) {
  bytes.resize(count);
  return file.ReadAt(offset, bytes.data(), count) == count;
}

enum class CopyOutcome { COPIED, READ_FAILED, WRITE_FAILED };

// Streams the source through the remapper into the destination. Nothing
// appears under the destination's name until every byte is written and
// flushed, so a failure never leaves a half-written picture, even in place.
CopyOutcome ConvertInto(const platform::InputFile& source, std::uint64_t length,
                        PictureRemapper& remapper, const std::string& destination) {
  platform::AtomicFileWriter writer;
  if (!writer.Create(destination)) return CopyOutcome::WRITE_FAILED;
  std::vector<std::uint8_t> piece(
      static_cast<std::size_t>(std::min<std::uint64_t>(length, PIECE_BYTES)));
  for (std::uint64_t offset = 0; offset < length;) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(length - offset, PIECE_BYTES));
    if (source.ReadAt(offset, piece.data(), count) != count) return CopyOutcome::READ_FAILED;
    remapper.Convert(std::span(piece.data(), count));
    if (!writer.Write(piece.data(), count)) return CopyOutcome::WRITE_FAILED;
    offset += count;
  }
  return writer.Commit() ? CopyOutcome::COPIED : CopyOutcome::WRITE_FAILED;
}

}  // namespace

int RunTintra(int argc, const char* const* argv, std::FILE* out) {
  std::fputs(BANNER, out);
  if (argc < 3) {
    std::fputs("Usage: Sourcefile Dstfile\n", out);
    return 1;
  }
  const std::string source = argv[1];
  const std::string destination = argv[2];

  platform::InputFile file;
  std::uint64_t length = 0;
  if (!file.Open(source) || !file.Length(length)) {
    std::fprintf(out, "F01:%s does not exist!", source.c_str());
    return 1;
  }
  // An empty file is no picture: refused like a missing one, not passed
  // silently as a success that writes nothing.
  if (length == 0) {
    std::fprintf(out, "F01:%s is empty!", source.c_str());
    return 1;
  }

  // The header and the palette trailer settle what the conversion does.
  std::vector<std::uint8_t> head;
  std::vector<std::uint8_t> trailer;
  const std::size_t trailerBytes = std::min<std::uint64_t>(length, PALETTE_TRAILER_BYTES);
  if (!ReadExactly(file, 0, std::min<std::uint64_t>(length, PCX_HEADER_BYTES), head) ||
      !ReadExactly(file, length - trailerBytes, trailerBytes, trailer)) {
    std::fprintf(out, "F01:%s cannot be read!", source.c_str());
    return 1;
  }
  PictureRemapper remapper(head, trailer, length);

  std::fputs("Writing File...\n", out);
  switch (ConvertInto(file, length, remapper, destination)) {
    case CopyOutcome::READ_FAILED:
      std::fprintf(out, "F01:%s cannot be read!", source.c_str());
      return 1;
    case CopyOutcome::WRITE_FAILED:
      std::fprintf(out, "F01:%s not saved!", destination.c_str());
      return 1;
    case CopyOutcome::COPIED:
      break;
  }
  const RemapReport report = remapper.Finish();
  if (report.result == REMAP_PIXELS_END_EARLY) {
    std::fprintf(out, "W01:%s pixel data ends after %u of %u lines; remapped up to there.\n",
                 source.c_str(), static_cast<unsigned>(report.linesDone),
                 static_cast<unsigned>(PICTURE_LINES));
  }
  std::fputs("All O.K!\n", out);
  return 0;
}

}  // namespace tintra
