#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "utils/Check.h"

namespace {

// The test runner sets ORV_TESTING, so a failed check ends the process.
TEST(CheckDeathTest, AFailedCheckIsFatalUnderTest) {
    EXPECT_TRUE(qsw::checksAreFatal());
    EXPECT_DEATH(QSW_CHECK(1 + 1 == 3), "Check failed: 1 \\+ 1 == 3");
}

// A shipped program logs the failure and goes on with the caller's recovery.
TEST(Check, AFailedCheckIsLoggedAndGivesFalseInAShippedProgram) {
    orvtest::LogCapture log;
    qsw::setChecksAreFatal(false);
    const bool held = QSW_CHECK(1 + 1 == 2);
    const bool failed = QSW_CHECK(sizeof(int) == 0);
    qsw::setChecksAreFatal(true);
    EXPECT_TRUE(held);
    EXPECT_FALSE(failed);
    const QString text = log.text();
    EXPECT_TRUE(text.contains("Check failed: sizeof(int) == 0 (")) << text.toStdString();
    EXPECT_TRUE(text.contains("CheckTest.cpp:")) << text.toStdString();
    EXPECT_FALSE(text.contains("1 + 1 == 2"));
}

}  // namespace
