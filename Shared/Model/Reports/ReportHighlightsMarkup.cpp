/*
 * Splits a stored report into text pieces and accepted highlights, and renders those pieces as
 * plain Markdown. blocks() hands the captured body of each match to decode(), which parses it and
 * lets isAcceptable() decide. portableMarkdown() walks the result and splits every text piece
 * again with ReportChartMarkup::blocks to find its charts. The functions keep no state between
 * calls.
 */
#include "Model/Reports/ReportHighlightsMarkup.h"

#include <QSet>
#include <QStringList>

#include "Model/Reports/ReportChartMarkup.h"
#include "platform/JsonCoding.h"

namespace orv {

bool ReportHighlightsMarkup::isAcceptable(const ReportHighlights& highlights) {
    constexpr int limit = ReportChartMarkup::maximumTextLength;
    if (highlights.version != 1 || highlights.items.isEmpty() || highlights.items.size() > 5) return false;
    if (highlights.currency.size() > limit || highlights.priorLabel.size() > limit) return false;
    QSet<int> metrics;
    for (const ReportHighlights::Item& item : highlights.items) {
        // The set holds the metrics seen so far as integers, so a second item with the same metric
        // rejects the whole block.
        if (metrics.contains(int(ReportHighlights::Metric::Value(item.metric)))) return false;
        metrics.insert(int(ReportHighlights::Metric::Value(item.metric)));
        if (!item.trend) continue;
        if (item.trend->size() > ReportChartMarkup::maximumPoints) return false;
        for (const ReportHighlights::TrendPoint& point : *item.trend)
            if (point.day.size() > limit || (point.endDay && point.endDay->size() > limit)) return false;
    }
    return true;
}

// A body that cannot be parsed and one that parses but breaks a limit give the same empty result.
// Only Error is caught here.
std::optional<ReportHighlights> ReportHighlightsMarkup::decode(const QString& body) {
    try {
        ReportHighlights highlights = ReportHighlights::fromJson(json::Object::parse(body.toUtf8()));
        if (isAcceptable(highlights)) return highlights;
    } catch (const Error&) {
    }
    return std::nullopt;
}

QList<ReportHighlightsMarkup::Block> ReportHighlightsMarkup::blocks(const QString& markdown) {
    QList<Block> blocks;
    qsizetype cursor = 0;
    QRegularExpressionMatchIterator it = ReportHighlights::blockExpression().globalMatch(markdown);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Keeps the length passed to mid() below from going negative.
        if (match.capturedStart() < cursor) continue;
        // Added before the body is decoded, so a rejected block between "A" and "B" leaves two
        // text pieces in a row, "A" and "B".
        blocks.append({markdown.mid(cursor, match.capturedStart() - cursor), std::nullopt});
        if (std::optional<ReportHighlights> highlights = decode(match.captured(1)))
            blocks.append({{}, std::move(highlights)});
        // Moves past the block whether or not it was accepted, which keeps a rejected body out of
        // the next text piece.
        cursor = match.capturedEnd();
    }
    blocks.append({markdown.mid(cursor), std::nullopt});
    return blocks;
}

QString ReportHighlightsMarkup::portableMarkdown(const QString& markdown) {
    QStringList texts;
    for (const Block& block : blocks(markdown)) {
        if (block.highlights) {
            texts.append(block.highlights->digestText());
            continue;
        }
        QStringList parts;
        for (const ReportChartMarkup::Block& piece : ReportChartMarkup::blocks(block.markdown)) {
            if (!piece.chart) {
                parts.append(piece.markdown);
                continue;
            }
            QStringList lines = {QStringLiteral("### ") + piece.chart->title};
            for (const ReportChart::Point& point : piece.chart->points)
                lines.append(QStringLiteral("- ") + point.label + QStringLiteral(": ") +
                             piece.chart->pointText(point.value));
            parts.append(lines.join(u'\n'));
        }
        texts.append(parts.join(QStringLiteral("\n\n")));
    }
    // Pieces that render empty still take part in the join, so a report that opens with accepted
    // highlights starts with two line breaks.
    return texts.join(QStringLiteral("\n\n"));
}

}  // namespace orv
