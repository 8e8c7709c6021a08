/*
 * Checks the layout and length limit of the error text, the switch that lets it reach a message
 * box, and the variants that end the process. The box test swaps in a capturing sink and reads
 * what arrived. The death tests run each statement in a child process, so a port closer set in one
 * is not there for the next.
 */
#include "expr/error_report.h"
#include "platform/system/messages.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(ErrorReport, TextHasTheFixedLayout) {
    std::string description;
    SystemErrorText(ENOENT, description);
    EXPECT_EQ(FormatErrorReport(ENOENT, "PurgeComm"), "Error 2: PurgeComm.\n\r" + description + "\r\n");
    EXPECT_LE(FormatErrorReport(EIO, std::string(5000, 'c')).size(), 1024u);
}

TEST(ErrorReport, BoxesOnlyOnceEnabled) {
    CapturingMessageSink sink;
    MessageSink* previous = SetMessageSink(&sink);
    ErrorBoxesEnabled = 0;
    errno = EACCES;
    ReportLastError("open");
    EXPECT_EQ(sink.Count(), 0u);
    ErrorBoxesEnabled = 1;
    errno = EACCES;
    ReportLastError("open");
    // Flag and sink go back before the ASSERT, which leaves the test on failure and would keep the
    // global sink pointing at a dead local.
    ErrorBoxesEnabled = 0;
    SetMessageSink(previous);
    ASSERT_EQ(sink.Count(), 1u);
    EXPECT_EQ(sink.Messages()[0].text, FormatErrorReport(EACCES, "open"));
}

int closes = 0;
int CountingCloser() {
    ++closes;
    DebugOutput("port closed");
    return 1;
}

TEST(ErrorReportDeathTest, FatalVariantsExitWithFailure) {
    EXPECT_EXIT(
        {
            errno = EIO;
            FatalLastError("ReadFile");
        },
        ::testing::ExitedWithCode(1), "Error 5: ReadFile");
    EXPECT_EXIT(
        {
            SetSerialPortCloser(&CountingCloser);
            FatalLastErrorCleanup("CreateThread");
        },
        ::testing::ExitedWithCode(1), "CreateThread(.|\n|\r)*port closed");
    EXPECT_EXIT(FatalLastErrorCleanup("no port open"), ::testing::ExitedWithCode(1), "no port open");
}

}  // namespace
