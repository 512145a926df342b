/*
 * Checks a menu file as the editor would read it and turns every problem into a diagnostic
 * carrying the file's line number. CheckMenu loads the bytes into a MenuScript. A refused load
 * yields a single diagnostic; otherwise MenuChecker runs its passes over the script (box
 * definitions and names, each line's form, the layout of every used box, what 'start' reaches) and
 * sorts the result by file line. Checks that need the raw bytes, namely a Ctrl-Z before the end
 * and UTF-8 in quoted texts, are then merged in file order. RunMenuCheck finds and reads the file,
 * prints each diagnostic as file:line: severity: message followed by a count, and returns 2 when
 * it cannot read the file, 1 when there are errors, else 0.
 */
#include "klavonex/program/menu_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "klavonex/actions/verb_table.h"
#include "klavonex/menu/box_lines.h"
#include "klavonex/menu/box_stack.h"
#include "klavonex/menu/draw_box.h"
#include "klavonex/menu/menu_script.h"
#include "klavonex/program/menu_location.h"
#include "platform/files.h"
#include "platform/terminal/code_page.h"

namespace klavonex {
namespace {

// A message from its parts, put together in one allocation: a mutated or
// half-written menu gives dozens of messages.
std::string Concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (std::string_view part : parts) text += part;
  return text;
}

// One box definition as the editor reads it: from its BOX line to the line
// before the next BOX line or the first line without a token.
struct Definition {
  // index is the position in boxIndex and also in definitions_, which FindDefinitions fills in
  // that same order; lastLine comes from DefinitionEnd.
  std::uint16_t index = 0;  // into boxIndex
  std::uint16_t defLine = 0;
  std::uint16_t lastLine = 0;
  std::string_view name;
  bool used = false;  // the definition FindBox finds for its name
};

class MenuChecker {
 public:
  explicit MenuChecker(const MenuScript& script) : script_(script) {}

  // The passes run in this order because each later one reads definitions_. Only used definitions
  // are laid out, so a box whose name resolves to another definition gets no layout messages.
  // stable_sort orders by file line and keeps the messages of one line in the order they were
  // reported.
  std::vector<MenuDiagnostic> Run() {
    FindDefinitions();
    CheckBoxNames();
    CheckLines();
    for (const Definition& box : definitions_) {
      if (box.used) CheckLayout(box);
    }
    CheckReachable();
    std::stable_sort(
        diagnostics_.begin(), diagnostics_.end(),
        [](const MenuDiagnostic& a, const MenuDiagnostic& b) { return a.fileLine < b.fileLine; });
    return std::move(diagnostics_);
  }

 private:
  // Every message about a stored line passes through here, where the script's line number becomes
  // the file's 1-based line.
  void Report(std::uint16_t line, CheckKind kind, std::string message) {
    diagnostics_.push_back(MenuDiagnostic{script_.lines[line].fileLine, kind, std::move(message)});
  }

  bool BoxExists(std::string_view name) const { return FindBox(script_, name) >= 0; }

  void FindDefinitions() {
    for (std::uint16_t i = 0; i < script_.boxCount; ++i) {
      Definition box;
      box.index = i;
      box.defLine = script_.boxIndex[i];
      box.name = script_.BoxName(i);
      box.lastLine = DefinitionEnd(script_, box.defLine);
      // A definition is used only when FindBox, given its own name, returns its own index. An
      // unnamed BOX, or one whose name FindBox resolves to another definition, is not used.
      box.used = !box.name.empty() && FindBox(script_, box.name) == i;
      definitions_.push_back(box);
    }
  }

  void CheckBoxNames() {
    if (!BoxExists(START_BOX)) {
      diagnostics_.push_back(MenuDiagnostic{1, CheckKind::NO_START_BOX,
                                            "no box 'start': the editor has nothing to open"});
    }
    for (std::size_t i = 0; i < definitions_.size(); ++i) {
      const Definition& box = definitions_[i];
      if (box.name.empty()) {
        Report(box.defLine, CheckKind::UNNAMED_BOX,
               "BOX without a name: no box after it can be found");
        continue;
      }
      for (std::size_t j = 0; j < i; ++j) {
        if (SameWord(definitions_[j].name, box.name)) {
          Report(box.defLine, CheckKind::DUPLICATE_BOX,
                 Concat({"box '", box.name, "' is defined again (first at line ",
                         std::to_string(script_.lines[definitions_[j].defLine].fileLine),
                         "): the later definition is used"}));
          break;
        }
      }
    }
  }

