// GoogleTest main for the tests without a Qt application: the test process
// runs with a home of its own (own_home.h).
#include <gtest/gtest.h>

#include "tests/support/own_home.h"

int main(int argc, char** argv) {
  const vardolin::testing::OwnHome home;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
