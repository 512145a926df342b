// The one decoder of terminal input: every sequence a terminal sends is read
// whole, fed at once or byte by byte, and never leaks into typed text.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Drains every key the decoder has ready, in order, by calling NextKey until it returns false;
// push_back copies the one reused KeyPress each time, so the vector keeps every value.
std::vector<KeyPress> KeysOf(KeyDecoder& decoder) {
  std::vector<KeyPress> keys;
  KeyPress key;
  while (decoder.NextKey(key)) keys.push_back(key);
  return keys;
}

// One row of the table that both table-driven tests run. It gives the bytes to feed, the keys
// expected once Resolve has run, and the setup the decoder gets before any byte. The last three
// fields have defaults, so most rows give only a name, bytes and keys.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<KeyPress> keys;  // after the bytes and a pause
  // Whether the program asked where the cursor is before the bytes came,
  // and the positions (row, column) reported.
  bool positionAsked = false;
  // Expected output of NextPositionReport as ReportsOf drains it. In this table it is filled only
  // in rows with positionAsked set, because an unasked ESC [ ... R reads as a key.
  std::vector<std::pair<int, int>> reports = {};
  // With it false, the bytes after ESC [ M come out as typed text, as the row expecting ' ', '!',
  // '!' shows.
  bool mouseOn = false;  // whether the program has mouse reporting on
};

// Every row must give the same keys and reports whether it is fed whole or one byte at a time, and
// must leave nothing pending. A key is written as its character code then its scan value, so typed
// text has scan 0 and keys from sequences have code 0.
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
    {"a position report is not a key when one was asked for", "\x1b[14;46R", {}, true, {{14, 46}}},
    {"Shift-F3, Ctrl-F3 and F3 when no position was asked for",
     "\x1b[1;2R\x1b[1;5R\x1b[R",
     {{0, 86}, {0, 96}, {0, 61}}},
    {"one question has one answer, then Shift-F3 is a key again",
     "\x1b[3;33R\x1b[1;2R",
     {{0, 86}},
     true,
     {{3, 33}}},
    {"an unfinished sequence is dropped whole", "\x1b[1;5", {}},
    {"ESC O with nothing after it is Alt-O", "\x1bO", {{0, 24}}},
    // What tmux-256color and screen send in application keypad mode.
    {"keypad Enter", "\x1bOM", {{13, 0}}},
    {"keypad digits and operators",
     "\x1bOp\x1bOq\x1bOy\x1bOj\x1bOk\x1bOm\x1bOn\x1bOo\x1bOX",
     {{'0', 0}, {'1', 0}, {'9', 0}, {'*', 0}, {'+', 0}, {'-', 0}, {'.', 0}, {'/', 0}, {'=', 0}}},
    {"Ctrl, Shift and Alt with arrows",
     "\x1b[1;5A\x1b[1;2C\x1b[1;3D\x1b[1;6B",
     {{0, 141}, {0, 77}, {0, 155}, {0, 145}}},
    {"modifiers on Home, Page Up, Delete and F-keys",
     "\x1b[1;5H\x1b[5;5~\x1b[3;2~\x1b[15;2~\x1b[32~",
     {{0, 119}, {0, 132}, {0, 83}, {0, 88}}},
    {"SS3 with a modifier", "\x1bO5A\x1bO2P", {{0, 141}, {0, 84}}},
    {"keypad 5 without Num Lock", "\x1b[E\x1bOE\x1b[G", {{0, 76}, {0, 76}, {0, 76}}},
    {"bracketed paste markers", "\x1b[200~ab\x1b[201~", {{'a', 0}, {'b', 0}}},
    {"focus reports", "\x1b[I\x1b[O", {}},
    {"Alt with punctuation or a letter beyond ASCII",
     "\x1b.\x1b\xc3\xa6"
     "x",
     {{'x', 0}}},
    {"Escape then a control key", "\x1b\r", {{27, 0}, {13, 0}}},
    {"mouse reports, X10 and SGR",
     "\x1b[M !!\x1b[M#!!\x1b[<2;80;25M\x1b[<2;80;25m",
     {},
     false,
     {},
     true},
    {"ESC [ M with the mouse off means nothing, and what follows is typed",
     "\x1b[M !!",
     {{' ', 0}, {'!', 0}, {'!', 0}}},
    {"8-bit CSI and SS3",
     "\x9b"
     "A\x8f"
     "B\x9b"
     "15;5~",
     {{0, 72}, {0, 80}, {0, 98}}},
    {"SS3 with intermediate bytes is dropped whole", "\x1bO A\x1bO1!Px", {{'x', 0}}},
    // 40 parameter bytes: longer than any sequence a terminal sends.
    {"a sequence too long to be a key is dropped whole",
     "\x1b[" + std::string(40, '1') + ";5A\x1bO" + std::string(40, '5') + "Px",
     {{'x', 0}}},
    {"a parameter byte after an intermediate byte breaks off even a long sequence",
     "\x1b[" + std::string(40, '1') + "/5x",
     {{'5', 0}, {'x', 0}}},
};

