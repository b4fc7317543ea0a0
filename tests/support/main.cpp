// The main of every test program that needs Qt widgets: the application
// first, then the tests.

#include "tests/support/application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ensureApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
