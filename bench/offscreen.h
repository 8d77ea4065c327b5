#pragma once
// The start of the benchmarks that build the window: an application on the
// offscreen platform unless the caller names another.

#include <QApplication>

namespace vardolin::bench {

inline int RunOffscreen(int argc, char** argv, int (*run)(int, char**)) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return run(argc, argv);
}

}  // namespace vardolin::bench
