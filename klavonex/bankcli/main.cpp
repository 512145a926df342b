#include <cstdio>

#include "klavonex/bankcli/bank_tool.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
  // klavonex-bank answers --help and --version among its own commands.
  return platform::RunProgram(argc, argv, "klavonex-bank", nullptr, [&] {
    return klavonex::banktool::RunBankTool(argc, argv, stdout, stderr);
  });
}
