#include <gtest/gtest.h>

#include "tests/support/temp_home.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tarvel::test::InstallTempHomeListener();
  return RUN_ALL_TESTS();
}
