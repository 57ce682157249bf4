/*
 * Edits one id set and its anchor from clicks and from changes of the shown strip.
 */
#include "app/Views/Screenshots/ThumbnailSelection.h"

#include <algorithm>

namespace orv {

bool ThumbnailSelection::click(const QString& id, const QStringList& shown, Qt::KeyboardModifiers modifiers,
                               int clickCount) {
    if (modifiers & Qt::ControlModifier) {
        if (!ids.remove(id)) ids.insert(id);
        anchor = id;
        return false;
    }
    if ((modifiers & Qt::ShiftModifier) && anchor) {
        const qsizetype from = shown.indexOf(*anchor);
        const qsizetype to = shown.indexOf(id);
        if (from >= 0 && to >= 0) {
            ids.clear();
            // Runs in either direction: with a, b, c, d shown, anchor d and a click on b, it
            // covers places 1 to 3.
            for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i) ids.insert(shown[i]);
            return false;
        }
    }
    ids = {id};
    anchor = id;
    // A Shift-click without a usable anchor also lands here, but asks for no preview.
    return clickCount >= 2 && !(modifiers & Qt::ShiftModifier);
}

void ThumbnailSelection::prune(const QStringList& shown) {
    ids.intersect(QSet<QString>(shown.begin(), shown.end()));
}

}  // namespace orv
