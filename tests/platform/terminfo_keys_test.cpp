// The terminal's own keys from the terminfo database (Debian's ncurses-base
// and ncurses-term): under each terminal type, every key string its entry
// lists is read whole as at most one key, as the key it names, and typed
// between two letters it leaves the letters as they were.
#include "platform/terminal/terminfo_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// Common terminals, the consoles of Linux, FreeBSD, SCO and Sun, the old DEC
// ones, one that sends 8-bit controls and one whose keys start with Ctrl-A.
const char* const TERMINAL_TYPES[] = {
    "xterm",         "xterm-256color", "linux",  "screen",  "screen-256color", "tmux",
    "tmux-256color", "rxvt-unicode",   "putty",  "vt100",   "vt220",           "vt52",
    "sun",           "iTerm2.app",     "cons25", "scoansi", "xterm-8bit",      "wy50",
    "konsole",       "st-256color",    "mintty", "kitty",   "alacritty",       "vte-256color"};

std::vector<KeyPress> Decode(const std::vector<KeyString>& terminalKeys, std::string_view bytes,
                             bool byteByByte) {
  KeyDecoder decoder(CodePage::CP437, terminalKeys);
  std::vector<KeyPress> keys;
  KeyPress key;
  const std::size_t piece = byteByByte ? 1 : bytes.size();
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    decoder.Feed(bytes.substr(at, piece));
    while (decoder.NextKey(key)) keys.push_back(key);
  }
  decoder.Resolve();
  while (decoder.NextKey(key)) keys.push_back(key);
  return keys;
}

// The PC scan code of the plain key a capability names, for the keys the
// programs know; nothing for the rest.
std::optional<std::uint8_t> PlainScanOf(std::string_view name) {
  struct Named {
    std::string_view name;
    std::uint8_t scan;
  };
  constexpr Named STANDARD[] = {
      {"kcuu1", SCAN_UP},      {"kcud1", SCAN_DOWN},     {"kcuf1", SCAN_RIGHT},
      {"kcub1", SCAN_LEFT},    {"khome", SCAN_HOME},     {"kend", SCAN_END},
      {"kich1", SCAN_INSERT},  {"kdch1", SCAN_DELETE},   {"kpp", SCAN_PAGE_UP},
      {"knp", SCAN_PAGE_DOWN}, {"kcbt", SCAN_SHIFT_TAB}, {"kb2", SCAN_CENTER},
      {"kri", SCAN_UP},        {"kind", SCAN_DOWN},
  };
  for (const Named& n : STANDARD) {
    if (name == n.name) return n.scan;
  }
  constexpr std::uint8_t F_KEYS[] = {SCAN_F1, SCAN_F2, SCAN_F3, SCAN_F4,  SCAN_F5,  SCAN_F6,
                                     SCAN_F7, SCAN_F8, SCAN_F9, SCAN_F10, SCAN_F11, SCAN_F12};
  if (name.starts_with("kf") && name.size() > 2 &&
      name.find_first_not_of("0123456789", 2) == std::string_view::npos) {
    const int number = std::stoi(std::string(name.substr(2)));
    if (number >= 1 && number <= 63) return F_KEYS[(number - 1) % 12];
  }
  constexpr Named MODIFIED[] = {
      {"kUP", SCAN_UP},       {"kDN", SCAN_DOWN},       {"kRIT", SCAN_RIGHT}, {"kLFT", SCAN_LEFT},
      {"kHOM", SCAN_HOME},    {"kEND", SCAN_END},       {"kIC", SCAN_INSERT}, {"kDC", SCAN_DELETE},
      {"kPRV", SCAN_PAGE_UP}, {"kNXT", SCAN_PAGE_DOWN},
  };
  for (const Named& n : MODIFIED) {
    if (name.starts_with(n.name) &&
        (name.size() == n.name.size() ||
         (name.size() == n.name.size() + 1 && name.back() >= '2' && name.back() <= '8'))) {
      return n.scan;
    }
  }
  return std::nullopt;
}

// The keypad's keys, and any key that sends what the keypad sends in
// application mode (ESC O q, 8-bit SS3 q; vt100 lists its keypad as F5-F10):
// they type the keypad's character.
bool IsKeypadKey(std::string_view name, std::string_view bytes) {
  if (!bytes.empty() && static_cast<std::uint8_t>(bytes[0]) == 0x8F) {
    bytes.remove_prefix(1);
  } else if (bytes.starts_with("\x1bO")) {
    bytes.remove_prefix(2);
  } else {
    bytes = {};
  }
  const bool keypadForm =
      bytes.size() == 1 && ((bytes[0] >= 'j' && bytes[0] <= 'y') || bytes[0] == 'X');
  return keypadForm || name.starts_with("kp") || name == "ka1" || name == "ka2" || name == "ka3" ||
         name == "kb1" || name == "kb2" || name == "kb3" || name == "kc1" || name == "kc2" ||
         name == "kc3";
}

class TerminfoKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminfoKeys, EveryKeyStringIsOneKeyAndNothingTyped) {
  const std::vector<KeyString> keys = TerminfoKeyStrings(GetParam());
  ASSERT_FALSE(keys.empty()) << "no terminfo entry with keys";
  std::multiset<std::string> strings;
  for (const KeyString& k : keys) strings.insert(k.bytes);
  for (const KeyString& k : keys) {
    if (k.capability == "kmous") continue;  // the start of a mouse report
    // Bytes that several capabilities share name the key of only one.
    const bool first = strings.count(k.bytes) == 1;
    for (bool byteByByte : {false, true}) {
      SCOPED_TRACE(k.capability + (byteByByte ? ", byte by byte" : ""));
      const std::vector<KeyPress> got = Decode(keys, "a" + k.bytes + "b", byteByByte);
      ASSERT_GE(got.size(), 2U);
      EXPECT_EQ(got.front(), (KeyPress{'a', 0})) << "the key took the letter before it";
      EXPECT_EQ(got.back(), (KeyPress{'b', 0})) << "the key took the letter after it";
      ASSERT_LE(got.size(), 3U) << "more than one key";
      if (k.bytes.size() < 2) continue;  // one byte is what it is (Backspace, Ctrl-Z)
      const bool keypad = IsKeypadKey(k.capability, k.bytes);
      const std::optional<std::uint8_t> plain = PlainScanOf(k.capability);
      if (plain && first && !keypad) {
        ASSERT_EQ(got.size(), 3U) << "no key";
        EXPECT_TRUE(got[1].extended());
        EXPECT_EQ(got[1].plainScan, *plain);
      } else if (got.size() == 3 && !keypad) {
        EXPECT_TRUE(got[1].extended() || got[1].code < 0x20) << "typed " << int{got[1].code};
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminfoKeys, ::testing::ValuesIn(TERMINAL_TYPES),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string name = p.param;
                           for (char& c : name) {
                             if (c == '-' || c == '.') c = '_';
                           }
                           return name;
                         });

// A few keys written out, so the reading of the database is checked too.
TEST(TerminfoKeys, KnowsTheKeysThatTheXtermFormsDoNot) {
  struct Case {
    const char* terminalType;
    std::string bytes;
    KeyPress key;
  };
  const Case cases[] = {
      {"linux", "\x1b\t", {0, SCAN_SHIFT_TAB}},
      {"cons25", "\x1b[M", {0, SCAN_F1}},
      {"scoansi", "\x1b[Z", {0, SCAN_SHIFT_TAB}},
      {"vt52",
       "\x1b"
       "A",
       {0, SCAN_UP}},
      {"xterm-8bit",
       "\x8f"
       "A",
       {0, SCAN_UP}},
      {"xterm-8bit",
       "\x9b"
       "15~",
       {0, SCAN_F5}},
      {"iTerm2.app", "\x1b\x1b[B", {0, 160}},  // Alt-Down
      {"sun", "\x1b[224z", {0, SCAN_F1}},
      {"rxvt-unicode", "\x1b[7~", {0, SCAN_HOME}},
      {"rxvt-unicode", "\x1b[d", {0, SCAN_LEFT}},  // Shift-Left
      {"wy50", "\x01@\r", {0, SCAN_F1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminalType);
    const std::vector<KeyPress> got = Decode(TerminfoKeyStrings(c.terminalType), c.bytes, false);
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0], c.key);
  }
}

// Every entry in the database: each key string that starts with a control
// byte (a string that starts with a character is typed on that terminal
// too) is at most one key between two letters.
TEST(TerminfoKeys, NoKeyStringOfAnyEntryLeaksCharacters) {
  std::set<std::string> types;
  for (const char* root : {"/usr/share/terminfo", "/lib/terminfo"}) {
    std::error_code error;
    for (const auto& file : std::filesystem::recursive_directory_iterator(root, error)) {
      if (file.is_regular_file()) types.insert(file.path().filename().string());
    }
  }
  ASSERT_GT(types.size(), 1000U) << "ncurses-term is not installed";
  int strings = 0;
  for (const std::string& type : types) {
    const std::vector<KeyString> keys = TerminfoKeyStrings(type.c_str());
    for (const KeyString& k : keys) {
      const auto lead = static_cast<std::uint8_t>(k.bytes[0]);
      if (k.capability == "kmous" || k.bytes.size() < 2 || (lead >= 0x20 && lead < 0x7F)) continue;
      ++strings;
      const std::vector<KeyPress> got = Decode(keys, "a" + k.bytes + "b", false);
      ASSERT_TRUE(got.size() >= 2 && got.size() <= 3 && got.front() == (KeyPress{'a', 0}) &&
                  got.back() == (KeyPress{'b', 0}))
          << type << " " << k.capability << ": " << got.size() << " keys";
    }
  }
  EXPECT_GT(strings, 50000);
}

TEST(TerminfoKeys, AnUnknownOrEmptyTypeHasNone) {
  EXPECT_TRUE(TerminfoKeyStrings("no-such-terminal").empty());
  EXPECT_TRUE(TerminfoKeyStrings("").empty());
  EXPECT_TRUE(TerminfoKeyStrings(nullptr).empty());
}

}  // namespace
}  // namespace platform