  // Lines one by one: their form, what they name, and where they stand.
  void CheckLines() {
    // inBox follows the editor's end of a definition: a BOX line starts one and a line without
    // tokens ends it. actionChain and previous are updated after every line, in a box or not, so
    // CheckBoxLine always sees the line just before.
    bool inBox = false;
    std::size_t entries = 0;
    std::string_view boxName;
    bool actionChain = false;  // the lines since an ENTRY have been ACTION lines
    DirectiveKind previous = DirectiveKind::NONE;
    for (std::uint16_t n = 0; n < script_.lineCount; ++n) {
      const Directive d = script_.DirectiveAt(n);
      if (script_.lines[n].cut) {
        Report(n, CheckKind::LINE_CUT,
               Concat({"line too long: the editor reads only its first ",
                       std::to_string(MENU_LINE_CHARS), " characters"}));
      }
      CheckQuotes(d);
      if (d.kind == DirectiveKind::NONE) {
        inBox = false;
      } else if (d.kind == DirectiveKind::BOX) {
        inBox = true;
        entries = 0;
        boxName = d.Argument(0);
        // A BOX line that is missing from boxIndex lay past BOX_LIMIT. The lines after it are
        // still checked as lines of a box.
        if (std::find(script_.boxIndex.begin(), script_.boxIndex.begin() + script_.boxCount, n) ==
            script_.boxIndex.begin() + script_.boxCount) {
          Report(n, CheckKind::TOO_MANY_BOXES,
                 Concat({"more than ", std::to_string(BOX_LIMIT),
                         " boxes: this one is never opened"}));
        }
      } else if (!inBox) {
        // Lines that would act for an entry are told apart from other stray lines, which are
        // reported as OUTSIDE_ANY_BOX.
        const bool action = d.kind == DirectiveKind::ACTION || d.kind == DirectiveKind::HELP ||
                            d.kind == DirectiveKind::DOUBLE || d.kind == DirectiveKind::OUTSIDE;
        Report(n, action ? CheckKind::BELONGS_TO_NOTHING : CheckKind::OUTSIDE_ANY_BOX,
               Concat({d.Keyword(), " line outside any box: it is never read"}));
      } else {
        CheckBoxLine(d, previous, actionChain, entries, boxName);
      }
      actionChain =
          d.kind == DirectiveKind::ENTRY || (actionChain && d.kind == DirectiveKind::ACTION);
      previous = d.kind;
    }
  }

  // A quoted token that is never closed ends the line there.
  void CheckQuotes(const Directive& d) {
    // Finds the first non-blank character after the last token. If it is a quote, ReadToken
    // stopped there because that quote never closes, since only a ';' or an unclosed quote stops
    // it before the line's end.
    std::size_t end = d.tokens.empty() ? 0 : d.tokens.back().start + d.tokens.back().length;
    while (end < d.text.size() &&
           (d.text[end] == ' ' || d.text[end] == '\t' || d.text[end] == '\n'))
      ++end;
    if (end < d.text.size() && (d.text[end] == '\'' || d.text[end] == '"')) {
      Report(d.line, CheckKind::UNCLOSED_QUOTE,
             d.tokens.empty() ? "quote not closed: the line has no words and ends the box"
                              : "quote not closed: the rest of the line is ignored");
    }
  }

