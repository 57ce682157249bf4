/*
 * Remembers scroll offsets by key and brings views back to them. The restorer acts when its owner
 * calls it, while the keeper is driven by setTrigger() and setGeometry(): a new key starts a
 * restore, and later geometry reports finish it, retry it or give it up. What a report does
 * depends on the phase, and offsets are recorded under the current trigger's key.
 */
#include "app/Models/Common/ScrollMemory.h"

#include <cmath>

namespace orv {

std::optional<QPointF> ScrollPositionTable::position(const QString& key) const {
    const auto it = m_positions.constFind(key);
    if (it == m_positions.constEnd()) return std::nullopt;
    return *it;
}

void ScrollRestorer::remember(const std::optional<QString>& key) {
    if (pendingKey || !key) return;
    m_table.setPosition(*key, m_target.origin());
}

void ScrollRestorer::restoreIfPending() {
    if (!pendingKey) return;
    // Copied before the reset destroys it; clearing first also lets a remember() made during
    // scrollTo() store again.
    const std::optional<QString> key = *pendingKey;
    pendingKey.reset();
    std::optional<QPointF> target;
    if (key) target = m_table.position(*key);
    m_target.scrollTo(target.value_or(m_target.topLeft()));
}

ScrollPositionKeeper::ScrollPositionKeeper(ScrollPositionTable& table, Trigger initial,
                                           std::function<void(double)> scrollTo,
                                           std::function<qint64()> nowMs)
    : m_table(table),
      m_trigger(std::move(initial)),
      m_scrollTo(std::move(scrollTo)),
      m_nowMs(std::move(nowMs)) {}

void ScrollPositionKeeper::setTrigger(const Trigger& trigger) {
    if (trigger == m_trigger) return;
    const Trigger old = m_trigger;
    // Stored before any scrolling, because record() files offsets under m_trigger.key and a report
    // arriving from within m_scrollTo must not land under the old key.
    m_trigger = trigger;
    // The first difference found decides alone: when startAtTop and key both change, the view goes
    // to the top and the new key's stored offset is not looked up.
    if (old.startAtTop != trigger.startAtTop) {
        m_phase = Phase::tracking;
        m_scrollTo(0);
    } else if (old.cancelRestore != trigger.cancelRestore) {
        m_phase = Phase::tracking;
    } else if (old.key != trigger.key) {
        beginRestore(trigger.key);
    }
}

void ScrollPositionKeeper::beginRestore(const std::optional<QString>& key) {
    std::optional<QPointF> stored;
    if (key) stored = m_table.position(*key);
    if (stored && stored->y() > 0) {
        m_phase = Phase::restoring;
        m_target = stored->y();
        m_deadline = m_nowMs() + restoreDeadlineMs;
        m_scrollTo(m_target);
        return;
    }
    m_phase = Phase::tracking;
    m_scrollTo(0);
}

void ScrollPositionKeeper::record(double y) {
    if (m_trigger.key) m_table.setPosition(*m_trigger.key, QPointF(0, y));
}

void ScrollPositionKeeper::setGeometry(const Geometry& geometry) {
    const std::optional<Geometry> old = m_geometry;
    m_geometry = geometry;
    if (!old || *old == geometry) return;
    const bool sizeChanged = old->maxY != geometry.maxY;
    switch (m_phase) {
        case Phase::restoring:
            // The restore ends on arrival within 1 of the target, or when the view moved while
            // maxY stayed the same. With target 500, maxY growing from 300 to 600 scrolls again,
            // and the report of y 500 then ends it.
            if (std::abs(geometry.y - m_target) < 1 || !sizeChanged) {
                m_phase = Phase::tracking;
                record(geometry.y);
            } else if (m_nowMs() > m_deadline) {
                // Nothing is recorded on giving up, so the stored offset survives until a report
                // with an unchanged maxY resumes tracking. The deadline is noticed only when a
                // report arrives.
                m_phase = Phase::holding;
            } else if (geometry.maxY >= m_target) {
                m_scrollTo(m_target);
            }
            break;
        case Phase::tracking:
            record(geometry.y);
            break;
        case Phase::holding:
            if (!sizeChanged) {
                m_phase = Phase::tracking;
                record(geometry.y);
            }
            break;
    }
}

}  // namespace orv
