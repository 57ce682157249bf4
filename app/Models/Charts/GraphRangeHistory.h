#pragma once
// A graph tab's range: the current choice and a stack of earlier ones that Back returns to. A drag
// across the chart pushes a custom range; Back pops; a pick from the range menu replaces the choice
// and empties the stack (picking the entry already chosen changes nothing). The menu lists
// "Selection" (a tab opened from selected rows), "Custom" (while a dragged range is shown), then the
// presets worth offering for the data's value span.
//
// Pure values; any thread. Lives as view state of one tab; never stored.
#include <QList>
#include <QString>

#include "app/Models/Charts/GraphRangePreset.h"
#include "platform/DayMath.h"

namespace orv {

struct GraphRangeHistory {
    GraphRangeChoice choice = GraphRangeChoice::preset(GraphRangePreset::Kind::lifetime);
    QList<GraphRangeChoice> previous;

    // asOpened for a tab opened from a selection, else the lifetime preset; an empty stack.
    static GraphRangeHistory initial(bool fromSelection);

    void select(const GraphRangeChoice& newChoice);
    void push(const QString& start, const QString& end);
    // Returns to the last stacked choice; false (nothing changes) with an empty stack.
    bool goBack();
    bool canGoBack() const { return !previous.isEmpty(); }

    // The days a choice shows: custom its own days; asOpened the span the tab was opened with; a preset
    // its range over the data's value span (the whole span when the preset has no range there).
    static DayMath::DateSpan resolve(const GraphRangeChoice& choice, const QString& openedStart,
                                     const QString& openedEnd, const QString& dataStart,
                                     const QString& dataEnd);

    struct MenuEntry {
        QString title;
        GraphRangeChoice choice;
        bool operator==(const MenuEntry&) const = default;
    };
    QList<MenuEntry> menu(bool fromSelection, const QString& dataStart, const QString& dataEnd) const;

    bool operator==(const GraphRangeHistory&) const = default;
};

}  // namespace orv
