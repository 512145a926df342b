/*
 * Gathers the entry, name-input and bank verb groups into one table built on first use, finds a
 * verb by its word, and runs it for an action line; each verb then reads its own arguments, which
 * advances a shared token position.
 */
#include "klavonex/actions/verb_table.h"

#include "klavonex/menu/editor.h"

namespace klavonex {

VerbTable::VerbTable() {
  // Groups are appended in this order, so if two groups hold the same word, Find returns the
  // earlier group's row.
  for (std::span<const Verb> group : {EntryVerbs(), NameInputVerbs(), BankVerbs()}) {
    rows_.insert(rows_.end(), group.begin(), group.end());
  }
}

const Verb* VerbTable::Find(std::string_view word) const {
  for (const Verb& verb : rows_) {
    if (SameWord(verb.word, word)) return &verb;
  }
  return nullptr;
}

const VerbTable& TheVerbTable() {
  static const VerbTable table;
  return table;
}

void PerformVerb(Editor& editor, const Directive& line) {
  // Token 0 is the ACTION or OUTSIDE word, token 1 the verb.
  constexpr std::uint16_t FIRST_ARGUMENT = 2;
  const std::string_view word = line.Argument(0);
  if (word.empty()) return;
  if (const Verb* verb = TheVerbTable().Find(word)) {
    verb->perform(editor, line.line, FIRST_ARGUMENT);
  }
}

bool ReadArgument(const Editor& editor, std::uint16_t line, std::uint16_t& position,
                  std::string_view& argument) {
  argument = editor.script.DirectiveAt(line).Token(position);
  if (argument.empty()) return false;
  // The position moves only when a token was found, so a failed read leaves it unchanged.
  ++position;
  return true;
}

bool ReadNumberArgument(const Editor& editor, std::uint16_t line, std::uint16_t& position,
                        std::uint16_t& value) {
  std::string_view argument;
  if (!ReadArgument(editor, line, position, argument)) return false;
  value = static_cast<std::uint16_t>(ParseNumber(argument));
  return true;
}

}  // namespace klavonex
