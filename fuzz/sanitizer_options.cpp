// AddressSanitizer settings for the fuzz targets, built into each of them.
// Every input allocates and frees its buffers afresh: a small quarantine
// keeps that memory warm instead of touching new pages on every input, and
// not filling each new block with a pattern saves a pass over it (the
// pattern only makes uninitialised reads easier to notice; ASan reports
// none either way). Use after free within the last several inputs is still
// caught.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=5";
}
