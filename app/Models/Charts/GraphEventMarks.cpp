/*
 * Sorts events into the chart's buckets, then groups neighbouring marks into tags that should not
 * overlap at a given width. layout() depends on the text methods: estimatedWidth() is derived from
 * the visible items, the hidden platforms and the accessibility text, so a change to any of those
 * texts also changes which tags merge. marks() returns its marks in ascending bucket order, which
 * layout() needs for its distances. Labels hold no cached text; each method works from the marks
 * again.
 */
#include "app/Models/Charts/GraphEventMarks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/DayMath.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

constexpr qsizetype kJoinedLabelLimit = 42;

bool isPlatformRelease(const AppEvent& event) {
    return event.type == EventType::version && event.platform.has_value();
}

GraphEventLabel labelOf(const QList<GraphEventMark>& marks) {
    // Needs at least one mark. Three marks anchor at the second and four at the third, so the
    // anchor is a bucket that really holds events, whereas meanIndex() can fall between buckets.
    return GraphEventLabel{marks[marks.size() / 2].index, marks};
}

}  // namespace

QList<GraphEventMark> GraphEventMark::marks(const QList<AppEvent>& events, const QString& start,
                                            const QString& end, GraphGranularity granularity) {
    QList<GraphEventMark> out;
    if (DayMath::dayNumber(end) < DayMath::dayNumber(start)) return out;
    const auto buckets = granularity.buckets(start, end);
    if (buckets.isEmpty()) return out;
    // The two lists run parallel to the buckets and hold day numbers, so finding an event's bucket
    // takes integer comparisons only.
    QList<qint64> firsts;
    QList<qint64> lasts;
    for (const auto& bucket : buckets) {
        firsts.append(DayMath::dayNumber(bucket.start));
        lasts.append(DayMath::dayNumber(bucket.end));
    }
    QList<QList<AppEvent>> byBucket(buckets.size());
    for (const AppEvent& event : events) {
        const qint64 day = DayMath::dayNumber(event.date);
        // Buckets are ordered and disjoint: the first whose last day reaches the event is the only
        // candidate.
        const auto it = std::lower_bound(lasts.cbegin(), lasts.cend(), day);
        // No bucket ends on or after this day, so the event lies past the range. The check on the
        // first day below drops events that fall before their candidate bucket.
        if (it == lasts.cend()) continue;
        const qsizetype i = it - lasts.cbegin();
        if (firsts[i] <= day) byBucket[i].append(event);
    }
    for (qsizetype i = 0; i < byBucket.size(); ++i) {
        if (byBucket[i].isEmpty()) continue;
        std::stable_sort(byBucket[i].begin(), byBucket[i].end(),
                         [](const AppEvent& a, const AppEvent& b) { return a.date < b.date; });
        out.append(GraphEventMark{int(i), byBucket[i]});
    }
    return out;
}

double GraphEventLabel::meanIndex(const QList<GraphEventMark>& marks) {
    if (marks.isEmpty()) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (const GraphEventMark& mark : marks) sum += mark.index;
    return sum / double(marks.size());
}

QList<GraphEventLabel> GraphEventLabel::layout(const QList<GraphEventMark>& marks, int bucketCount,
                                               double width) {
    QList<GraphEventLabel> labels;
    // Written as a negation so that a width that is not a number is turned away too.
    if (marks.isEmpty() || bucketCount <= 0 || !(width > 0)) return labels;
    const double slot = width / bucketCount;

    QList<GraphEventMark> group;
    for (const GraphEventMark& mark : marks) {
        if (group.isEmpty()) {
            group = {mark};
            continue;
        }
        const GraphEventLabel current = labelOf(group);
        // The distance is taken from the group's mean, not its anchor. With 30 buckets over 600
        // points a slot is 20 points, so marks 2 and 4 (mean 3) lie 120 points from mark 9. For
        // tags 100 and 90 points wide the room needed is 95 + 8 = 103, so mark 9 starts a new tag.
        const double distance = (mark.index - meanIndex(group)) * slot;
        const double room = (current.estimatedWidth() + labelOf({mark}).estimatedWidth()) * 0.5 + 8;
        if (distance >= room) {
            labels.append(current);
            group = {mark};
        } else {
            group.append(mark);
        }
    }
    // The loop stores a group only when the next one starts, so the last is still open here.
    labels.append(labelOf(group));

    // Merging a tag makes it wider, which can make it overlap a neighbour it cleared before.
    while (labels.size() >= 2) {
        QList<GraphEventLabel> merged{labels.first()};
        bool changed = false;
        for (qsizetype i = 1; i < labels.size(); ++i) {
            // This reference points into the merged list and is fetched anew each round, because
            // append() may move the elements.
            GraphEventLabel& last = merged.last();
            const GraphEventLabel& next = labels[i];
            const double distance = (meanIndex(next.marks) - meanIndex(last.marks)) * slot;
            const double room = (last.estimatedWidth() + next.estimatedWidth()) * 0.5 + 8;
            if (distance < room) {
                // Joining in this order keeps the marks ascending and also recomputes the anchor.
                last = labelOf(last.marks + next.marks);
                changed = true;
            } else {
                merged.append(next);
            }
        }
        labels = merged;
        // A merged tag has only been compared with what follows it, so another pass checks it
        // against the tag before. Each pass that changes something leaves fewer tags, so the loop
        // ends.
        if (!changed) break;
    }
    return labels;
}

