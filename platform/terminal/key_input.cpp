/*
 * Reads the ESCDELAY setting and runs one round of terminal input into the key decoder, giving an
 * unfinished sequence only the escape delay to complete.
 */
#include "platform/terminal/key_input.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {

int EscapeDelayFrom(const char* value) {
  if (value == nullptr) return DEFAULT_ESCAPE_DELAY_MS;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(value, &end, 0);
  // Empty text, trailing characters, overflow or a negative value all fall back: "0x40" gives 64,
  // "100ms" the default.
  if (end == value || *end != '\0' || errno == ERANGE || number < 0 || number > INT_MAX) {
    return DEFAULT_ESCAPE_DELAY_MS;
  }
  return static_cast<int>(number);
}

int EscapeDelayMs() {
  return EscapeDelayFrom(std::getenv("ESCDELAY"));
}

InputWait ReadKeyInput(KeyDecoder& decoder, const InputReader& read, int waitMs, int escapeDelayMs,
                       int& error) {
  std::string bytes;
  InputWait got = read(decoder.waiting() ? escapeDelayMs : waitMs, bytes, error);
  while (got == InputWait::BYTES) {
    decoder.Feed(bytes);
    bytes.clear();
    // Later reads wait 0 ms, draining only what has already come.
    got = read(decoder.waiting() ? escapeDelayMs : 0, bytes, error);
  }
  if (got == InputWait::TIMEOUT && decoder.waiting()) decoder.Resolve();
  return got;
}

}  // namespace platform
