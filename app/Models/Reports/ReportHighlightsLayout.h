#pragma once
// The measurements and texts of a report's "At a Glance" block: its breakpoints (small below 600,
// narrow below 820), the card grid, the app name split into title and tagline, the subtitle split
// at its first comma, the description line, each card's change tone, the trend's value range and
// empty text, and the symbol of a currency.
//
// Pure; any thread.
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "Model/Reports/ReportHighlights.h"

namespace orv {

class ReportHighlightsLayout {
public:
    ReportHighlightsLayout() = delete;

    static constexpr double cardSpacing = 12;

    enum class Tone { secondary, positive, negative };

    static bool isSmall(double width) { return width < 600; }
    static bool isNarrow(double width) { return width < 820; }
    static int columnCount(double width, qsizetype itemCount);
    static QList<QList<ReportHighlights::Item>> rows(const QList<ReportHighlights::Item>& items,
                                                     double width);
    static double cardWidth(double width, int columns);

    // (title, tagline): split at the earliest of ":", " - ", "–" and "—" when both sides are left.
    static std::pair<QString, std::optional<QString>> splitAppTitle(const QString& appName);
    // (first part in capitals, trimmed second part): split at the first comma only.
    static std::pair<QString, std::optional<QString>> splitSubtitle(const QString& subtitle);
    // "Key metrics for this week, with changes from the previous week."
    static QString description(const ReportHighlights& highlights);
    static Tone changeTone(const ReportHighlights::Item& item);
    // The card's value: net subscriptions for subscriptions, else the value.
    static QString valueText(const ReportHighlights::Item& item, const QString& currency);
    // Subscriptions: the active count ("—" without one); else the change text.
    static QString changeLine(const ReportHighlights::Item& item, const QString& currency);
    static QString changeLineAccessibleName(const ReportHighlights::Item& item, const QString& currency);
    // "Partial period", "Prior period partial" or nothing.
    static std::optional<QString> partialMarker(const ReportHighlights::Item& item);
    // Whether the trend's range is anchored at zero (not for rating or subscription counts).
    static bool anchorsAtZero(const ReportHighlights::Item& item);
    // "Regenerate for trend" without a trend, "No daily readings" / "No weekly readings" without a
    // value in it; nothing when there is something to draw.
    static std::optional<QString> emptyTrendText(const ReportHighlights::Item& item,
                                                 std::optional<ReportHighlights::TrendInterval> interval);
    static QString metricSymbol(const ReportHighlights::Item& item, const QString& currency);
    static QString currencyIconName(const QString& currencyCode);
};

}  // namespace orv
