#include "klavonex/actions/rescue.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/files.h"

namespace klavonex {
namespace {

std::string RescueName(int number) {
  return number == 0 ? "RESCUE.SFX" : "RESCUE" + std::to_string(number) + ".SFX";
}

// The names no file has yet, in order. A name another file has in other
// letter case counts as taken: the file browser would list both under one
// name. The commit checks again, so a file that appears meanwhile is safe.
std::vector<std::string> FreeRescuePaths(const std::string& directory) {
  std::vector<std::string> paths;
  for (int number = 0; number <= RESCUE_NUMBERS; ++number) {
    std::string path = directory + "/" + RescueName(number);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 && platform::ResolvePathIgnoringCase(path) == path) {
      paths.push_back(std::move(path));
    }
  }
  return paths;
}

}  // namespace

RescueOutcome WriteRescueFile(SampleBank& bank, const std::string& directory) {
  RescueOutcome outcome;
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
    outcome.error = EEXIST;
    return outcome;
  }
  platform::AtomicFileWriter writer;
  std::size_t chosen = 0;
  if (writer.Create(names.front()) && writer.Write(bytes.data(), bytes.size()) &&
      writer.CommitAsNew(names, chosen)) {
    outcome.written = true;
    outcome.path = names[chosen];
    return outcome;
  }
  outcome.error = writer.ErrorNumber() != 0 ? writer.ErrorNumber() : EIO;
  return outcome;
}

std::string RescueMessage(const RescueOutcome& outcome) {
  if (outcome.written) return "klavonex: the unsaved bank was written to " + outcome.path + "\n";
  std::string reason = outcome.error == EEXIST
                           ? RescueName(0) + " to " + RescueName(RESCUE_NUMBERS) + " all exist"
                           : std::strerror(outcome.error);
  return "klavonex: the unsaved bank could not be written to a rescue file in " + outcome.path +
         ": " + reason + "\n";
}

}  // namespace klavonex
