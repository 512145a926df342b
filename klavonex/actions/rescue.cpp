/*
 * Writes an unsaved sample bank to a rescue file whose name no file has yet, trying a list of
 * directories in turn until one takes it, and builds the message that tells the user where it
 * went. RescuePlaces gives the directories in the order to try, the list form of WriteRescueFile
 * walks them and calls the single-directory form for each, and RescueMessage turns the outcome
 * into text. Each failed place is kept with its error number so the message can name it.
 */
#include "klavonex/actions/rescue.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "platform/files.h"

namespace klavonex {
namespace {

// Number 0 gives RESCUE.SFX and number 3 gives RESCUE3.SFX.
std::string RescueName(int number) {
  return number == 0 ? "RESCUE.SFX" : "RESCUE" + std::to_string(number) + ".SFX";
}

// The names no file has yet, in order. A name another file has in other
// letter case counts as taken: the file browser would list both under one
// name. The commit checks again, so a file that appears meanwhile is safe.
std::vector<std::string> FreeRescuePaths(const std::string& directory) {
  std::vector<std::string> paths;
  // The range is inclusive, so there are RESCUE_NUMBERS + 1 candidate names.
  for (int number = 0; number <= RESCUE_NUMBERS; ++number) {
    std::string path = directory + "/" + RescueName(number);
    struct stat st;
    // lstat is used so that a symbolic link at the name, even a broken one, counts as taken.
    if (lstat(path.c_str(), &st) != 0 && platform::ResolvePathIgnoringCase(path) == path) {
      paths.push_back(std::move(path));
    }
  }
  return paths;
}

}  // namespace

RescueOutcome WriteRescueFile(SampleBank& bank, const std::string& directory) {
  RescueOutcome outcome;
  // Until a file is written, the path reported is the directory that was tried.
  outcome.path = directory;
  std::vector<std::uint8_t> bytes;
  try {
    bytes = BuildBankFile(bank);
  } catch (const std::bad_alloc&) {
    outcome.error = ENOMEM;
    return outcome;
  }

  const std::vector<std::string> names = FreeRescuePaths(directory);
  if (names.empty()) {
    // EEXIST is what RescueMessage turns into the "all exist" reason.
    outcome.error = EEXIST;
    return outcome;
  }
  outcome.overLoadLimit = bytes.size() > BANK_FILE_LIMIT;
  platform::AtomicFileWriter writer;
  std::size_t chosen = 0;
  // The data goes first to the first free name, and CommitAsNew sets chosen to the index of the
  // name it commits under.
  if (writer.Create(names.front()) && writer.Write(bytes.data(), bytes.size()) &&
      writer.CommitAsNew(names, chosen)) {
    outcome.written = true;
    outcome.path = names[chosen];
    return outcome;
  }
  // EIO stands in when the writer failed without recording an error number.
  outcome.error = writer.ErrorNumber() != 0 ? writer.ErrorNumber() : EIO;
  return outcome;
}

RescueOutcome WriteRescueFile(SampleBank& bank, const std::vector<std::string>& places) {
  std::vector<std::pair<std::string, int>> refused;
  RescueOutcome outcome;
  for (const std::string& place : places) {
    std::error_code error;
    if (std::filesystem::create_directories(place, error)) {
      // The mode is set only on a directory made just now, and it becomes owner-only (0700). A
      // failure here also sets error, so the place is refused.
      std::filesystem::permissions(place, std::filesystem::perms::owner_all, error);
    }
    if (error) {
      outcome = RescueOutcome{};
      outcome.path = place;
      outcome.error = error.value();
    } else {
      outcome = WriteRescueFile(bank, place);
      if (outcome.written) break;
    }
    refused.emplace_back(outcome.path, outcome.error);
  }
  // If places is empty, the outcome stays default: not written and nothing refused.
  if (!outcome.written && !refused.empty()) refused.pop_back();  // told as the outcome's own
  outcome.refused = std::move(refused);
  return outcome;
}

std::vector<std::string> RescuePlaces(const std::string& startDirectory, const char* stateHome,
                                      const char* home, const char* temporary) {
  // Only absolute values count; a relative or unset variable is passed over.
  auto absolute = [](const char* value) { return value != nullptr && value[0] == '/'; };
  std::vector<std::string> places{startDirectory};
  if (absolute(stateHome)) {
    places.push_back(std::string(stateHome) + "/klavonex");
  } else if (absolute(home)) {
    places.push_back(std::string(home) + "/.local/state/klavonex");
  }
  places.push_back(absolute(temporary) ? temporary : "/tmp");
  // Duplicates are dropped and the first one kept. For example, a start directory of /tmp with
  // TMPDIR unset yields /tmp only once.
  std::vector<std::string> unique;
  for (std::string& place : places) {
    if (std::find(unique.begin(), unique.end(), place) == unique.end()) {
      unique.push_back(std::move(place));
    }
  }
  return unique;
}

std::vector<std::string> RescuePlaces(const std::string& startDirectory) {
  return RescuePlaces(startDirectory, std::getenv("XDG_STATE_HOME"), std::getenv("HOME"),
                      std::getenv("TMPDIR"));
}

std::string RescueMessage(const RescueOutcome& outcome) {
  auto reason = [](int error) {
    return error == EEXIST ? RescueName(0) + " to " + RescueName(RESCUE_NUMBERS) + " all exist"
                           : std::string(std::strerror(error));
  };
  // Each place that failed, with why: "A: reason; B: reason".
  std::string places;
  for (const auto& [place, error] : outcome.refused) {
    places += place + ": " + reason(error) + "; ";
  }
  if (!outcome.written) {
    return "klavonex: the unsaved bank could not be written to a rescue file in " + places +
           outcome.path + ": " + reason(outcome.error) + "\n";
  }
  std::string message = "klavonex: the unsaved bank was written to " + outcome.path;
  if (!places.empty()) {
    // Removes the trailing "; " left after the last refused place.
    places.resize(places.size() - 2);
    message += " (not in " + places + ")";
  }
  message += "\n";
  if (outcome.overLoadLimit) {
    // Strips ".SFX", so /tmp/RESCUE2.SFX gives the folder /tmp/RESCUE2.
    const std::string folder = outcome.path.substr(0, outcome.path.size() - 4);
    message +=
        "klavonex: it is larger than Load bank takes; get its samples back with: "
        "klavonex-bank extract " +
        outcome.path + " " + folder + "\n";
  }
  return message;
}

}  // namespace klavonex