// Drains position reports the way KeysOf drains keys. Each report comes out once, so a second
// drain finds nothing.
std::vector<std::pair<int, int>> ReportsOf(KeyDecoder& decoder) {
  std::vector<std::pair<int, int>> reports;
  int row = 0;
  int column = 0;
  while (decoder.NextPositionReport(row, column)) reports.emplace_back(row, column);
  return reports;
}

// Feeds each row in a single piece.
TEST(KeyDecoder, TurnsTerminalBytesIntoKeys) {
  for (const DecodeCase& c : DECODE_CASES) {
    KeyDecoder decoder(CodePage::CP865);
    // Both settings go in before Feed, so the decoding of the bytes can depend on them.
    decoder.AwaitPositionReport(c.positionAsked);
    decoder.SetMouseReporting(c.mouseOn);
    decoder.Feed(c.bytes);
    // Resolve stands for the pause after the input: a pending lone Escape becomes a key and an
    // unfinished sequence is dropped, which is why waiting() must then be false.
    decoder.Resolve();
    EXPECT_EQ(KeysOf(decoder), c.keys) << c.name;
    EXPECT_EQ(ReportsOf(decoder), c.reports) << c.name;
    EXPECT_FALSE(decoder.waiting()) << c.name;
  }
}

// Same table, one byte per Feed, with keys drained after every byte. Any key given out early must
// already be final, so a prefix such as ESC or ESC [ may not come out as a key until later bytes
// or Resolve settle it.
TEST(KeyDecoder, SequencesSplitAcrossReadsStayWhole) {
  for (const DecodeCase& c : DECODE_CASES) {
    KeyDecoder decoder(CodePage::CP865);
    decoder.AwaitPositionReport(c.positionAsked);
    decoder.SetMouseReporting(c.mouseOn);
    std::vector<KeyPress> keys;
    for (char b : c.bytes) {
      decoder.Feed(std::string_view(&b, 1));
      for (KeyPress k : KeysOf(decoder)) keys.push_back(k);
    }
    // Only the bytes still pending after the last one need Resolve, such as a trailing lone
    // Escape.
    decoder.Resolve();
    for (KeyPress k : KeysOf(decoder)) keys.push_back(k);
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(ReportsOf(decoder), c.reports) << c.name;
    EXPECT_FALSE(decoder.waiting()) << c.name;
  }
}

// Without Resolve a lone ESC stays pending: waiting() is true and no key is given. The later "[A"
// then completes one key, the same one the table gives for ESC [ A, instead of Escape followed by
// two letters.
TEST(KeyDecoder, EscapeWaitsForTheRestOfItsSequence) {
  KeyDecoder decoder(CodePage::CP865);
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.waiting());
  EXPECT_TRUE(KeysOf(decoder).empty());
  decoder.Feed("[A");
  EXPECT_EQ(KeysOf(decoder), (std::vector<KeyPress>{{0, 72}}));
}

// A report arriving between typed letters is taken out whole. "a" and "b" keep their order in the
// key queue, and the one question gets exactly one answer.
TEST(KeyDecoder, PositionReportsComeApartFromKeysTypedAroundThem) {
  KeyDecoder decoder(CodePage::CP865);
  decoder.AwaitPositionReport(true);
  decoder.Feed("a\x1b[3;33Rb");
  int row = 0;
  int column = 0;
  ASSERT_TRUE(decoder.NextPositionReport(row, column));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 33);
  EXPECT_FALSE(decoder.NextPositionReport(row, column));
  EXPECT_EQ(KeysOf(decoder), (std::vector<KeyPress>{{'a', 0}, {'b', 0}}));
}

// plainScan keeps the scan of the key without its modifiers. For example, ESC [ 1;5A yields 72,
// the scan that plain ESC [ A has in the table, and ESC [ 15;2~ yields the 63 of plain ESC [ 15~.
// Alt-q has no plain key and gives 0, while Shift-Tab keeps its own 15.
TEST(KeyDecoder, ModifiedKeysKeepTheirPlainKey) {
  KeyDecoder decoder(CodePage::CP437);
  decoder.Feed("\x1b[1;5A\x1b[15;2~\x1bq\x1b[Z");
  std::vector<std::uint8_t> plain;
  KeyPress key;
  while (decoder.NextKey(key)) plain.push_back(key.plainScan);
  EXPECT_EQ(plain, (std::vector<std::uint8_t>{72, 63, 0, 15}));
}

