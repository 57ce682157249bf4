#pragma once
// An app's timeline events on a chart. GraphEventMark::marks() sorts the events of a chart range into
// the chart's buckets (one mark per bucket that holds events); GraphEventLabel::layout() places one
// tag per group of marks along the time axis, merging marks whose tags would overlap at the plot's
// width. A label also gives the texts of its tag: the names shown, the platforms of hidden releases,
// the "+n" overflow and the sentence read to accessibility. Widths are estimated from character
// counts (grapheme clusters), never measured. Pure values; any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Catalog/AppStorePlatform.h"
#include "Model/Metrics/AppEvent.h"
#include "app/Models/Charts/GraphGranularity.h"

namespace orv {

struct GraphEventMark {
    // Position of the bucket in GraphGranularity::buckets() of the chart's range.
    int index = 0;
    // Never empty; by date ascending, events of one date in their given order.
    QList<AppEvent> events;

    bool operator==(const GraphEventMark&) const = default;

    // One mark per bucket of `granularity` over start...end (both included) that holds an event, in
    // bucket order. An unreadable event date counts as 1970-01-01; events outside every bucket drop.
    static QList<GraphEventMark> marks(const QList<AppEvent>& events, const QString& start,
                                       const QString& end, GraphGranularity granularity);
};

struct GraphEventLabel {
    // The bucket the tag is anchored at: that of the middle mark (position count / 2).
    int index = 0;
    // Never empty, in bucket order.
    QList<GraphEventMark> marks;

    bool operator==(const GraphEventLabel&) const = default;

    // The tags for marks in ascending index over a chart of `bucketCount` buckets and `width` points.
    static QList<GraphEventLabel> layout(const QList<GraphEventMark>& marks, int bucketCount, double width);
    // The mean of the marks' indexes; not a number for no marks.
    static double meanIndex(const QList<GraphEventMark>& marks);

    // Every event of every mark, in order.
    QList<AppEvent> items() const;
    // All items when there are fewer than two or their labels joined with ", " fit in 42 characters;
    // otherwise the first alone.
    QList<AppEvent> visibleItems() const;
    // The distinct platform presentations of the hidden releases that name a platform.
    QList<AppStorePlatform::Presentation> hiddenPlatforms() const;
    // "+3"; nothing when nothing is hidden.
    std::optional<QString> overflowText() const;
    // "+2 (Mac, iPhone & iPad)"; nothing when nothing is hidden.
    std::optional<QString> overflowDescription() const;
    // The visible items' names (a release with a platform as "Mac: 1.4"), joined with ", ", then the
    // overflow description.
    QString accessibilityText() const;
    // The type of the first event; `other` without one.
    EventType primaryType() const;
    // The tag's width estimate in points.
    double estimatedWidth() const;
};

}  // namespace orv