QList<AppEvent> GraphEventLabel::items() const {
    QList<AppEvent> out;
    for (const GraphEventMark& mark : marks) out += mark.events;
    return out;
}

QList<AppEvent> GraphEventLabel::visibleItems() const {
    const QList<AppEvent> all = items();
    if (all.size() < 2) return all;
    QStringList names;
    for (const AppEvent& event : all) names.append(event.label);
    // The separators count as well: two labels of 20 characters make exactly 42 and both show,
    // while a third would leave only the first.
    if (qsw::characterCount(names.join(QStringLiteral(", "))) <= kJoinedLabelLimit) return all;
    return {all.first()};
}

QList<AppStorePlatform::Presentation> GraphEventLabel::hiddenPlatforms() const {
    const QList<AppEvent> all = items();
    QList<AppStorePlatform::Presentation> out;
    // The visible items are always the front part of items(), so the hidden ones start at their
    // count. When everything is visible the loop does not run.
    for (qsizetype i = visibleItems().size(); i < all.size(); ++i) {
        // Also guards the platform access below, since it is true only for events that have one.
        if (!isPlatformRelease(all[i])) continue;
        const auto presentation = AppStorePlatform::presentation(*all[i].platform);
        if (!out.contains(presentation)) out.append(presentation);
    }
    return out;
}

std::optional<QString> GraphEventLabel::overflowText() const {
    const qsizetype hidden = items().size() - visibleItems().size();
    if (hidden <= 0) return std::nullopt;
    return u'+' + QString::number(hidden);
}

std::optional<QString> GraphEventLabel::overflowDescription() const {
    auto text = overflowText();
    if (!text) return std::nullopt;
    // The number counts all hidden events, while the names cover distinct platforms of releases
    // only. Three hidden events can therefore read "+3 (Mac)", or plain "+3" when none is a
    // release with a platform.
    const auto platforms = hiddenPlatforms();
    if (platforms.isEmpty()) return text;
    QStringList names;
    for (const auto& p : platforms) names.append(p.displayName);
    return *text + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + u')';
}

QString GraphEventLabel::accessibilityText() const {
    QStringList names;
    for (const AppEvent& event : visibleItems()) names.append(event.displayLabel());
    QString text = names.join(QStringLiteral(", "));
    if (auto overflow = overflowDescription()) text += u' ' + *overflow;
    return text;
}

EventType GraphEventLabel::primaryType() const {
    // Both levels are checked because first() needs a non-empty list.
    if (marks.isEmpty() || marks.first().events.isEmpty()) return EventType::other;
    return marks.first().events.first().type;
}

double GraphEventLabel::estimatedWidth() const {
    qsizetype platformReleases = 0;
    for (const AppEvent& event : visibleItems())
        if (isPlatformRelease(event)) ++platformReleases;
    // A lone release read as "Mac: 1.4" has 8 characters and one platform, giving 11 + 38.4 + 22 =
    // 71.4 points. Hidden platforms add to both terms, since their names are part of the
    // accessibility text too.
    return 11.0 * double(platformReleases + hiddenPlatforms().size()) +
           4.8 * double(qsw::characterCount(accessibilityText())) + 22;
}

}  // namespace orv
