#include <gtest/gtest.h>

#include "extended.h"
#include "platform.h"

// The unit tests start as the program does, so that a failure that a test
// provokes is reported on standard error as the program reports it.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    SetUpExtendedArithmetic();
    StartProcess();
    return RUN_ALL_TESTS();
}
