#pragma once
// The colour of each insight category, light and dark (errors: the system red of each), and the
// warm yellow of a card's "Needs attention" badge. Cards, their bodies and charts resolve these at
// paint time, so they follow a switch of appearance.
#include <QColor>

#include "Model/Insights/Insight.h"
#include "app/Models/Common/Appearance.h"

namespace orv {

class InsightCategoryColors {
public:
    InsightCategoryColors() = delete;

    static QColor tint(Insight::Category category, Appearance appearance);
    // The tint of an insight's category; the notice colour for a kind without one.
    static QColor tint(const Insight& insight, Appearance appearance);
    static QColor attentionYellow(Appearance appearance);
};

}  // namespace orv
