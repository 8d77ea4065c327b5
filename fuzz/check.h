#pragma once
// The property checks of the fuzz targets: a failed check aborts with the
// target's file and line, so that a crash report says which property broke.

#include <cstdio>
#include <cstdlib>

namespace vardolin::fuzzing {

inline void CheckAt(bool ok, const char* file, int line) {
  if (!ok) {
    std::fprintf(stderr, "%s:%d: check failed\n", file, line);
    std::abort();
  }
}

}  // namespace vardolin::fuzzing

#define Check(ok) ::vardolin::fuzzing::CheckAt((ok), __FILE__, __LINE__)
