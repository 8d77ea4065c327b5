// GoogleTest main for tests that need a Qt application. Without a display
// setting of its own the test runs on Qt's offscreen platform, also when
// ctest lists the test cases. The process runs with a home of its own
// (own_home.h), made before Qt reads any of it.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/own_home.h"

int main(int argc, char** argv) {
  const vardolin::testing::OwnHome home;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
