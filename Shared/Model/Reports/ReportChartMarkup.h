#pragma once
// The charts of a stored report, read back for drawing: the report's Markdown cut into stretches of
// prose and the charts of its fenced blocks,
//     ```orvenna-chart
//     {"currency":"USD","kind":"bar",...}
//     ```
// (fences may be indented by blanks or tabs, lines may end in CR LF; the body runs to the first
// closing fence line). A block whose body is not a readable chart, whose version is not 1, which has
// no points, more than maximumPoints points or a text longer than maximumTextLength characters is
// dropped without trace. With at least one block every prose stretch is trimmed and empty ones are
// left out; without any block the whole text is one stretch, unchanged.
//
// Pure; the pattern is compiled once and shared; safe on any thread.
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <optional>

#include "Model/Reports/ReportChart.h"

namespace orv {

class ReportChartMarkup {
public:
    ReportChartMarkup() = delete;

    // Report data comes from an AI tool: what the views draw is bounded.
    static constexpr int maximumPoints = 2000;
    static constexpr int maximumTextLength = 500;

    // Prose (markdown) or one chart.
    struct Block {
        QString markdown;
        std::optional<ReportChart> chart;
        bool operator==(const Block&) const = default;
    };

    static QList<Block> blocks(const QString& markdown);
    // Group 1 is the body of a block.
    static const QRegularExpression& blockPattern();
    // Version 1, 1 to maximumPoints points, title, metric, currency and labels within the length.
    static bool isAcceptable(const ReportChart& chart);
    // The body decoded and accepted; nothing otherwise.
    static std::optional<ReportChart> decode(const QString& body);
};

}  // namespace orv
