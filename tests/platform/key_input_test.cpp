// Reading input into the key decoder: how long the rest of an escape
// sequence may take, from ESCDELAY, and what comes of pieces that arrive
// within it or after it. The input is a script of pieces, each after a gap
// in milliseconds of its own: nothing waits for real time.
#include "platform/terminal/key_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(EscapeDelay, ComesFromAValidNumberAsCursesReadsIt) {
  struct Case {
    const char* value;
    int delayMs;
  };
  const Case cases[] = {
      {nullptr, 100}, {"", 100},
      {"25", 25},     {"0", 0},
      {"0x20", 32},   {"010", 8},
      {"-5", 100},    {"12ms", 100},
      {"fast", 100},  {"99999999999", 100},
      {" 40", 40},    {"40 ", 100},
      {"+40", 40},    {"2147483647", 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeDelayFrom(c.value), c.delayMs) << (c.value ? c.value : "(unset)");
  }
}

// Gives each piece once its gap has passed: a read that waits less than
// the gap left gives nothing and uses that much of it.
class ScriptedInput {
 public:
  struct Piece {
    int gapMs;
    std::string bytes;
  };
  explicit ScriptedInput(std::vector<Piece> pieces) : pieces_(pieces.begin(), pieces.end()) {}

  InputWait Read(int timeoutMs, std::string& bytes, int&) {
    if (pieces_.empty()) {
      if (timeoutMs < 0) return InputWait::HUNG_UP;  // would wait for ever
      return InputWait::TIMEOUT;
    }
    Piece& next = pieces_.front();
    if (timeoutMs >= 0 && next.gapMs > timeoutMs) {
      next.gapMs -= timeoutMs;
      return InputWait::TIMEOUT;
    }
    bytes += next.bytes;
    pieces_.pop_front();
    return InputWait::BYTES;
  }

 private:
  std::deque<Piece> pieces_;
};

std::vector<KeyPress> KeysRead(std::vector<ScriptedInput::Piece> pieces, int escapeDelayMs) {
  ScriptedInput input(std::move(pieces));
  const InputReader read = [&](int timeoutMs, std::string& bytes, int& error) {
    return input.Read(timeoutMs, bytes, error);
  };
  KeyDecoder decoder(CodePage::CP437);
  std::vector<KeyPress> keys;
  int error = 0;
  // As the editor polls: a tenth of a second per wait for the next key.
  for (int reads = 0; reads < 100; ++reads) {
    if (ReadKeyInput(decoder, read, 100, escapeDelayMs, error) != InputWait::TIMEOUT) break;
    KeyPress key;
    while (decoder.NextKey(key)) keys.push_back(key);
  }
  EXPECT_FALSE(decoder.waiting());
  return keys;
}

constexpr KeyPress UP{0, SCAN_UP};
constexpr KeyPress ESCAPE{CODE_ESCAPE, 0};

TEST(ReadKeyInput, ASequenceIsOneKeyWhenItsRestComesWithinTheDelay) {
  struct Case {
    const char* name;
    std::vector<ScriptedInput::Piece> pieces;
    int escapeDelayMs;
    std::vector<KeyPress> keys;
  };
  const std::vector<KeyPress> escapeThenTyped = {ESCAPE, {'[', 0}, {'A', 0}};
  const Case cases[] = {
      {"all at once", {{0, "\x1b[A"}}, 25, {UP}},
      {"byte by byte, each within the delay", {{0, "\x1b"}, {20, "["}, {24, "A"}}, 25, {UP}},
      {"the rest just in time", {{0, "\x1b"}, {25, "[A"}}, 25, {UP}},
      {"the rest too late", {{0, "\x1b"}, {26, "[A"}}, 25, escapeThenTyped},
      {"a longer gap within a longer delay", {{0, "\x1b"}, {200, "[A"}}, 300, {UP}},
      {"a longer gap after a short delay", {{0, "\x1b"}, {200, "[A"}}, 25, escapeThenTyped},
      {"a lone Escape still acts", {{0, "\x1b"}, {400, "x"}}, 300, {ESCAPE, {'x', 0}}},
      {"a lone Escape with no delay", {{0, "\x1b"}, {1, "[A"}}, 0, escapeThenTyped},
      {"gaps of 10, 50 and 90 ms within the default delay",
       {{0, "\x1b"}, {10, "["}, {50, "1;5"}, {90, "A"}},
       DEFAULT_ESCAPE_DELAY_MS,
       {{0, 141}}},
      {"a lone Escape after the default delay", {{0, "\x1b"}, {101, "x"}}, 100, {ESCAPE, {'x', 0}}},
      {"an unfinished sequence is dropped whole after the delay",
       {{0, "\x1b[1;"}, {150, "5A"}},
       100,
       {{'5', 0}, {'A', 0}}},
      {"a pause between keys is no pause in a sequence",
       {{0, "a"}, {500, "\x1b[A"}},
       25,
       {{'a', 0}, UP}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysRead(c.pieces, c.escapeDelayMs), c.keys) << c.name;
  }
}

TEST(ReadKeyInput, EndsWithTheReadThatEndsTheInput) {
  KeyDecoder decoder(CodePage::CP437);
  int reads = 0;
  // Bytes ending in an unfinished sequence, then the terminal is gone.
  const InputReader read = [&reads](int, std::string& bytes, int& error) {
    if (reads++ == 0) {
      bytes += "a\x1b[";
      return InputWait::BYTES;
    }
    error = EIO;
    return InputWait::FAILED;
  };
  int error = 0;
  EXPECT_EQ(ReadKeyInput(decoder, read, -1, 25, error), InputWait::FAILED);
  EXPECT_EQ(error, EIO);
  KeyPress key;
  ASSERT_TRUE(decoder.NextKey(key));
  EXPECT_EQ(key, (KeyPress{'a', 0}));
  EXPECT_FALSE(decoder.NextKey(key));
}

}  // namespace
}  // namespace platform
