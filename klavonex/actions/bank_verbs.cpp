// The verbs that load and save banks: LOAD, LOADALL and SAVEALL. Each takes
// the name in the browser's fileNameField, calls the bank operation and
// turns its BankResult into closing the file box or PushBox of a message box.
#include "klavonex/actions/verb_table.h"

namespace klavonex {

std::span<const Verb> BankVerbs() {
  // No rows yet. Rows are added as
  //   static constexpr Verb rows[] = {{"LOAD", PerformLoad}, {"LOADALL", PerformLoadAll},
  //   {"SAVEALL", PerformSaveAll}}; return rows;
  return {};
}

}  // namespace klavonex
