// The verbs of the menu file's action lines (ACTION, OUTSIDE and DOUBLE).
//
// The VerbTable is gathered from groups, each kept with the verbs it holds,
// so a new verb is one row in its group and the click handler never changes.
// A verb function gets the editor, the action line and the index of the
// line's token just after the verb word, from where it reads its own
// arguments.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace klavonex {

struct Editor;
struct Directive;

using VerbFunction = void (*)(Editor& editor, std::uint16_t line, std::uint16_t position);

// What a verb reads after its word, for the menu checker.
enum class VerbArguments : std::uint8_t {
  NO_ARGUMENTS,
  NUMBER,          // COPY, UP, DOWN
  BOX_AND_NUMBER,  // OPEN name [slot]
};

struct Verb {
  std::string_view word;  // matched without regard to letter case
  VerbFunction perform;
  VerbArguments arguments = VerbArguments::NO_ARGUMENTS;
  // The message boxes the verb may open by their fixed names.
  std::span<const std::string_view> messageBoxes = {};
};

// The groups.
std::span<const Verb> EntryVerbs();      // entry_verbs.cpp: boxes, list and directory
std::span<const Verb> NameInputVerbs();  // name_input.cpp: typing a file name
std::span<const Verb> BankVerbs();       // bank_verbs.cpp: loading and saving banks

class VerbTable {
 public:
  VerbTable();
  // The row of `word`, or null for a word that is no verb.
  const Verb* Find(std::string_view word) const;
  std::span<const Verb> Rows() const { return rows_; }

 private:
  std::vector<Verb> rows_;
};

// The one table, built from the groups on first use.
const VerbTable& TheVerbTable();

// Performs the verb of an ACTION or OUTSIDE line (its second token) with
// the arguments after it; a word that is no verb does nothing.
void PerformVerb(Editor& editor, const Directive& line);

// Reads token `position` of action line `line` and moves `position` past
// it. False when there is none.
bool ReadArgument(const Editor& editor, std::uint16_t line, std::uint16_t& position,
                  std::string_view& argument);
// The same for a number, taken as 16 bits unsigned: a negative number acts
// as a large one.
bool ReadNumberArgument(const Editor& editor, std::uint16_t line, std::uint16_t& position,
                        std::uint16_t& value);

}  // namespace klavonex
