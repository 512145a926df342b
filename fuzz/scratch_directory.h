// A private working folder for a fuzz target: made on first use, on tmpfs
// when there is one (saves flush to disk otherwise, which is slow), and
// removed at exit. A run that crashes leaves it behind as evidence.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzing {

inline const std::string& ScratchDirectory(const char* name) {
  static std::string scratch;
  if (!scratch.empty()) return scratch;
  std::string pattern = std::string("/dev/shm/") + name + ".XXXXXX";
  std::string fallback = std::string("/tmp/") + name + ".XXXXXX";
  const char* dir = mkdtemp(pattern.data());
  if (dir == nullptr) dir = mkdtemp(fallback.data());
  if (dir == nullptr) std::abort();
  scratch = dir;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  });
  return scratch;
}

// Works inside the scratch folder from now on. The fuzzer must then be
// given absolute corpus paths.
inline void EnterScratchDirectory(const char* name) {
  static bool entered = false;
  if (entered) return;
  if (chdir(ScratchDirectory(name).c_str()) != 0) std::abort();
  entered = true;
}

}  // namespace fuzzing