  void CheckBoxLine(const Directive& d, DirectiveKind previous, bool actionChain,
                    std::size_t& entries, std::string_view boxName) {
    switch (d.kind) {
      case DirectiveKind::UNKNOWN:
        Report(d.line, CheckKind::UNKNOWN_KEYWORD,
               Concat({"unknown keyword '", d.Keyword(), "': the line is ignored"}));
        break;
      case DirectiveKind::ENTRY:
        // The test is equal to, not greater than, so it fires once per box, at the first entry
        // over ZONE_LIMIT.
        if (++entries == ZONE_LIMIT + 1u) {
          Report(d.line, CheckKind::TOO_MANY_ENTRIES,
                 Concat({"more than ", std::to_string(ZONE_LIMIT), " entries in box '", boxName,
                         "': this one and those after it cannot be clicked"}));
        }
        // An ENTRY's text is checked the way a TEXT's is. Field codes are checked only when
        // ReadPlacement finds the text token.
        [[fallthrough]];
      case DirectiveKind::TEXT: {
        Placement placement;
        if (ReadPlacement(d, placement)) CheckFieldCodes(d, placement.text);
        break;
      }
      case DirectiveKind::TITLE:
        // A TITLE's first argument is taken as its text.
        CheckFieldCodes(d, d.Argument(0));
        break;
      case DirectiveKind::IF:
        CheckCondition(d);
        break;
      case DirectiveKind::ACTION:
        // Example: in ENTRY, ACTION, ACTION the second ACTION is still in the chain and is
        // NEVER_PERFORMED. In ENTRY, TEXT, ACTION the TEXT broke the chain, so the ACTION belongs
        // to nothing. The verb is checked either way.
        if (previous != DirectiveKind::ENTRY) {
          if (actionChain) {
            Report(d.line, CheckKind::NEVER_PERFORMED,
                   "never performed: only the line right after an ENTRY is its action");
          } else {
            Report(d.line, CheckKind::BELONGS_TO_NOTHING,
                   "ACTION belongs to no entry: it must follow an ENTRY line");
          }
        }
        CheckVerb(d);
        break;
      case DirectiveKind::OUTSIDE:
        CheckVerb(d);
        break;
      case DirectiveKind::DOUBLE:
        if (SameWord(d.Argument(0), "COPY")) {
          Report(d.line, CheckKind::NEVER_PERFORMED, "COPY on a DOUBLE line does nothing");
        } else {
          CheckVerb(d);
        }
        break;
      case DirectiveKind::HELP:
        // actionChain holds right after an ENTRY and through the ACTION lines that follow it.
        if (!actionChain) {
          Report(d.line, CheckKind::BELONGS_TO_NOTHING,
                 "HELP belongs to no entry: it must follow an ENTRY or its ACTION lines");
        }
        if (d.ArgumentCount() == 0) {
          Report(d.line, CheckKind::MISSING_ARGUMENT, "HELP needs the name of a box");
        } else {
          CheckBoxName(d, d.Argument(0), {"HELP opens"});
        }
        break;
      default:
        break;
    }
  }

  // `opener` is what opens the box, in parts ("IF ", "FULL", " opens"); the
  // message is only put together for a box that is missing.
  void CheckBoxName(const Directive& d, std::string_view name,
                    std::initializer_list<std::string_view> opener) {
    if (!BoxExists(name)) {
      Report(d.line, CheckKind::UNKNOWN_BOX,
             Concat(opener).append(" box '").append(name).append("', which is not defined"));
    }
  }

  void CheckCondition(const Directive& d) {
    const std::string_view word = d.Argument(0);
    // ConditionBit gives 0 for an unknown or empty word. Otherwise the matching row supplies the
    // table's spelling for the message, and ConditionBox supplies the box to check: the IF line's
    // own box, else the condition's.
    const std::uint16_t bit = ConditionBit(word);
    if (bit == 0) {
      Report(d.line, CheckKind::UNKNOWN_CONDITION,
             word.empty() ? "IF without a condition has no effect"
                          : Concat({"unknown condition '", word, "': the line has no effect"}));
      return;
    }
    for (const MenuCondition& condition : MenuConditions()) {
      if (SameWord(condition.word, word)) {
        CheckBoxName(d, ConditionBox(d), {"IF ", condition.word, " opens"});
      }
    }
  }

