#include <cstdio>

#include "klavonex/bankcli/bank_tool.h"

int main(int argc, char** argv) {
  const int status = klavonex::banktool::RunBankTool(argc, argv, stdout, stderr);
  // Output that could not be written (a full disk, a closed pipe) is a failure too.
  if (std::fflush(stdout) != 0 && status == 0) return 1;
  return status;
}
