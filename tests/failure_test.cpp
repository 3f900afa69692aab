/*
 * Compares the whole text that ComposeReport writes for a failure with a literal, line ends
 * included. Both tests go through Report, which supplies the buffer and turns the written bytes
 * into a string.
 */
#include <string>

#include <gtest/gtest.h>

#include "failure.h"

namespace {

std::string Report(Failure failure, const std::string& module = "sphere")
{
    char out[kReportCapacity];
    // The returned length alone bounds the string, so the buffer needs no terminating zero.
    return std::string(out, ComposeReport(failure, module.data(), module.size(), out));
}

struct ReportCase {
    Failure failure;
    const char* text;
};

TEST(ComposeReport, NamesClassModulePositionAndMessage)
{
    // Positions print as eight upper-case hex digits, so 0x1A2B gives 00001A2B. The smallest int
    // is spelled -2147483647 - 1 because 2147483648 does not fit an int.
    const ReportCase cases[] = {
        {{FailureKind::InOutError, 106, 0x1A2B},
         "Exception EInOutError in module sphere at 00001A2B.\r\nInvalid numeric input.\r\n"},
        {{FailureKind::Overflow, 0, 0xFFFFFFFF},
         "Exception EOverflow in module sphere at FFFFFFFF.\r\nFloating point overflow.\r\n"},
        {{FailureKind::InOutError, 2, 0}, "Exception EInOutError in module sphere at 00000000.\r\nFile not found.\r\n"},
        // Numbers whose classic messages name other conditions on Linux.
        {{FailureKind::InOutError, 4, 16}, "Exception EInOutError in module sphere at 00000010.\r\nI/O error 4.\r\n"},
        {{FailureKind::InOutError, 101, 16}, "Exception EInOutError in module sphere at 00000010.\r\nI/O error 101.\r\n"},
        {{FailureKind::InOutError, -2147483647 - 1, 16},
         "Exception EInOutError in module sphere at 00000010.\r\nI/O error -2147483648.\r\n"},
    };
    for (const ReportCase& c : cases)
        EXPECT_EQ(Report(c.failure), c.text);
}

TEST(ComposeReport, CarriesTheModuleNameAsItsBytes)
{
    // ComposeReport is given no buffer size, so kReportCapacity must have room for this name plus
    // the fixed text.
    const std::string longest(255, 'x');
    EXPECT_EQ(Report({FailureKind::InOutError, 28, 0x10}, longest),
              "Exception EInOutError in module " + longest + " at 00000010.\r\nI/O error 28.\r\n");
    EXPECT_EQ(Report({FailureKind::Overflow, 0, 0x10}, "kou\xC5\x99ka"),
              "Exception EOverflow in module kou\xC5\x99ka at 00000010.\r\nFloating point overflow.\r\n");
}

}  // namespace
