// AddressSanitizer settings for the fuzz targets, built into each of them.
// Most of an input's time went to the sanitizer's bookkeeping around the
// targets' many small allocations and formatted messages:
// - a small quarantine (1 MB) keeps freed memory warm instead of touching
//   new pages on every input, which the machine's memory reclaim made
//   slower still; an input frees a few tens of Kb, so use after free within
//   the same input and the next several is still caught;
// - new blocks are not filled with a pattern (it only makes uninitialised
//   reads easier to notice; ASan reports none either way);
// - no stack is recorded for each allocation and free. A report then names
//   the bad access but not where the block was allocated or freed: run the
//   crashing input again with ASAN_OPTIONS=malloc_context_size=30 for those;
// - printf-family arguments are not checked again by the interceptor: every
//   format string in the programs is checked by the compiler.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=1:max_malloc_fill_size=0:malloc_context_size=0:check_printf=0";
}
