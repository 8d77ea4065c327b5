#pragma once
// How long a test waits for something that is sure to come. A passing run
// never waits this long: it waits on the condition. The figure only bounds
// a failing run, so it is generous enough for a sanitizer build on a busy
// two-core machine.

#include <chrono>

namespace vardolin::testing {

inline constexpr int kDeadlineMs = 120000;
inline constexpr std::chrono::milliseconds kDeadline{kDeadlineMs};

}  // namespace vardolin::testing
