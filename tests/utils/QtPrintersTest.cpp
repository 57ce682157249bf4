// The suites' printers of Qt texts reach every suite through its precompiled header: this file names
// no printer header of its own.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

TEST(QtPrinters, TextsPrintAsTheirCharacters) {
    const struct {
        const char* name;
        std::string printed;
        const char* expected;
    } cases[] = {
        {"text", ::testing::PrintToString(QStringLiteral("Sales – 5 €")), "\"Sales – 5 €\""},
        {"empty text", ::testing::PrintToString(QString()), "\"\""},
        {"list", ::testing::PrintToString(QStringList{QStringLiteral("a, b"), QStringLiteral("c")}),
         "[\"a, b\", \"c\"]"},
        {"empty list", ::testing::PrintToString(QStringList()), "[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.printed, c.expected) << c.name;
}

TEST(QtPrinters, AFailingComparisonShowsBothTexts) {
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("Downloads"), QStringLiteral("Proceeds")),
                            "\"Downloads\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringList{QStringLiteral("US")},
                                      (QStringList{QStringLiteral("US"), QStringLiteral("GB")})),
                            "[\"US\", \"GB\"]");
}

}  // namespace
