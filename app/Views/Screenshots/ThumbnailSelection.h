#pragma once
// A selection of thumbnails in a strip, chosen the way the desktop's file manager chooses files: a
// click selects one, a Ctrl-click adds or removes one, a Shift-click selects the range from the
// anchor. Thumbnails are named by identifiers; the caller passes them in the order they are shown.
// Used by the Listing tab's screenshot strips and the screenshot upload sheet.
//
// A plain value; main thread.
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

struct ThumbnailSelection {
    QSet<QString> ids;
    // Where the next Shift range starts: the thumbnail last clicked plainly or with Ctrl.
    std::optional<QString> anchor;

    bool operator==(const ThumbnailSelection&) const = default;

    // Applies a click on `id` among `shown`. Ctrl (with or without Shift) toggles it; Shift with an
    // anchor that is shown together with `id` selects the range between them (the first place of
    // each), keeping the anchor; anything else selects `id` alone as the new anchor. True only for
    // such a plain click counted twice or more (it asks for a preview).
    bool click(const QString& id, const QStringList& shown, Qt::KeyboardModifiers modifiers, int clickCount);
    // Keeps only the ids among `shown`; the anchor stays.
    void prune(const QStringList& shown);
    void clear() { *this = {}; }
};

}  // namespace orv
