// A small PCX writer for the tests: pictures are made here, byte by byte,
// so each test shows exactly what it feeds the remapper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tintra/remap.h"

namespace tintra::testing {

using Bytes = std::vector<std::uint8_t>;

// A 128-byte header of an 8-bit, one-plane, run-length encoded PCX.
inline Bytes PcxHeader(std::uint16_t lastLine = PICTURE_LAST_LINE,
                       std::uint16_t lineBytes = PICTURE_LINE_BYTES) {
  Bytes header(PCX_HEADER_BYTES, 0);
  auto put16 = [&](std::size_t at, unsigned value) {
    header[at] = static_cast<std::uint8_t>(value & 0xFF);
    header[at + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  header[0] = PCX_MANUFACTURER;
  header[1] = PCX_VERSION;
  header[2] = 1;  // run-length encoding
  header[3] = 8;  // bits per pixel
  put16(4, 0);    // Xmin
  put16(6, 0);    // Ymin
  put16(8, lineBytes - 1u);
  put16(10, lastLine);
  put16(12, 72);
  put16(14, 72);
  header[65] = 1;  // planes
  put16(66, lineBytes);
  put16(68, 1);  // colour palette
  return header;
}

// Run-length encodes `pixels` line by line, runs never crossing a line, the
// way a careful writer does. Values of 192 and up always go in a run.
inline Bytes EncodePixels(const Bytes& pixels, std::size_t lineBytes) {
  Bytes stream;
  for (std::size_t start = 0; start < pixels.size(); start += lineBytes) {
    std::size_t x = 0;
    while (x < lineBytes) {
      std::uint8_t value = pixels[start + x];
      std::size_t run = 1;
      while (x + run < lineBytes && run < 63 && pixels[start + x + run] == value) ++run;
      if (run > 1 || value >= RUN_FLAGS)
        stream.push_back(static_cast<std::uint8_t>(RUN_FLAGS + run));
      stream.push_back(value);
      x += run;
    }
  }
  return stream;
}

inline Bytes PaletteBytes(const Palette& palette) {
  Bytes bytes;
  for (const Rgb& c : palette) bytes.insert(bytes.end(), {c.red, c.green, c.blue});
  return bytes;
}

// A palette whose every entry differs from every other and from the game's.
inline Palette DistinctPalette() {
  Palette palette;
  for (unsigned i = 0; i < PALETTE_COLOURS; ++i) {
    palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                  static_cast<std::uint8_t>((i * 37 + 11) & 0xFF)};
  }
  return palette;
}

// Header, pixel stream and palette trailer as one file.
inline Bytes AssemblePcx(const Bytes& header, const Bytes& stream, const Palette& palette,
                         std::uint8_t marker = PALETTE_MARKER) {
  Bytes file = header;
  file.insert(file.end(), stream.begin(), stream.end());
  file.push_back(marker);
  Bytes colours = PaletteBytes(palette);
  file.insert(file.end(), colours.begin(), colours.end());
  return file;
}

// The shortest whole picture: every line sixteen runs of 63 pixels. The
// last run overshoots the line by 48 pixels, which the next line ignores.
inline Bytes RunsOnlyStream(std::uint8_t value) {
  Bytes stream;
  for (unsigned line = 0; line < PICTURE_LINES; ++line) {
    for (int run = 0; run < 16; ++run) stream.insert(stream.end(), {0xFF, value});
  }
  return stream;
}

}  // namespace tintra::testing
