#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "klavonex/bankcli/bank_tool.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace {

// A command reads up to a bank's worth of bytes and copies them into the
// slots, a few megabytes at most. Fresh memory costs a page fault per page,
// which on a virtual machine takes longer than the work itself, so the heap
// is made ready in one call and freed memory stays in it for reuse. Where
// the kernel cannot do that, pages simply arrive on first use as usual.
void PrepareHeap() {
  constexpr std::size_t BYTES = 4 << 20;
  mallopt(M_MMAP_THRESHOLD, 64 << 20);   // large buffers come from the heap too
  mallopt(M_TRIM_THRESHOLD, 128 << 20);  // and what is freed is kept
  void* block = std::malloc(BYTES);
  if (block == nullptr) return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + BYTES) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
  std::free(block);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareHeap();
  const int status = klavonex::banktool::RunBankTool(argc, argv, stdout, stderr);
  // Output that could not be written (a full disk, a closed pipe) is a failure too.
  if (std::fflush(stdout) != 0 && status == 0) return 1;
  return status;
}
