// The fuzz targets' check: a failed condition is reported with its place and ends the
// process, which libFuzzer records as a crash with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

// FUZZ_CHECKER marks a function that only checks. The libFuzzer build defines it to keep such
// functions out of the coverage feedback, as they cost time on every input and their branches
// say nothing about the program; the replay build defines it empty (fuzz/CMakeLists.txt).

#define FUZZ_CHECK(cond)                                                             \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)
