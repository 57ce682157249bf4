/*
 * Drives a real stack of notice banners inside a plain host widget: a list goes in through
 * setNotices(), and the tests then look at the banners it built, the signals they send and the
 * pixels they paint. The notices in kNotices are shared by the tests and addressed by position, so
 * their order is part of the setup. A test that needs another shape changes a copy. The last test
 * leaves the stack out and renders single banners into images, to check line thickness and colours
 * at two pixel ratios.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/DismissButton.h"
#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/NoticeStackView.h"
#include "app/Views/Common/NoticeView.h"

namespace {

using orv::Notice;
using orv::NoticeStackView;
using orv::NoticeView;

Notice notice(Notice::Kind kind, Notice::Style style, const char* text, std::optional<Notice::Action> action,
              bool dismissible) {
    return Notice{kind, style, QString::fromUtf8(text), action, dismissible};
}

// Between them these cover the button layouts the tests rely on: index 0 has only a close button,
// index 1 only an action button, index 2 neither.
const QList<Notice> kNotices = {
    notice(Notice::Kind::helpDataTiming, Notice::Style::info, "Data arrives a day or two late.", std::nullopt,
           true),
    notice(Notice::Kind::reportsNeedSwitchingOn, Notice::Style::warning, "Apple isn’t making reports yet.",
           Notice::Action::activateReports, false),
    notice(Notice::Kind::agentUnavailable, Notice::Style::problem, "The background agent isn’t running.",
           std::nullopt, false),
};

TEST(NoticeStackViewTest, RebuildsOnlyWhenTheListChanges) {
    QWidget host;
    auto* stack = new NoticeStackView(&host);
    // isHidden() reads the widget's own hidden flag, so it is meaningful although the host is
    // never shown; isVisible() would stay false throughout.
    EXPECT_TRUE(stack->isHidden());
    stack->setNotices(kNotices);
    EXPECT_FALSE(stack->isHidden());
    const QList<NoticeView*> first = stack->banners();
    ASSERT_EQ(first.size(), 3);
    // A QPointer turns null when its widget is destroyed, so deletion can be checked below without
    // touching freed memory.
    QList<QPointer<NoticeView>> watched(first.begin(), first.end());
    stack->setNotices(kNotices);
    // Compares pointers: an equal list must leave the very same banner widgets in place.
    EXPECT_EQ(stack->banners(), first);

    QList<Notice> changed = kNotices;
    changed[2].dismissible = true;  // one flag differs: every banner is rebuilt
    stack->setNotices(changed);
    // No events are processed since setNotices(), so the old banners have to be gone by the time
    // it returns; a deferred delete would fail here.
    for (const QPointer<NoticeView>& banner : watched) EXPECT_TRUE(banner.isNull());
    EXPECT_EQ(stack->banners().size(), 3);

    stack->setNotices({});
    EXPECT_TRUE(stack->isHidden());
    EXPECT_TRUE(stack->banners().isEmpty());
    stack->setNotices(kNotices);
    EXPECT_FALSE(stack->isHidden());
}

TEST(NoticeStackViewTest, BannersCarryTheirButtonsAndReportTheWholeNotice) {
    QWidget host;
    host.resize(700, 200);
    auto* stack = new NoticeStackView(&host);
    stack->setGeometry(0, 0, 700, 200);
    QList<Notice> dismissed, acted;
    QObject::connect(stack, &NoticeStackView::dismissRequested, stack,
                     [&](const Notice& n) { dismissed.append(n); });
    QObject::connect(stack, &NoticeStackView::actionRequested, stack,
                     [&](const Notice& n) { acted.append(n); });
    stack->setNotices(kNotices);
    host.show();

    const QList<NoticeView*> banners = stack->banners();
    EXPECT_EQ(banners[0]->height(), NoticeView::bannerHeight);
    EXPECT_EQ(banners[0]->accessibleName(), kNotices[0].text);
    ASSERT_NE(banners[0]->closeButton(), nullptr);
    EXPECT_EQ(banners[0]->actionButton(), nullptr);
    EXPECT_EQ(banners[1]->closeButton(), nullptr);
    ASSERT_NE(banners[1]->actionButton(), nullptr);
    EXPECT_EQ(banners[1]->actionButton()->text(), QStringLiteral("Activate…"));
    EXPECT_EQ(NoticeView::actionTitle(Notice::Action::showSalesImport),
              QStringLiteral("Show Downloads & Sales…"));

    QTest::mouseClick(banners[1]->actionButton(), Qt::LeftButton);
    banners[0]->closeButton()->setFocus();
    QTest::keyClick(banners[0]->closeButton(), Qt::Key_Return);
    // Exactly one: the click reported once, and Return on the other banner's close button did not
    // count as an action.
    ASSERT_EQ(acted.size(), 1);
    EXPECT_EQ(acted[0], kNotices[1]);
    // The dismissal sent by key is given time to arrive, while the mouse click above is checked
    // without a wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed.size() == 1; }));
    EXPECT_EQ(dismissed[0], kNotices[0]);
    // Clicking does not remove a banner: the host answers with a new list.
    EXPECT_EQ(stack->banners().size(), 3);
}

TEST(NoticeStackViewTest, LongTextIsCutAndButtonsKeepTheirSize) {
    QWidget host;
    auto* stack = new NoticeStackView(&host);
    // A copy of the notice that already has an action; made dismissible too, it needs both buttons
    // and leaves the label the least room.
    Notice longNotice = kNotices[1];
    // Even at two pixels a letter, 300 letters need 600 pixels, more than the 420 set below.
    longNotice.text = QString(300, QLatin1Char('x'));
    longNotice.dismissible = true;
    stack->setNotices({longNotice});
    stack->setGeometry(0, 0, 420, 60);
    host.resize(420, 60);
    host.show();
    NoticeView* banner = stack->banners()[0];
    EXPECT_TRUE(banner->label()->displayedText().endsWith(QStringLiteral("…")));
    EXPECT_EQ(banner->actionButton()->width(), banner->actionButton()->sizeHint().width());
    // right() is the last column inside the button. In a banner 420 wide it may be at most 408,
    // which leaves columns 409 to 419 free.
    EXPECT_LE(banner->closeButton()->geometry().right(), banner->width() - 12);
}

// The two hairlines are one device pixel: a whole pixel at 1x, half a point at 2x.
TEST(NoticeStackViewTest, HairlinesAreOneDevicePixelAndStylesFollowTheAppearance) {
    using orv::Appearance;
    using orv::ColorRoles;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        NoticeView banner(kNotices[0]);
        banner.setPalette(ColorRoles::palette(appearance));
        banner.resize(300, NoticeView::bannerHeight);
        for (const qreal ratio : {1.0, 2.0}) {
            // At ratio 2 the buffer is 600 pixels wide, yet the banner still paints 300 points
            // across.
            QImage image(QSize(300, NoticeView::bannerHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            // A new QImage holds undefined pixels, which would show through a translucent banner
            // background.
            image.fill(ColorRoles::color(orv::ColorRole::windowBackground, appearance));
            banner.render(&image);
            // pixelColor() counts device pixels. At ratio 2 a line one point thick would cover
            // rows 0 and 1, and the two colours would wrongly match.
            const QColor top = image.pixelColor(150, 0);
            const QColor below = image.pixelColor(150, 1);
            // Four points down at either ratio: row 4 at 1x, row 8 at 2x.
            const QColor inside = image.pixelColor(150, int(4 * ratio));
            EXPECT_NE(top, below) << "ratio " << ratio;
            EXPECT_EQ(below, inside) << "ratio " << ratio;
            EXPECT_NE(image.pixelColor(150, image.height() - 1), inside);
        }
    }
    // Warning: a lifted orange in dark, a deepened one in light, on different washes.
    EXPECT_GT(NoticeView::symbolColor(Notice::Style::warning, Appearance::dark).lightness(),
              NoticeView::symbolColor(Notice::Style::warning, Appearance::light).lightness());
    EXPECT_NE(NoticeView::backgroundColor(Notice::Style::warning, Appearance::dark),
              NoticeView::backgroundColor(Notice::Style::warning, Appearance::light));
    EXPECT_EQ(NoticeView::textColor(Notice::Style::info, Appearance::light),
              ColorRoles::color(orv::ColorRole::secondaryLabel, Appearance::light));
}

}  // namespace
