// Typing the name of a bank file: the INPUT verb, drawn over the clicked
// entry at the top box's clickColumn and clickRow, fills fileNameField.
#include "klavonex/actions/verb_table.h"

namespace klavonex {

std::span<const Verb> NameInputVerbs() {
  // No rows yet. Rows are added as
  //   static constexpr Verb rows[] = {{"INPUT", PerformInput}};
  //   return rows;
  return {};
}

}  // namespace klavonex