// The same two characters give one key under each page: each page yields byte 0x9B for one of them
// and drops the one it lacks.
TEST(KeyDecoder, CodePageDecidesTheByteOfATypedLetter) {
  KeyDecoder nordic(CodePage::CP865);
  KeyDecoder pc(CodePage::CP437);
  nordic.Feed("\xc3\xb8\xc2\xa2");  // ø and ¢
  pc.Feed("\xc3\xb8\xc2\xa2");
  EXPECT_EQ(KeysOf(nordic), (std::vector<KeyPress>{{0x9B, 0}}));
  EXPECT_EQ(KeysOf(pc), (std::vector<KeyPress>{{0x9B, 0}}));
  // ¥ shows the drop directly: CP437 maps it to 0x9D, and CP865 gives no key for it.
  pc.Feed("\xc2\xa5");  // ¥ is in 437 only
  nordic.Feed("\xc2\xa5");
  EXPECT_EQ(KeysOf(pc), (std::vector<KeyPress>{{0x9D, 0}}));
  EXPECT_TRUE(KeysOf(nordic).empty());
}

// The expected result of decoding one mouse report; row and column are counted from 0.
struct MouseCase {
  const char* name;
  std::string bytes;
  MouseReport::Button button;
  bool pressed;
  int row;
  int column;
};

TEST(KeyDecoder, MouseReportsGiveButtonCellAndDirection) {
  // In SGR form the numbers are button;column;row, counted from 1, so ESC [ < 0;3;4 M gives row 3,
  // column 2. A final M is a press and m a release. In X10 form each of the three bytes is its
  // value plus 32 and the column comes first, so '*' and '(' give column 9 and row 7.
  const MouseCase cases[] = {
      {"X10 left press", "\x1b[M !!", MouseReport::LEFT, true, 0, 0},
      {"X10 right press", "\x1b[M\"*(", MouseReport::RIGHT, true, 7, 9},
      {"X10 release names no button", "\x1b[M#p9", MouseReport::ANY, false, 24, 79},
      {"SGR left press", "\x1b[<0;3;4M", MouseReport::LEFT, true, 3, 2},
      {"SGR right release", "\x1b[<2;80;25m", MouseReport::RIGHT, false, 24, 79},
      {"SGR wheel", "\x1b[<64;1;1M", MouseReport::OTHER, true, 0, 0},
  };
  for (const MouseCase& c : cases) {
    for (bool byteByByte : {false, true}) {
      // Labels every failure inside this iteration with the case and the feeding mode.
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ""));
      KeyDecoder decoder(CodePage::CP437);
      decoder.SetMouseReporting(true);
      if (byteByByte) {
        for (char b : c.bytes) decoder.Feed(std::string_view(&b, 1));
      } else {
        decoder.Feed(c.bytes);
      }
      MouseReport report;
      // ASSERT ends this iteration when no report came, before the report's fields are compared.
      ASSERT_TRUE(decoder.NextMouse(report));
      EXPECT_EQ(report.button, c.button);
      EXPECT_EQ(report.pressed, c.pressed);
      EXPECT_EQ(report.row, c.row);
      EXPECT_EQ(report.column, c.column);
      // One sequence yields exactly one report, never a key, and leaves nothing pending.
      EXPECT_FALSE(decoder.NextMouse(report));
      EXPECT_TRUE(KeysOf(decoder).empty());
      EXPECT_FALSE(decoder.waiting());
    }
  }
}

// Key strings as terminals' terminfo entries list them (the Linux console,
// SCO and FreeBSD consoles, vt52, iTerm2, a Wyse, an 8-bit xterm, Sun,
// PuTTY, rxvt), taken by the decoder over what the xterm forms would read.
const std::vector<KeyString> TERMINAL_KEYS = {
    {"kcbt", "\x1b\t"},
    {"kf1", "\x1b[M"},
    {"kcbt2", "\x1b[Z"},
    {"kf14", "\x1b[Z"},
    {"kcuu1",
     "\x1b"
     "A"},
    {"kf5", "\x1b?t"},
    {"kDN3", "\x1b\x1b[B"},
    {"kf2",
     "\x01"
     "A\r"},
    {"kf6",
     "\x9b"
     "17~"},
    {"kf7", "\x1b[230z"},
    {"kpADD", "\x1bOl"},
    {"ka1", "\x1bOq"},
    {"kf0", "\x1bOy"},
    {"kfnd", "\x1b[1~"},
    {"kcan", "\x1b[8;9x"},
    {"kLFT5", "\x1bOd"},
    {"kf15", "\x1b[1;2R"},
    {"kcub1", "\x08"},
    {"kbs", "\x7f"},
    {"kmous", "\x1b[<"},
    {"kf20", "\x1b[34~"},
    {"kund", "\x1b[9;9~"},
    {"kf9", "\x1b[9;9~"},
    {"kf40", "\x1b[z"},
    {"kf63", "\x1b[63;3~"},
};

