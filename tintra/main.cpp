/*
 * Entry point of the tintra command: it builds the help text from the picture size constants in
 * remap.h and hands it, with the program name, to platform::RunProgram, along with a callback that
 * runs RunTintra on the same arguments and writes to standard output.
 */
#include <cstdio>
#include <string>

#include "platform/command_line.h"
#include "tintra/program.h"
#include "tintra/remap.h"

namespace {

// Built at start-up from the remap.h constants, so the first line of the description reads "Remaps
// a 960x400, 256-colour PCX picture"; changing those constants changes the help text with them.
const std::string USAGE =
    "Usage: tintra SOURCE.PCX DEST.PCX\n"
    "       tintra --to FOLDER SOURCE.PCX...\n"
    "       tintra --report [--json] SOURCE.PCX\n"
    "Remaps a " +
    std::to_string(tintra::PICTURE_LINE_BYTES) + "x" + std::to_string(tintra::PICTURE_LINES) +
    ", " + std::to_string(tintra::PALETTE_COLOURS) +
    "-colour PCX picture for the game: its colours 0-79 move\n"
    "to palette places 32-79 and 96-127, the rest of the palette comes from the\n"
    "game's own, and every pixel is renumbered to match. The result is written to\n"
    "DEST.PCX, which may be SOURCE.PCX itself. Exit status 1 after any error.\n"
    "A picture that is not such a PCX is copied unchanged, with a warning (W02)\n"
    "that says why.\n"
    "\n"
    "  --to FOLDER  convert each SOURCE into FOLDER under its own file name, one\n"
    "               line per picture; exit status 1 if any of them failed\n"
    "  --report     write nothing; tell what converting SOURCE would do: remap or\n"
    "               copy and why, the colours its pixels use and where they move;\n"
    "               exit status 0 if it would be remapped, else 1\n"
    "  --json       with --report: the same as a JSON object\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "See tintra(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // RunTintra never treats --help or --version as options of its own: it gets argv whole, program
  // name included, and writes every message it prints to standard output.
  return platform::RunProgram(argc, argv, "tintra", USAGE.c_str(),
                              [&] { return tintra::RunTintra(argc, argv, stdout); });
}
