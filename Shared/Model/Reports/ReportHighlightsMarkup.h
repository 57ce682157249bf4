#pragma once
// A stored report read back around its "At a Glance" blocks (ReportHighlights::blockExpression):
// the Markdown between blocks, untrimmed and possibly empty, alternating with the highlights of each
// accepted block. A block is accepted when its body reads as highlights of version 1 with 1 to 5
// items of distinct metrics, no trend longer than ReportChartMarkup::maximumPoints points and no
// text longer than ReportChartMarkup::maximumTextLength characters; any other block is dropped
// without trace. The list is never empty: a report without blocks is one piece, the whole text.
//
// portableMarkdown() is the report as plain Markdown for AI prompts and exported files: the
// highlights as their digest text and each chart as a level-three heading and one list line per
// point.
//
// Pure; safe on any thread.
#include <QList>
#include <QString>
#include <optional>

#include "Model/Reports/ReportHighlights.h"

namespace orv {

class ReportHighlightsMarkup {
public:
    ReportHighlightsMarkup() = delete;

    struct Block {
        QString markdown;
        std::optional<ReportHighlights> highlights;
        bool operator==(const Block&) const = default;
    };

    static QList<Block> blocks(const QString& markdown);
    static QString portableMarkdown(const QString& markdown);
    static bool isAcceptable(const ReportHighlights& highlights);
    static std::optional<ReportHighlights> decode(const QString& body);
};

}  // namespace orv
