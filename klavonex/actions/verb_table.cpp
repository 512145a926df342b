#include "klavonex/actions/verb_table.h"

#include "klavonex/menu/editor.h"

namespace klavonex {

VerbTable::VerbTable() {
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

bool ReadArgument(const Editor& editor, std::uint16_t line, std::uint16_t& position,
                  std::string_view& argument) {
  std::uint16_t next = ReadToken(editor.script.Line(line), position, argument);
  if (next == 0) return false;
  position = next;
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
