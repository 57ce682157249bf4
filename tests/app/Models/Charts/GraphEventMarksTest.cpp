// Events on charts: bucketing into marks, tag texts, and the layout that merges overlapping tags.
#include <gtest/gtest.h>

#include "app/Models/Charts/GraphEventMarks.h"

using namespace orv;

namespace {

AppEvent event(const char* date, const char* label, EventType type = EventType::campaign,
               std::optional<QString> platform = std::nullopt) {
    AppEvent e;
    e.date = date;
    e.label = label;
    e.type = type;
    e.platform = platform;
    return e;
}

GraphEventLabel labelOf(QList<AppEvent> events) {
    return GraphEventLabel{0, {GraphEventMark{0, events}}};
}

QStringList labels(const QList<AppEvent>& events) {
    QStringList out;
    for (const auto& e : events) out.append(e.label);
    return out;
}

}  // namespace

TEST(GraphEventMark, BucketsEventsOfTheRange) {
    const QList<AppEvent> events = {
        event("2025-03-12", "late"),    event("2025-03-10", "first day"), event("2025-03-11", "a"),
        event("2025-03-11", "b"),       event("2025-03-31", "last day"),  event("2025-04-01", "outside"),
        event("garbage", "unreadable"),
    };
    const auto marks = GraphEventMark::marks(events, "2025-03-10", "2025-03-31", GraphGranularity::week);
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].index, 0);
    EXPECT_EQ(labels(marks[0].events), QStringList({"first day", "a", "b", "late"}));
    EXPECT_EQ(marks[1].index, 3);
    EXPECT_EQ(labels(marks[1].events), QStringList({"last day"}));

    EXPECT_TRUE(GraphEventMark::marks(events, "2025-03-31", "2025-03-10", GraphGranularity::day).isEmpty());
    // An unreadable date is 1970-01-01, inside a range that holds that day.
    const auto epoch = GraphEventMark::marks(events, "1970-01-01", "1970-01-02", GraphGranularity::day);
    ASSERT_EQ(epoch.size(), 1);
    EXPECT_EQ(labels(epoch[0].events), QStringList({"unreadable"}));
}

TEST(GraphEventLabel, VisibleNamesAndOverflow) {
    // 42 characters joined still show all; 43 show the first alone.
    const QString twenty(20, u'x');
    const auto fits =
        labelOf({event("2025-01-01", qPrintable(twenty)), event("2025-01-01", "yyyyyyyyyyyyyyyyyyyy")});
    EXPECT_EQ(fits.visibleItems().size(), 2);
    EXPECT_FALSE(fits.overflowText());
    const auto over =
        labelOf({event("2025-01-01", qPrintable(twenty)), event("2025-01-01", "yyyyyyyyyyyyyyyyyyyyy")});
    EXPECT_EQ(over.visibleItems().size(), 1);
    EXPECT_EQ(over.overflowText(), "+1");

    // Grapheme clusters count as one character each.
    const QString flags = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA").repeated(20);
    const auto emoji =
        labelOf({event("2025-01-01", qPrintable(flags)), event("2025-01-01", "abcdefghijklmnopqrst")});
    EXPECT_EQ(emoji.visibleItems().size(), 2);

    const auto three = labelOf({event("2025-01-01", "Spring campaign launch in Europe"),
                                event("2025-01-02", "2.0", EventType::version, QString("MAC_OS")),
                                event("2025-01-03", "2.0.1", EventType::version, QString("MAC_OS"))});
    EXPECT_EQ(three.overflowText(), "+2");
    ASSERT_EQ(three.hiddenPlatforms().size(), 1);
    EXPECT_EQ(three.hiddenPlatforms()[0].displayName, "Mac");
    EXPECT_EQ(three.accessibilityText(), "Spring campaign launch in Europe +2 (Mac)");
    EXPECT_EQ(three.primaryType(), EventType::campaign);
}

TEST(GraphEventLabel, PlatformReleasesAndEmptyLabels) {
    const auto release = labelOf({event("2025-01-01", "1.4", EventType::version, QString("IOS"))});
    EXPECT_EQ(release.accessibilityText(), "iPhone & iPad: 1.4");
    EXPECT_DOUBLE_EQ(release.estimatedWidth(), 11 + 4.8 * 18 + 22);
    const auto unknown = labelOf({event("2025-01-01", "1.4", EventType::version, QString("WATCH_OS"))});
    EXPECT_EQ(unknown.accessibilityText(), "WATCH_OS: 1.4");
    EXPECT_EQ(GraphEventLabel{}.primaryType(), EventType::other);
    EXPECT_EQ(GraphEventLabel{}.accessibilityText(), "");
}

TEST(GraphEventLabel, LayoutMergesOverlappingTags) {
    const QList<GraphEventMark> marks = {{0, {event("2025-01-01", "abc")}},
                                         {1, {event("2025-01-02", "def")}}};
    const auto narrow = GraphEventLabel::layout(marks, 50, 100);
    ASSERT_EQ(narrow.size(), 1);
    EXPECT_EQ(narrow[0].index, 1);
    EXPECT_EQ(narrow[0].marks.size(), 2);
    EXPECT_EQ(GraphEventLabel::layout(marks, 50, 10000).size(), 2);

    EXPECT_TRUE(GraphEventLabel::layout(marks, 50, 0).isEmpty());
    EXPECT_TRUE(GraphEventLabel::layout(marks, 0, 100).isEmpty());
    EXPECT_TRUE(GraphEventLabel::layout({}, 50, 100).isEmpty());
    EXPECT_TRUE(std::isnan(GraphEventLabel::meanIndex({})));
}

TEST(GraphEventLabel, MergesCascadeUntilNoTagsOverlap) {
    // The first passes merge 39 with 47 and 27 with 50's tag; only the grown tags then reach each
    // other, so a third pass is needed before nothing overlaps.
    const QList<std::pair<int, const char*>> spots = {{13, "abcdefghijklmnop"},
                                                      {27, "abcdefghijklmnopqrstuvwxyz"},
                                                      {39, "abcdef"},
                                                      {47, "abcdef"},
                                                      {50, "abcdefghijklmnopqrstuvwxyz"}};
    QList<GraphEventMark> marks;
    for (const auto& [index, name] : spots) marks.append({index, {event("2025-01-01", name)}});
    const auto labels = GraphEventLabel::layout(marks, 60, 600);
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0].marks.size(), 1);
    EXPECT_EQ(labels[1].marks.size(), 4);
    EXPECT_EQ(labels[1].index, 47);
    const double slot = 10;
    const double distance = (GraphEventLabel::meanIndex(labels[1].marks) - 13) * slot;
    EXPECT_GE(distance, (labels[0].estimatedWidth() + labels[1].estimatedWidth()) * 0.5 + 8);
}