  // The verb of an ACTION, OUTSIDE or DOUBLE line and what it names.
  void CheckVerb(const Directive& d) {
    const std::string_view word = d.Argument(0);
    if (word.empty()) {
      Report(d.line, CheckKind::MISSING_ARGUMENT,
             Concat({d.Keyword(), " without a verb does nothing"}));
      return;
    }
    const Verb* verb = TheVerbTable().Find(word);
    if (verb == nullptr) {
      Report(d.line, CheckKind::UNKNOWN_VERB, Concat({"unknown verb '", word, "'"}));
      return;
    }
    const std::string_view verbName = verb->word;
    // Argument 0 is the verb itself, so a verb that needs more wants at least 2 arguments. An
    // ACTION line holding a NUMBER verb and nothing after it has 1 argument and is reported.
    switch (verb->arguments) {
      case VerbArguments::NUMBER:
        if (d.ArgumentCount() < 2) {
          Report(d.line, CheckKind::MISSING_ARGUMENT, Concat({verbName, " needs a number"}));
        }
        break;
      case VerbArguments::BOX_AND_NUMBER:
        if (d.ArgumentCount() < 2) {
          Report(d.line, CheckKind::MISSING_ARGUMENT,
                 Concat({verbName, " needs the name of a box"}));
        } else {
          // For BOX_AND_NUMBER only the box, argument 1, is checked; whether a number follows is
          // not.
          CheckBoxName(d, d.Argument(1), {verbName, " opens"});
        }
        break;
      case VerbArguments::NO_ARGUMENTS:
        break;
    }
    // Every box the verb may open is checked on each line that uses the verb, so a missing box is
    // reported once per such line.
    for (std::string_view box : verb->messageBoxes) CheckBoxName(d, box, {verbName, " may open"});
  }

  void CheckFieldCodes(const Directive& d, std::string_view text) {
    // Stops at the first faulty code, so each text gets at most one message. A '{' that is the
    // last character, or that stands right before the closing quote, starts no code.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '{') continue;
      if (i + 1 >= text.size() || text[i + 1] == '\'') {
        Report(d.line, CheckKind::UNKNOWN_FIELD_CODE, "'{' with no field code after it");
        return;
      }
      const FieldCodeAt at = ReadFieldCode(text, i);
      if (at.code == nullptr) {
        // TextWidth gives 0 for a whole text that holds an unknown code, which is the width the
        // message names.
        Report(d.line, CheckKind::UNKNOWN_FIELD_CODE,
               Concat({"unknown field code '", text.substr(i, 2), "': the text measures 0 wide"}));
        return;
      }
      if (!at.Complete()) {
        Report(d.line, CheckKind::UNKNOWN_FIELD_CODE,
               Concat({"field code '", text.substr(i, 2), "' cut short by the end of the text"}));
        return;
      }
      // Together with the loop's ++i this moves past the whole code: a 4-character code at i = 2
      // leaves the next look at i = 6.
      i += at.code->chars - 1u;
    }
  }

  // The box laid out as the editor opens it, and its AT texts against it.
  void CheckLayout(const Definition& box) {
    std::vector<AtText> strays;
    // strays receives the AT texts that fall outside the box. For TOO_BIG, its first entry, when
    // there is one, is the line reported.
    const BoxLayout layout = LayOutBox(script_, box.defLine, nullptr, nullptr, &strays);
    switch (layout.result) {
      case LayoutResult::MALFORMED_LINE:
        Report(layout.malformedLine, CheckKind::MALFORMED_LINE,
               Concat({"box '", box.name, "' cannot open: ",
                       FaultMessage(script_.DirectiveAt(layout.malformedLine))}));
        return;
      case LayoutResult::EMPTY:
        Report(box.defLine, CheckKind::EMPTY_BOX,
               Concat({"box '", box.name, "' cannot open: ",
                       layout.rows <= 0 ? "it has no rows" : "none of its rows has any width"}));
        return;
      case LayoutResult::TOO_BIG:
        // On the AT line that asks for the size, when one does.
        Report(strays.empty() ? box.defLine : strays.front().line, CheckKind::BOX_TOO_BIG,
               Concat({"box '", box.name, "' is too big for the screen: ", BoxSizeNotice(layout)}));
        return;
      case LayoutResult::OK:
        break;
    }
    for (const AtText& text : strays) {
      Report(text.line, CheckKind::AT_OUTSIDE_BOX,
             Concat({"AT puts the text at column ", std::to_string(text.column), ", row ",
                     std::to_string(text.row), ", outside the inside of box '", box.name, "' (",
                     std::to_string(layout.width - 2), " by ", std::to_string(layout.height - 2),
                     ")"}));
    }
  }

