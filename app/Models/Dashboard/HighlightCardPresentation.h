#pragma once
// Every text and value a dashboard highlight card shows, built from the card and its reading: the
// title, the date line, the amount, the change with whether it is good news and its tooltip, the bars
// of the small chart and what a hovered bar reads. The card view only copies these onto its labels.
//
// A change is good news when the figure rose, except for the figures where less is better: crashes,
// the crash rate, deletions, crashing devices, refunds and refunded sales.
//
// Pure values; any thread.
#include <QList>
#include <QString>
#include <optional>

#include "Model/Metrics/HighlightCard.h"
#include "app/Models/Common/GraphableColumn.h"
#include "app/Models/Dashboard/HighlightCardReading.h"

namespace orv {

// Whether a rise of the column's figure is good news.
bool higherIsBetter(const GraphableColumn& column);

struct SparklineLabel {
    QString value;
    QString date;
    bool operator==(const SparklineLabel&) const = default;
};

struct HighlightCardPresentation {
    HighlightCard card;
    QString title;
    std::optional<QString> info;
    QString dateLine;
    QString amount;
    std::optional<QString> change;
    // Nothing: neutral.
    std::optional<bool> changeIsGood;
    std::optional<QString> changeToolTip;
    QList<std::optional<double>> bars;
    QList<SparklineLabel> barLabels;
    bool picked = false;

    bool operator==(const HighlightCardPresentation&) const = default;

    // Nothing when the card's column id is not in the timeline column catalogue.
    static std::optional<HighlightCardPresentation> make(const HighlightCard& card,
                                                         const std::optional<HighlightCardReading>& reading,
                                                         const QString& currency, bool picked);
    // "Last 7 Days", ..., "All Time".
    static QString spanName(HighlightCard::Span span);
    // The card menu's names: "Previous Period", ..., "Nothing"; "Bars", "Line", "None".
    static QString comparisonName(HighlightCard::Comparison comparison);
    static QString chartStyleName(HighlightCard::ChartStyle style);
    // Title, amount and change (when there is one), joined with ", ".
    QString accessibleName() const;
};

}  // namespace orv
