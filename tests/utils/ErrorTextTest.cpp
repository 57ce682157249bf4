/*
 * Pins the text qsw::describe gives for a carried exception: the message of a qsw::Error or a
 * standard exception, and a fixed fallback for the rest.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "utils/Error.h"
#include "utils/ErrorText.h"

namespace {

TEST(ErrorTextTest, CarriedErrorsReadAsTheirDescription) {
    const struct {
        std::exception_ptr error;
        QString text;
    } cases[] = {
        {std::make_exception_ptr(
             qsw::Error(QStringLiteral("The key was refused."), 7, QStringLiteral("raw"))),
         QStringLiteral("The key was refused.")},
        {std::make_exception_ptr(std::runtime_error("disk full — écrit")),
         QStringLiteral("disk full — écrit")},
        {std::make_exception_ptr(42), QStringLiteral("Unknown error")},
        {std::exception_ptr(), QStringLiteral("Unknown error")},
    };
    // A null exception_ptr gets the same fallback as a thrown int.
    for (const auto& c : cases) EXPECT_EQ(qsw::describe(c.error), c.text);
}

}  // namespace
