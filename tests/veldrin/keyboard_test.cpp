// Terminal bytes become the keys the dialogue reads, and typed lines follow
// their editing rules.
#include "veldrin/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace veldrin {
namespace {

std::vector<KeyPress> KeysOf(KeyDecoder& decoder) {
  std::vector<KeyPress> keys;
  KeyPress key;
  while (decoder.NextKey(key)) keys.push_back(key);
  return keys;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<KeyPress> keys;  // after the bytes and a pause
};

const DecodeCase DECODE_CASES[] = {
    {"letters and digits", "yN7", {{'y', 0}, {'N', 0}, {'7', 0}}},
    {"Enter, Backspace and control keys", "\r\x7f\x08\x01", {{13, 0}, {127, 0}, {8, 0}, {1, 0}}},
    {"a lone Escape", "\x1b", {{27, 0}}},
    {"two Escapes", "\x1b\x1b", {{27, 0}, {27, 0}}},
    {"Escape then an arrow", "\x1b\x1b[B", {{27, 0}, {0, 80}}},
    {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {{0, 72}, {0, 80}, {0, 77}, {0, 75}}},
    {"arrows in application mode", "\x1bOA\x1bOD", {{0, 72}, {0, 75}}},
    {"Home and End, three spellings",
     "\x1b[H\x1b[1~\x1bOF\x1b[4~",
     {{0, 71}, {0, 71}, {0, 79}, {0, 79}}},
    {"Insert, Delete, Page Up, Page Down",
     "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {{0, 82}, {0, 83}, {0, 73}, {0, 81}}},
    {"F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {{0, 59}, {0, 60}, {0, 61}, {0, 62}}},
    {"F5 to F12",
     "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
     {{0, 63}, {0, 64}, {0, 68}, {0, 133}, {0, 134}}},
    {"F1 on the Linux console", "\x1b[[A\x1b[[E", {{0, 59}, {0, 63}}},
    {"modifiers",
     "\x1b[1;5D\x1b[1;5C\x1b[1;2P\x1b[15;5~\x1b[1;3A",
     {{0, 115}, {0, 116}, {0, 84}, {0, 98}, {0, 152}}},
    {"Alt with a letter or digit",
     "\x1bq\x1bY\x1b"
     "1",
     {{0, 16}, {0, 21}, {0, 120}}},
    {"Shift-Tab", "\x1b[Z", {{0, 15}}},
    {"Nordic letters",
     "\xc3\xa6\xc3\xb8\xc3\xa5\xc3\x86\xc3\x98\xc3\x85",
     {{0x91, 0}, {0x9B, 0}, {0x86, 0}, {0x92, 0}, {0x9D, 0}, {0x8F, 0}}},
    {"other code page characters",
     "\xc3\xa9\xe2\x94\x80\xce\xb1",
     {{0x82, 0}, {0xC4, 0}, {0xE0, 0}}},
    {"characters the code page lacks are dropped",
     "a\xe2\x82\xac\xf0\x9f\x98\x80"
     "b",
     {{'a', 0}, {'b', 0}}},
    {"broken UTF-8 is dropped",
     "\xff\x80"
     "a\xc3"
     "b\xe2\x94",
     {{'a', 0}, {'b', 0}}},
    {"unknown and mouse sequences are dropped whole",
     "\x1b[99~\x1b[<0;10;5M\x1b[?1;2c"
     "x",
     {{'x', 0}}},
    {"a position report is not a key", "\x1b[14;46R", {}},
    {"an unfinished sequence was Escape and its characters", "\x1b[", {{27, 0}, {'[', 0}}},
};

TEST(KeyDecoder, TurnsTerminalBytesIntoKeys) {
  for (const DecodeCase& c : DECODE_CASES) {
    KeyDecoder decoder;
    decoder.Feed(c.bytes);
    decoder.Resolve();
    EXPECT_EQ(KeysOf(decoder), c.keys) << c.name;
  }
}

TEST(KeyDecoder, SequencesSplitAcrossReadsStayWhole) {
  for (const DecodeCase& c : DECODE_CASES) {
    KeyDecoder decoder;
    std::vector<KeyPress> keys;
    for (char b : c.bytes) {
      decoder.Feed(std::string_view(&b, 1));
      for (KeyPress k : KeysOf(decoder)) keys.push_back(k);
    }
    decoder.Resolve();
    for (KeyPress k : KeysOf(decoder)) keys.push_back(k);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(KeyDecoder, EscapeWaitsForTheRestOfItsSequence) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.waiting());
  EXPECT_TRUE(KeysOf(decoder).empty());
  decoder.Feed("[A");
  EXPECT_EQ(KeysOf(decoder), (std::vector<KeyPress>{{0, 72}}));
}

TEST(KeyDecoder, PositionReportsComeApartFromKeysTypedAroundThem) {
  KeyDecoder decoder;
  decoder.Feed("a\x1b[3;33Rb");
  int row = 0;
  int column = 0;
  ASSERT_TRUE(decoder.NextPositionReport(row, column));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 33);
  EXPECT_FALSE(decoder.NextPositionReport(row, column));
  EXPECT_EQ(KeysOf(decoder), (std::vector<KeyPress>{{'a', 0}, {'b', 0}}));
}

std::vector<KeyPress> Keys(std::string_view codes) {
  std::vector<KeyPress> keys;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    auto code = static_cast<std::uint8_t>(codes[i]);
    if (code == 0 && i + 1 < codes.size()) {
      keys.push_back({0, static_cast<std::uint8_t>(codes[++i])});
    } else {
      keys.push_back({code, 0});
    }
  }
  return keys;
}

TEST(LineEditor, EditingKeys) {
  struct Case {
    const char* name;
    std::string previous;
    std::string keys;
    std::string typed;
  };
  const Case cases[] = {
      {"plain text", "", "atdt", "atdt"},
      {"Backspace, DEL and Ctrl-S delete the last character", "",
       "abcd\x08\x7f\x13"
       "x",
       "ax"},
      {"deleting from nothing", "",
       "\x08\x13"
       "a",
       "a"},
      {"Esc and Ctrl-A delete all", "",
       "abc\x1b"
       "de\x01"
       "f",
       "f"},
      {"Ctrl-D copies one character of the previous line", "ATDT", "\x04\x04", "AT"},
      {"Ctrl-D continues from the position reached", "ATDT", "xy\x04", "xyD"},
      {"Ctrl-F copies the rest", "ATDT555", "AT\x06", "ATDT555"},
      {"nothing left to copy", "AB", "abc\x04\x06", "abc"},
      {"keys without a character do nothing", "", std::string("a\0H\0;b", 6), "ab"},
      {"other control keys do nothing", "",
       "a\t\x1a\x02\x05\x0c"
       "b",
       "ab"},
      {"code page characters are typed", "", "\x91\x9B\x86", "\x91\x9B\x86"},
  };
  for (const Case& c : cases) {
    LineEditor editor(c.previous, 126);
    for (KeyPress key : Keys(c.keys)) editor.Apply(key);
    EXPECT_EQ(editor.typed(), c.typed) << c.name;
  }
}

TEST(LineEditor, AtMostTheLimitIsTyped) {
  const std::string previous(200, 'p');
  LineEditor editor(previous, 126);
  for (int i = 0; i < 130; ++i) editor.Apply({'x', 0});
  EXPECT_EQ(editor.typed(), std::string(126, 'x'));

  LineEditor copying(previous, 126);
  copying.Apply({'a', 0});
  LineEdit edit = copying.Apply({KEY_CTRL_F, 0});
  EXPECT_EQ(edit.appended.size(), 125u);
  EXPECT_EQ(copying.typed().size(), 126u);
}

TEST(LineEditor, ReportsWhatTheEchoMustShow) {
  LineEditor editor("", 126);
  EXPECT_EQ(editor.Apply({'a', 0}).appended, "a");
  editor.Apply({'b', 0});
  EXPECT_EQ(editor.Apply({KEY_BACKSPACE, 0}).erased, 1u);
  editor.Apply({'c', 0});
  EXPECT_EQ(editor.Apply({KEY_ESCAPE, 0}).erased, 2u);
  EXPECT_TRUE(editor.Apply({KEY_ENTER, 0}).finished);
  EXPECT_EQ(editor.typed(), "");
}

}  // namespace
}  // namespace veldrin
