// The file and directory browser behind the file boxes.
//
// A box with a DIRECTORY line lists the subdirectories of the current
// directory and the files matching its DOS wildcard patterns. Names are shown
// as DOS shows them: upper case, at most 12 characters. Picking a name always
// looks it up again in its directory without regard to letter case
// (platform::ResolvePathIgnoringCase), so a listed name opens the file shown.
// This file tree has no drive letters: the one tree is drive 1 and no drive
// rows are ever listed, though the drive kind and its code paths remain.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "klavonex/bank/bank.h"

namespace klavonex {

constexpr std::uint8_t KIND_DIRECTORY = 0;
constexpr std::uint8_t KIND_FILE = 1;
constexpr std::uint8_t KIND_DRIVE = 2;

constexpr std::uint16_t LIST_CAPACITY = 1000;
// Rows a file box shows; the scroll verbs count with it.
constexpr std::uint16_t LIST_ROWS = 10;
constexpr std::size_t DIRECTORY_FIELD_CHARS = 30;

struct FileListEntry {
  NameField name{};        // upper case, blank padded, NUL at the end
  std::uint32_t size = 0;  // bytes of a file; the number of a drive (1 = A)
  std::uint8_t kind = KIND_FILE;
};

struct FileList {
  std::array<FileListEntry, LIST_CAPACITY> entries{};
  std::uint16_t count = 0;
  std::uint16_t top = 0;  // entry shown on the first visible row
};

// One entry of the current directory that a row may show.
struct DirectoryEntry {
  std::string shown;  // upper case
  std::uint32_t size = 0;
  std::uint8_t kind = KIND_FILE;
};

// The directory service behind the file boxes: the directories and regular
// files of the current directory that can be listed, in directory order.
using DirectoryScanner = std::vector<DirectoryEntry> (*)();
// The real one. Of names that differ only in letter case, only the one that
// a look-up of the shown name finds is kept (the exact upper case spelling,
// else the first in directory order), so that picking a row opens just what
// it shows.
std::vector<DirectoryEntry> ScanCurrentDirectory();

// The browser's state for the whole run; a later file box overwrites the
// listing of an earlier one.
struct FileBrowser {
  FileList fileList;
  // The selected name: 12 blanks after every fresh listing; all NULs before
  // the first one.
  NameField fileNameField{};
  std::array<char, DIRECTORY_FIELD_CHARS> directoryField{};  // no terminator
  std::uint16_t currentDrive = 1;
  std::uint16_t driveCount = 1;  // the highest drive number offered
  DirectoryScanner scan = ScanCurrentDirectory;
};

// Lists into `browser.fileList`. A fresh listing (append false) starts with
// the drive and directory rows, sorted together, and blanks the selected
// name; every call then adds the files matching `pattern`, sorted among
// themselves. At most LIST_CAPACITY rows.
void ListDirectory(FileBrowser& browser, std::string_view pattern, bool append);
// Sorts entries [first, end) by their 12 name bytes, keeping equal names in
// their order.
void SortFileList(FileList& list, std::uint16_t first, std::uint16_t end);
// The current directory in the 30 characters of `directoryField`: left
// aligned, or ".." and its last 28 characters when it is longer.
void FormatCurrentDirectory(FileBrowser& browser);

// Where scrolling may take the list's `top`: the scroll verbs (TOP, BOTTOM,
// UP, DOWN) and the paging keys of a file box share these limits. A list of
// LIST_ROWS or fewer never scrolls down; the last full page ends the list.
void ScrollListToTop(FileList& list);
void ScrollListToBottom(FileList& list);
void ScrollListUp(FileList& list, std::uint16_t rows);
void ScrollListDown(FileList& list, std::uint16_t rows);

// The entry shown on visible row `row` (COPY row picks it), or none when
// that row holds nothing: past the end of a short list.
std::optional<std::uint16_t> ListedIndexOfRow(const FileList& list, std::uint16_t row);

// True when `name` matches the DOS wildcard `pattern` without regard to
// letter case: '*' and '?' within the base name and the extension, which
// are split at the last dot; a name without a dot has an empty extension.
bool MatchesDosPattern(std::string_view name, std::string_view pattern);

// Changes into a directory picked from the list (a shown name, looked up
// without regard to case) or "..". False when it failed.
bool ChangeDirectory(const std::string& name);
// Selects a drive by number; true only for the one drive this system has.
bool SelectDrive(std::uint16_t drive);
// The drive current at start and the highest drive number to offer.
std::uint16_t StartDriveNumber();
std::uint16_t CountDrives();

}  // namespace klavonex