  // Boxes the user can reach from `start` through OPEN, HELP and the boxes
  // verbs and conditions open. Boxes the editor opens by their fixed names
  // need not be reached.
  void CheckReachable() {
    // A depth-first walk from 'start'. reach marks a box by the index FindBox returns, which lies
    // below BOX_LIMIT, and queues each box once. A name that FindBox does not find, or a cycle of
    // boxes, therefore ends that branch.
    std::bitset<BOX_LIMIT> reached;
    std::vector<int> pending;
    auto reach = [&](std::string_view name) {
      const int index = FindBox(script_, name);
      if (index < 0 || reached.test(static_cast<std::size_t>(index))) return;
      reached.set(static_cast<std::size_t>(index));
      pending.push_back(index);
    };
    reach(START_BOX);
    while (!pending.empty()) {
      // pending holds boxIndex positions, which are also positions in definitions_.
      const Definition& box = definitions_[static_cast<std::size_t>(pending.back())];
      pending.pop_back();
      // Only the definition's own lines after its BOX line are scanned. Verbs are read as
      // CheckVerb reads them: box argument 1 for BOX_AND_NUMBER, plus every message box.
      for (std::uint32_t n = box.defLine + 1u; n <= box.lastLine; ++n) {
        const Directive d = script_.DirectiveAt(n);
        if (d.kind == DirectiveKind::HELP) reach(d.Argument(0));
        if (d.kind == DirectiveKind::IF) reach(ConditionBox(d));
        if (d.kind != DirectiveKind::ACTION && d.kind != DirectiveKind::OUTSIDE &&
            d.kind != DirectiveKind::DOUBLE) {
          continue;
        }
        if (const Verb* verb = TheVerbTable().Find(d.Argument(0))) {
          if (verb->arguments == VerbArguments::BOX_AND_NUMBER) reach(d.Argument(1));
          for (std::string_view message : verb->messageBoxes) reach(message);
        }
      }
    }
    for (const Definition& box : definitions_) {
      // Skips unused definitions (already reported as unnamed or as duplicates), reached ones, and
      // boxes the editor opens by a fixed name.
      if (!box.used || reached.test(box.index) || FixedName(box.name)) continue;
      Report(
          box.defLine, CheckKind::UNREACHABLE_BOX,
          Concat({"box '", box.name, "' is never opened: nothing reached from 'start' opens it"}));
    }
  }

  // A fixed name is a condition's own box or a box that some verb may open as a message, compared
  // without letter case.
  static bool FixedName(std::string_view name) {
    for (const MenuCondition& condition : MenuConditions()) {
      if (SameWord(condition.box, name)) return true;
    }
    for (const Verb& verb : TheVerbTable().Rows()) {
      for (std::string_view box : verb.messageBoxes) {
        if (SameWord(box, name)) return true;
      }
    }
    return false;
  }

  const MenuScript& script_;
  std::vector<Definition> definitions_;
  std::vector<MenuDiagnostic> diagnostics_;
};

}  // namespace

CheckSeverity SeverityOf(CheckKind kind) {
  // Depends on the order of CheckKind: every kind before UNREACHABLE_BOX is an error, and it and
  // every later kind a warning.
  return kind < CheckKind::UNREACHABLE_BOX ? CheckSeverity::ERROR : CheckSeverity::WARNING;
}

