/*
 * Cuts a report into prose and charts in one pass over the fence matches. A cursor marks the end
 * of the last block; the text between it and the next match becomes prose, and the block's body
 * goes through decode, which parses it and then applies the size limits. A rejected block still
 * moves the cursor, so its source does not turn up as prose.
 */
#include "Model/Reports/ReportChartMarkup.h"

#include "platform/JsonCoding.h"

namespace orv {

const QRegularExpression& ReportChartMarkup::blockPattern() {
    // (*ANYCRLF) lets "$" stand before a CR LF line end as before a lone LF.
    static const QRegularExpression pattern(
        QStringLiteral("(*ANYCRLF)^[ \\t]*```orvenna-chart[ \\t]*\\r?\\n(.*?)\\r?\\n[ \\t]*```[ \\t]*$"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::MultilineOption);
    return pattern;
}

bool ReportChartMarkup::isAcceptable(const ReportChart& chart) {
    if (chart.version != 1 || chart.points.isEmpty() || chart.points.size() > maximumPoints) return false;
    for (const QString* text : {&chart.title, &chart.metric, &chart.currency})
        if (text->size() > maximumTextLength) return false;
    for (const ReportChart::Point& point : chart.points)
        if (point.label.size() > maximumTextLength) return false;
    return true;
}

std::optional<ReportChart> ReportChartMarkup::decode(const QString& body) {
    // An Error from parsing or decoding ends as nothing, so one unreadable block does not stop the
    // others.
    try {
        ReportChart chart = ReportChart::fromJson(json::Object::parse(body.toUtf8()));
        if (isAcceptable(chart)) return chart;
    } catch (const Error&) {
    }
    return std::nullopt;
}

QList<ReportChartMarkup::Block> ReportChartMarkup::blocks(const QString& markdown) {
    QList<Block> blocks;
    qsizetype cursor = 0;
    // Tells a report without blocks, returned untouched, from one whose blocks were all rejected,
    // which yields only trimmed prose.
    bool matched = false;
    const auto addProse = [&](qsizetype from, qsizetype to) {
        const QString text = markdown.mid(from, to - from).trimmed();
        if (!text.isEmpty()) blocks.append({text, std::nullopt});
    };
    QRegularExpressionMatchIterator it = blockPattern().globalMatch(markdown);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        matched = true;
        if (match.capturedStart() < cursor) continue;
        addProse(cursor, match.capturedStart());
        if (std::optional<ReportChart> chart = decode(match.captured(1)))
            blocks.append({{}, std::move(chart)});
        cursor = match.capturedEnd();
    }
    if (!matched) return {{markdown, std::nullopt}};
    addProse(cursor, markdown.size());
    return blocks;
}

}  // namespace orv
