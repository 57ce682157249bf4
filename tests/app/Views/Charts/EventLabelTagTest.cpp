// Event tags and names as accessibility reads them and the space they take.
#include <gtest/gtest.h>

#include <QAccessible>

#include "app/Views/Charts/EventLabelTag.h"
#include "app/Views/Common/EventColors.h"

using namespace orv;

namespace {

AppEvent event(const char* label, EventType type, std::optional<QString> platform = std::nullopt) {
    AppEvent e;
    e.date = "2025-03-03";
    e.label = QString::fromUtf8(label);
    e.type = type;
    e.platform = platform;
    return e;
}

// Puts the events into a single mark, so one tag has to speak for them together.
GraphEventLabel labelOf(QList<AppEvent> events) {
    return GraphEventLabel{0, {GraphEventMark{0, events}}};
}

}  // namespace

TEST(EventLabelTag, ReadsAsOneElementAndNeverGrowsPastItsLimit) {
    EventLabelTag tag(labelOf(
        {event("1.4", EventType::version, QString("IOS")), event("Spring sale", EventType::campaign)}));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&tag);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), "iPhone & iPad: 1.4, Spring sale");
    // No children: a screen reader meets the tag as a single item with the joined name.
    EXPECT_EQ(iface->childCount(), 0);

    const QString longName(120, u'x');
    EventLabelTag wide(labelOf({event(qPrintable(longName), EventType::blog)}));
    // A name of 120 letters is cut at the content limit, and the 10 is the space around the
    // content.
    EXPECT_EQ(wide.sizeHint().width(), EventLabelTag::maximumContentWidth + 10);
    EventLabelTag hidden(labelOf({event("A long campaign name for the spring", EventType::campaign),
                                  event("2.0", EventType::version, QString("MAC_OS")),
                                  event("2.0.1", EventType::version, QString("MAC_OS"))}));
    // The long name takes the room, so the two versions are reduced to a count, while their
    // platform is still named.
    EXPECT_EQ(hidden.accessibleName(), "A long campaign name for the spring +2 (Mac)");
    // A label without events must still give a small size.
    EXPECT_LT(EventLabelTag(labelOf({})).sizeHint().width(), 30);

    EventNameLabel name(event("2.0", EventType::version, QString("TV_OS")));
    EXPECT_EQ(name.accessibleName(), "Apple TV: 2.0");
    // The same event without a platform is narrower, so the platform takes up space in the label.
    EXPECT_GT(name.sizeHint().width(), EventNameLabel(event("2.0", EventType::version)).sizeHint().width());
}

TEST(EventColors, OneColourPerType) {
    // A set keeps equal colours once, so seven entries mean that at least seven types have colours
    // of their own.
    QSet<QRgb> colours;
    for (EventType type : AppEvent::allTypes()) colours.insert(eventTypeColor(type, Appearance::light).rgb());
    EXPECT_EQ(colours.size(), 7);
    EXPECT_EQ(eventTypeColorRole(EventType::blog), ColorRole::systemIndigo);
    EXPECT_EQ(eventTypeColorRole(EventType::other), ColorRole::systemGray);
}