namespace {

// A Ctrl-Z ends the file for the editor. One as the last thing in the file
// (as DOS editors write it) hides nothing; one with lines after it does, and
// the boxes there are then reported missing with no word why.
std::optional<MenuDiagnostic> CtrlZBeforeTheEnd(std::span<const std::uint8_t> bytes) {
  const auto* begin = reinterpret_cast<const char*>(bytes.data());
  // Only the first Ctrl-Z counts, as for the loader.
  const auto* at = static_cast<const char*>(std::memchr(begin, 0x1A, bytes.size()));
  if (at == nullptr) return std::nullopt;
  const std::string_view after(at + 1, bytes.size() - static_cast<std::size_t>(at + 1 - begin));
  // Nothing but blanks, line ends and further Ctrl-Z characters after it hides nothing, so there
  // is no message.
  if (after.find_first_not_of(" \t\r\n\x1A") == std::string_view::npos) return std::nullopt;
  // The first line end closes the Ctrl-Z's own line; each further one, or
  // text without one at the end, is a line of its own.
  std::size_t lines = static_cast<std::size_t>(std::count(after.begin(), after.end(), '\n'));
  // Example: after = "\nBOX a\nTEXT 'x'\n" holds 3 newlines. The trailing one ends the text, so 2
  // lines are reported, while after = "x" gives "the rest of its line".
  if (lines > 0 && after.back() == '\n') --lines;
  // The Ctrl-Z's file line is 1 plus the newlines before it.
  const auto line = static_cast<std::uint32_t>(std::count(begin, at, '\n') + 1);
  const std::string ignored = lines == 0   ? "the rest of its line is"
                              : lines == 1 ? "1 line after it is"
                                           : std::to_string(lines) + " lines after it are";
  return MenuDiagnostic{line, CheckKind::CTRL_Z_ENDS_FILE,
                        "Ctrl-Z: the file ends here for the editor: " + ignored + " ignored"};
}

// The length of the UTF-8 sequence of two to four bytes that starts at
// `at`, or 0 when none does there.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  // The lead byte gives the length by the UTF-8 ranges. C0, C1 and F5 upward never start a
  // sequence, and each following byte must lie in 80 to BF. For example, C3 A9 gives 2 and C3 41
  // gives 0.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[at + k]);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  // No overlong forms, surrogates or code points past U+10FFFF.
  const auto second = static_cast<std::uint8_t>(text[at + 1]);
  // Four leads narrow their second byte: E0 80 would be an overlong three-byte form and ED A0 a
  // surrogate.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

// Texts written by a UTF-8 editor: the editor draws every byte as a code
// page 437 character, so 'Café' shows as 'Caf├⌐'. One warning a line, at
// the first such character of its quoted texts, by the column a UTF-8
// editor shows.
std::vector<MenuDiagnostic> Utf8Texts(std::span<const std::uint8_t> bytes) {
  std::vector<MenuDiagnostic> found;
  std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Text after the first Ctrl-Z is not read, as for the loader. File lines count every physical
  // line, comments and blank lines included, starting from 1.
  file = file.substr(0, file.find('\x1A'));
  std::uint32_t fileLine = 0;
  for (std::size_t start = 0; start < file.size();) {
    ++fileLine;
    const std::size_t end = std::min(file.find('\n', start), file.size());
    const std::string_view line = file.substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t quote = line.find('\'');
    // Lines without words, comment lines and lines without a single quote are skipped.
    if (first == std::string_view::npos || line[first] == ';' || quote == std::string_view::npos) {
      continue;
    }
    std::size_t column = 1;
    // column counts characters, one for each valid sequence and one for each other byte, so "Café"
    // puts the é in column 4. Sequences before the line's first quote pass without a message.
    for (std::size_t at = 0; at < line.size(); ++column) {
      const std::size_t length = Utf8SequenceAt(line, at);
      if (length == 0 || at < quote) {
        at += length == 0 ? 1 : length;
        continue;
      }
      const std::string_view character = line.substr(at, length);
      found.push_back(
          MenuDiagnostic{fileLine, CheckKind::UTF8_TEXT,
                         Concat({"column ", std::to_string(column), ": '", character,
                                 "' is UTF-8 and is drawn as '",
                                 platform::CodePageToUtf8(platform::CodePage::CP437, character),
                                 "': the editor reads the file as code page 437"})});
      break;
    }
  }
  return found;
}

// Adds `more` to the diagnostics in file order, after those of the same line.
void InsertInFileOrder(std::vector<MenuDiagnostic>& diagnostics, MenuDiagnostic more) {
  // upper_bound needs the vector sorted by file line. Run's stable_sort provides that order, and
  // each insertion keeps it.
  const auto after = std::upper_bound(
      diagnostics.begin(), diagnostics.end(), more.fileLine,
      [](std::uint32_t line, const MenuDiagnostic& d) { return line < d.fileLine; });
  diagnostics.insert(after, std::move(more));
}

}  // namespace

