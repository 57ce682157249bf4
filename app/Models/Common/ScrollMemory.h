#pragma once
// Scroll memory: scrolling views of the detail pane return to where the user last left them for an
// app (or a table mode). One table of remembered positions by text key ("timeline.<mode>|<appID>",
// "territories|<appID>", "insights|<appID>", ...), shared by every window and never written to disk,
// and two ways of using it:
//
//  - ScrollRestorer, for a view whose owner says when to remember and when to restore: before the
//    content is replaced, remember(key of what is shown), set pendingKey (key of what will be shown,
//    possibly none), replace the content, restoreIfPending().
//  - ScrollPositionKeeper, for a view that records its offset by itself and restores it when its key
//    changes, coping with content that keeps growing while the restore runs (it retries for two
//    seconds, then holds still until the content settles).
//
// Both see the view through ScrollTarget; the widget layer adapts a scroll area to it. Main thread.
#include <QHash>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

namespace orv {

class ScrollPositionTable {
public:
    std::optional<QPointF> position(const QString& key) const;
    // Overwrites what was there; entries are never pruned.
    void setPosition(const QString& key, QPointF point) { m_positions.insert(key, point); }

private:
    QHash<QString, QPointF> m_positions;
};

// A scrolled view: where it stands, where its content starts, and a way to move it. scrollTo()
// clamps the point to what the content allows.
class ScrollTarget {
public:
    virtual ~ScrollTarget() = default;
    virtual QPointF origin() const = 0;
    // The top-left of the content (minus the content insets).
    virtual QPointF topLeft() const = 0;
    virtual void scrollTo(QPointF point) = 0;
};

class ScrollRestorer {
public:
    // Both must outlive the restorer.
    ScrollRestorer(ScrollPositionTable& table, ScrollTarget& target) : m_table(table), m_target(target) {}

    // Absent: no restore pending. Present: the key of the next restore, which may itself be absent
    // (the restore then goes to the top).
    std::optional<std::optional<QString>> pendingKey;

    // Stores the current position under `key`; nothing while a restore is pending (a position read
    // while the content is being replaced is not trusted) or without a key.
    void remember(const std::optional<QString>& key);
    // Moves to the pending key's stored position (clamped by the target; the clamped position is not
    // written back), or to the top without one; then nothing is pending.
    void restoreIfPending();

private:
    ScrollPositionTable& m_table;
    ScrollTarget& m_target;
};

class ScrollPositionKeeper {
public:
    // y: the top of the visible rectangle in content coordinates; maxY: the largest offset the content
    // allows (content height minus visible height, at least 0).
    struct Geometry {
        double y = 0;
        double maxY = 0;
        bool operator==(const Geometry&) const = default;
    };

    // What the view is keyed on. A change of `startAtTop` scrolls to the top; a change of
    // `cancelRestore` stops a restore in progress; a change of `key` restores that key's offset.
    struct Trigger {
        std::optional<QString> key;
        std::optional<qint64> cancelRestore;
        std::optional<qint64> startAtTop;
        bool operator==(const Trigger&) const = default;
    };

    enum class Phase { restoring, tracking, holding };

    // `scrollTo` moves the view to a vertical offset (0 is the top edge); `nowMs` is a monotonic clock
    // in milliseconds (injected so tests need not wait).
    ScrollPositionKeeper(ScrollPositionTable& table, Trigger initial, std::function<void(double)> scrollTo,
                         std::function<qint64()> nowMs);

    static constexpr qint64 restoreDeadlineMs = 2000;

    Phase phase() const { return m_phase; }
    const Trigger& trigger() const { return m_trigger; }

    // A new trigger value; nothing happens when it equals the current one.
    void setTrigger(const Trigger& trigger);
    // The view's geometry changed (the first report only sets the starting point).
    void setGeometry(const Geometry& geometry);

private:
    void beginRestore(const std::optional<QString>& key);
    void record(double y);

    ScrollPositionTable& m_table;
    Trigger m_trigger;
    std::function<void(double)> m_scrollTo;
    std::function<qint64()> m_nowMs;
    Phase m_phase = Phase::tracking;
    double m_target = 0;
    qint64 m_deadline = 0;
    std::optional<Geometry> m_geometry;
};

}  // namespace orv