// Strings from the terminal's own key list are read before the built-in xterm forms. When two
// entries share bytes, the first listed counts, so kcbt wins "\x1b[Z" over kf14. An entry naming a
// known key beats one that does not, so "\x1b[9;9~" reads as kf9, not kund. An awaited position
// report still takes "\x1b[1;2R" from kf15.
TEST(KeyDecoder, ReadsTheTerminalsOwnKeyStringsFirst) {
  const DecodeCase cases[] = {
      {"Shift-Tab on the Linux console", "\x1b\t", {{0, 15}}},
      {"F1 on an SCO console while the mouse is off", "a\x1b[Mb", {{'a', 0}, {0, 59}, {'b', 0}}},
      {"the first of two with the same bytes counts", "\x1b[Z", {{0, 15}}},
      {"one that names a key goes before one that does not", "\x1b[9;9~", {{0, 67}}},
      {"vt52's arrows and keypad keys",
       "\x1b"
       "A\x1b?t",
       {{0, 72}, {0, 63}}},
      {"Alt-Down of iTerm2", "\x1b\x1b[B", {{0, 160}}},
      {"an F-key that starts with Ctrl-A, and Ctrl-A alone",
       "\x01"
       "A\rx\x01",
       {{0, 60}, {'x', 0}, {1, 0}}},
      {"an 8-bit F6",
       "\x9b"
       "17~",
       {{0, 64}}},
      {"a key the xterm forms would drop", "\x1b[230z", {{0, 65}}},
      {"the keypad's characters", "\x1bOl\x1bOq\x1bOy", {{'+', 0}, {'1', 0}, {'9', 0}}},
      {"a key with no name here reads as its xterm form", "\x1b[1~", {{0, 71}}},
      {"a key with no name here and no xterm form is dropped", "\x1b[8;9xz", {{'z', 0}}},
      {"modified keys", "\x1bOd\x1b[63;3~\x1b[34~\x1b[z", {{0, 115}, {0, 106}, {0, 91}, {0, 97}}},
      {"Shift-F3 or a position report, as awaited",
       "\x1b[1;2R\x1b[1;2R",
       {{0, 86}},
       true,
       {{1, 2}}},
      {"one byte strings stay what they are", "\x08\x7f", {{8, 0}, {127, 0}}},
      {"an unfinished key string is dropped whole", "\x1b[23", {}},
  };
  for (const DecodeCase& c : cases) {
    for (bool byteByByte : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ""));
      KeyDecoder decoder(CodePage::CP437, TERMINAL_KEYS);
      decoder.AwaitPositionReport(c.positionAsked);
      std::vector<KeyPress> keys;
      // The step is 1 or the whole length, so a whole feed runs the loop once; substr never reads
      // past the end.
      for (std::size_t at = 0; at < c.bytes.size(); at += byteByByte ? 1 : c.bytes.size()) {
        decoder.Feed(std::string_view(c.bytes).substr(at, byteByByte ? 1 : c.bytes.size()));
        for (KeyPress k : KeysOf(decoder)) keys.push_back(k);
      }
      decoder.Resolve();
      for (KeyPress k : KeysOf(decoder)) keys.push_back(k);
      // The SCOPED_TRACE above already names the case, so the checks carry no message of their
      // own.
      EXPECT_EQ(keys, c.keys);
      EXPECT_EQ(ReportsOf(decoder), c.reports);
      EXPECT_FALSE(decoder.waiting());
    }
  }
}

// With TERMINAL_KEYS, "\x1b[M" is the kf1 string, so while the mouse is off it reads as that key
// and " !!" is typed after it. With the mouse on, the same six bytes are one mouse report and no
// keys. Switching the mouse off again brings back the four keys counted at the end.
TEST(KeyDecoder, EscBracketMIsAMouseReportOnlyWhileTheMouseIsOn) {
  KeyDecoder decoder(CodePage::CP437, TERMINAL_KEYS);
  decoder.Feed("\x1b[M !!");
  EXPECT_EQ(KeysOf(decoder), (std::vector<KeyPress>{{0, 59}, {' ', 0}, {'!', 0}, {'!', 0}}));
  decoder.SetMouseReporting(true);
  decoder.Feed("\x1b[M !!");
  MouseReport report;
  EXPECT_TRUE(decoder.NextMouse(report));
  EXPECT_TRUE(KeysOf(decoder).empty());
  decoder.SetMouseReporting(false);
  decoder.Feed("\x1b[M !!");
  EXPECT_FALSE(decoder.NextMouse(report));
  EXPECT_EQ(KeysOf(decoder).size(), 4U);
}

}  // namespace
}  // namespace platform
