// TextFit::widest answers what measuring every line would: plain lines are ranked by their summed
// advances and only the possible widest measured, so the table holds the lines that could fool that
// ranking (kerning pairs, ligatures, narrow and wide letters of equal count, dashes and no-break
// spaces, marks, other scripts, tabs) beside extras that change which line wins.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QRandomGenerator>

#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/Typography.h"

using namespace orv;

namespace {

int measuredOneByOne(const QFontMetricsF& metrics, const QList<TextFit::Line>& lines) {
    int widest = 0;
    for (const TextFit::Line& line : lines)
        widest = std::max(widest, TextFit::width(metrics, line.text) + line.extra);
    return widest;
}

}  // namespace

TEST(TextWidest, AnswersWhatMeasuringEveryLineWould) {
    const QList<QList<TextFit::Line>> tables = {
        {},
        {{"", 0}},
        {{"iiiiiiiiii", 0}, {"WWWWWWWWWW", 0}, {"llllllllll", 0}},
        {{"AVAVAVAVAV", 0}, {"To To To", 0}, {"WAVE", 0}, {"Wally", 0}, {"affine fjord", 0}},
        {{"Dec 14 – Dec 20", 0}, {"Jan 4 – Jan 10", 0}, {"May 29 – Jun 4", 0}, {"Sep 28 – Oct 4", 0}},
        {{"9:41\u202FAM", 0}, {"12:00\u00A0PM", 0}, {"€ 1.234,56", 0}, {"“quoted”…", 0}},
        {{"short", 120}, {"a much longer label", 0}, {"mid label", 40}},
        {{"e\u0301e\u0301e\u0301", 0}, {"eee", 0}},
        {{"مرحبا بالعالم", 0}, {"नमस्ते दुनिया", 0}, {"hello", 0}, {"你好世界你好世界", 0}},
        {{"tab\there", 0}, {"tab here", 0}},
        {{"Version 2.3 released", 12}, {"Price change", 12}, {"partial (3/7d)", 0}},
    };
    for (const QFont& font : {uiFont(12.5, QFont::Medium), uiFont(10.5), uiFont(20)}) {
        const QFontMetricsF metrics(font);
        for (const QList<TextFit::Line>& lines : tables) {
            QStringList texts;
            for (const TextFit::Line& line : lines) texts << line.text;
            EXPECT_EQ(TextFit::widest(metrics, lines), measuredOneByOne(metrics, lines))
                << font.pointSizeF() << ": " << texts.join(" | ").toStdString();
        }
    }
}

TEST(TextWidest, AnswersWhatMeasuringEveryLineWouldForRandomLines) {
    // Letters that kern, narrow and wide ones, punctuation and figures, in lines of close widths.
    const QString letters = QStringLiteral("AVWTYLPFfijlrt.,-–’ aeoyw0123456789");
    QRandomGenerator random(20261219);
    const QFontMetricsF metrics(uiFont(12.5, QFont::Medium));
    for (int table = 0; table < 60; ++table) {
        QList<TextFit::Line> lines;
        for (int i = 0; i < 40; ++i) {
            QString text;
            const int length = 8 + random.bounded(6);
            for (int c = 0; c < length; ++c) text += letters.at(random.bounded(int(letters.size())));
            lines.append({text, table % 2 ? random.bounded(20) : 0});
        }
        EXPECT_EQ(TextFit::widest(metrics, lines), measuredOneByOne(metrics, lines)) << table;
    }
}
