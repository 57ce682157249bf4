/*
 * Keeps the range choice of a graph and the earlier choices to return to, and turns a choice into
 * actual days. A drag stacks the current choice before replacing it, while a menu pick drops the
 * stack. The stack holds choices rather than days, so a preset returned to is resolved again over
 * the data span passed in at that time.
 */
#include "app/Models/Charts/GraphRangeHistory.h"

namespace orv {

GraphRangeHistory GraphRangeHistory::initial(bool fromSelection) {
    GraphRangeHistory history;
    if (fromSelection) history.choice = GraphRangeChoice::asOpened();
    return history;
}

void GraphRangeHistory::select(const GraphRangeChoice& newChoice) {
    if (newChoice == choice) return;
    choice = newChoice;
    previous.clear();
}

void GraphRangeHistory::push(const QString& start, const QString& end) {
    const GraphRangeChoice custom = GraphRangeChoice::custom(start, end);
    // Dragging the same days again must not stack a copy, or Back would appear to do nothing. From
    // lifetime, pushing A then B leaves lifetime and A stacked under B.
    if (choice == custom) return;
    previous.append(choice);
    choice = custom;
}

bool GraphRangeHistory::goBack() {
    if (previous.isEmpty()) return false;
    choice = previous.takeLast();
    return true;
}

DayMath::DateSpan GraphRangeHistory::resolve(const GraphRangeChoice& choice, const QString& openedStart,
                                             const QString& openedEnd, const QString& dataStart,
                                             const QString& dataEnd) {
    switch (choice.kind()) {
        case GraphRangeChoice::Kind::custom:
            return choice.days();
        case GraphRangeChoice::Kind::asOpened:
            return {openedStart, openedEnd};
        case GraphRangeChoice::Kind::preset:
            break;
    }
    // The fallback keeps a chosen preset showing something when its own days miss the data.
    return choice.presetValue().dateRange(dataStart, dataEnd).value_or(DayMath::DateSpan{dataStart, dataEnd});
}

QList<GraphRangeHistory::MenuEntry> GraphRangeHistory::menu(bool fromSelection, const QString& dataStart,
                                                            const QString& dataEnd) const {
    QList<MenuEntry> entries;
    if (fromSelection) entries.append({QStringLiteral("Selection"), GraphRangeChoice::asOpened()});
    // Carries the current choice itself, so picking this entry compares equal in select() and
    // leaves the stack alone.
    if (choice.kind() == GraphRangeChoice::Kind::custom) entries.append({QStringLiteral("Custom"), choice});
    for (const GraphRangePreset& preset : GraphRangeChoice::options(dataStart, dataEnd))
        entries.append({preset.title(), GraphRangeChoice::preset(preset)});
    return entries;
}

}  // namespace orv