std::vector<MenuDiagnostic> CheckMenu(std::span<const std::uint8_t> bytes) {
  // Allocated on the heap, because a MenuScript holds its MENU_LINE_LIMIT stored lines in a fixed
  // array.
  auto script = std::make_unique<MenuScript>();
  // A refused load returns only its single diagnostic; the raw-byte checks are not run for it.
  switch (LoadMenuScript(*script, bytes)) {
    case MenuLoadResult::TOO_BIG:
      // The loop stored all MENU_LINE_LIMIT lines, so the last one carries the file line where the
      // limit was reached.
      return {MenuDiagnostic{script->lines[MENU_LINE_LIMIT - 1].fileLine, CheckKind::TOO_MANY_LINES,
                             "the editor refuses a menu of " + std::to_string(MENU_LINE_LIMIT) +
                                 " or more lines (comments and blank lines do not count)"}};
    case MenuLoadResult::TOO_SHORT:
      return {MenuDiagnostic{1, CheckKind::TOO_FEW_LINES,
                             "the editor refuses a menu of fewer than 2 lines"}};
    case MenuLoadResult::CANNOT_OPEN:
    case MenuLoadResult::LOADED:
      break;
  }
  std::vector<MenuDiagnostic> diagnostics = CheckMenuScript(*script);
  // In file order, so a Ctrl-Z comes before the boxes it makes missing.
  if (std::optional<MenuDiagnostic> ctrlZ = CtrlZBeforeTheEnd(bytes)) {
    InsertInFileOrder(diagnostics, std::move(*ctrlZ));
  }
  // Each UTF-8 warning goes after the messages already given for its line.
  for (MenuDiagnostic& text : Utf8Texts(bytes)) InsertInFileOrder(diagnostics, std::move(text));
  return diagnostics;
}

std::vector<MenuDiagnostic> CheckMenuScript(const MenuScript& script) {
  return MenuChecker(script).Run();
}

int RunMenuCheck(const char* path, std::FILE* out, std::FILE* err) {
  // An explicit path counts as found. Without one, the editor's own search picks the file, and
  // when it finds none, the places it looked are listed after the read failure.
  const MenuLocation location = path != nullptr ? MenuLocation{path, true, {}} : LocateEditorMenu();
  const std::string& file = location.path;
  std::vector<std::uint8_t> bytes;
  // Cleared so that a failure that sets no errno can be told apart from one that does.
  errno = 0;
  if (!platform::ReadWholeFile(file, bytes)) {
    // A folder opens but is no file: say so in the system's words too.
    int reason = errno;
    struct stat st;
    // stat is consulted only when no errno was set; a folder then gets EISDIR, in the system's
    // wording.
    if (reason == 0 && stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) reason = EISDIR;
    std::fprintf(err, "%s: error: cannot read the menu file: %s\n", file.c_str(),
                 reason != 0 ? std::strerror(reason) : "not a regular file");
    if (!location.found) std::fputs(PlacesLookedMessage(location).c_str(), err);
    return 2;
  }
  int errors = 0, warnings = 0;
  for (const MenuDiagnostic& d : CheckMenu(bytes)) {
    // Each diagnostic is counted by SeverityOf for the closing summary line, which gets "s"
    // plurals except for a count of exactly 1.
    const bool error = SeverityOf(d.kind) == CheckSeverity::ERROR;
    (error ? errors : warnings) += 1;
    std::fprintf(out, "%s:%u: %s: %s\n", file.c_str(), static_cast<unsigned>(d.fileLine),
                 error ? "error" : "warning", d.message.c_str());
  }
  std::fprintf(out, "%s: %d error%s, %d warning%s\n", file.c_str(), errors, errors == 1 ? "" : "s",
               warnings, warnings == 1 ? "" : "s");
  return errors > 0 ? 1 : 0;
}

}  // namespace klavonex
