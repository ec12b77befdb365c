// AddressSanitizer's defaults for every harness; ASAN_OPTIONS still overrides them.
//
// Each allocation records the stack that made it. The parsers allocate per token,
// so unwinding the default 30 frames every time was a large part of an input's cost;
// 8 frames still name the parser's function and its caller in a report.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "malloc_context_size=8"; }
