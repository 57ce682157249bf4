/*
 * Drives the real widgets of the listing page, its edit and fix sheets and the screenshot preview
 * over models whose environments are functions defined in the tests. A test builds a snapshot or
 * source, hands it to a model, lets a view render that model, then clicks or types and reads back
 * both sides. Part of the work arrives on later turns of the event loop, so waitUntil comes before
 * checks of what such a turn brings, and drainEvents before checks of settled geometry, pixels or
 * the absence of a reaction. Widgets are mostly found by object name, which makes those names part
 * of the contract under test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/Translator.h"
#include "app/Models/Listing/ListingEditModel.h"
#include "app/Models/Listing/ListingFixFixture.h"
#include "app/Models/Listing/ListingFixModel.h"
#include "app/Models/Listing/ListingFixProposal.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/ViewControllers/Screenshots/ScreenshotPreviewController.h"
#include "app/ViewControllers/Shell/AppearanceController.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/FlowLayout.h"
#include "app/Views/Common/MarkdownTextView.h"
#include "app/Views/Common/SheetPresentation.h"
#include "app/Views/Common/WrappedText.h"
#include "app/Views/Listing/ListingEditView.h"
#include "app/Views/Listing/ListingFixView.h"
#include "app/Views/Listing/ListingReviewCard.h"
#include "app/Views/Listing/ListingView.h"
#include "app/Views/Screenshots/ScreenshotPreviewDialog.h"
#include "support/ListingBuilders.h"
#include "support/ListingWorld.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// A fixed-size item.
class Box : public QWidget {
public:
    // Made without a parent; the size hint is the one thing it tells a layout about itself, so the
    // expected positions follow from these sizes and the spacing alone.
    explicit Box(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// One app with one iOS version, "v1", and two languages with the same texts, so tests that need
// the languages to differ change them afterwards. English is the primary language. The time passed
// to the builder is explicit and in UTC, which keeps dated texts independent of the machine's
// zone.
ListingSnapshot listing(const QString& keywords) {
    ListingLocalization en;
    en.locale = "en-US";
    en.name = "Tally";
    en.keywords = keywords;
    en.description = "Count things.";
    // Copied after the English texts are filled in, so French starts with the same name, keywords
    // and description and differs in its locale alone.
    ListingLocalization fr = en;
    fr.locale = "fr-FR";
    return ListingBuilder("123", "en-US", QDateTime(QDate(2026, 3, 5), QTime(15, 7), QTimeZone::utc()))
        .appInfo({en, fr})
        .version("v1", "1.0", "IOS", QList{en, fr})
        .snapshot;
}

// The model of app "123" over `snapshot`; `screenshots` adds how it reads screenshot sets.
std::unique_ptr<ListingModel> model(const ListingSnapshot& snapshot,
                                    const ListingScreenshotsModel::Environment& screenshots = {}) {
    // The tests call this with a temporary snapshot, as in model(listing("a")), which is gone once
    // the statement ends. What outlives the call therefore has to hold its own copy, as the clock
    // below does.
    ListingModel::Environment env = readingListing(snapshot);
    // The clock stands still at the moment of the fetch, so a text computed from the time passed
    // since then can't vary with the real date or with how long the test runs.
    env.now = [snapshot] { return snapshot.fetchedAt; };
    env.screenshots = screenshots;
    auto m = std::make_unique<ListingModel>(env);
    TrackedApp app;
    app.id = "123";
    app.name = "Tally";
    // Comes after the environment is complete, because choosing the app is what sets the reading
    // off. KeywordChipsPickersAndStatus renders straight after this returns, without a turn of the
    // event loop, and expects the listing to be there.
    m->setApp(app);
    return m;
}

}  // namespace

// Three boxes, 40 wide and 10, 20 and 10 high, with gaps of 6 both ways. In a width of 100 the
// first two take 40 + 6 + 40 = 86; the third would reach 132, so it starts a second line.
// Measuring and placing are checked separately, since both must break lines at the same point.
TEST(FlowLayout, PlacesLikeWords) {
    QWidget host;
    auto* flow = new FlowLayout(6, 6, &host);
    // An empty layout measures zero, with no stray gap counted.
    EXPECT_EQ(flow->measure(100), QSize(0, 0));
    QList<Box*> boxes;
    for (int i = 0; i < 3; ++i) {
        // The middle box is the tall one, so a line's height has to come from its tallest item and
        // not from its first or last.
        boxes.append(new Box(QSize(40, i == 1 ? 20 : 10)));
        flow->addWidget(boxes.last());
    }
    EXPECT_EQ(flow->measure(100), QSize(86, 20 + 6 + 10));
    // A negative width means no limit: one line of 3 × 40 + 2 × 6 = 132, as high as the tallest
    // box.
    EXPECT_EQ(flow->measure(-1), QSize(132, 20));
    EXPECT_EQ(flow->measure(86).height(), 36);  // exactly reaching the width stays on the line
    // One point less than 86 and no two boxes fit side by side, so there are three lines with two
    // gaps: 52 in all.
    EXPECT_EQ(flow->measure(85).height(), 20 + 6 + 10 + 6 + 10);
    flow->setGeometry(QRect(0, 0, 100, 50));
    EXPECT_EQ(boxes[0]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(boxes[1]->geometry().topLeft(), QPoint(46, 0));
    // The second line starts below the tallest box of the first one plus the gap, 20 + 6 = 26,
    // although the box directly above it is 10 high.
    EXPECT_EQ(boxes[2]->geometry().topLeft(), QPoint(0, 26));
}

// First what the keyword field's raw text becomes, then the header's pickers, menus and Edit
// button for a listing with a single released version.
TEST(ListingView, KeywordChipsPickersAndStatus) {
    struct Case {
        QString keywords;
        int chips;
        QString count;
    };
    // Chips are the trimmed, non-empty parts, while the character count is that of the raw text.
    // "a, b,,c " gives three chips but 8 characters: three letters, three commas and two spaces.
    // "solo" checks the singular, and ",," has no keyword at all, so neither chips nor a count are
    // expected.
    const Case cases[] = {{"a, b,,c ", 3, "3 keywords, 8 of 100 characters"},
                          {"solo", 1, "1 keyword, 4 of 100 characters"},
                          {",,", 0, {}}};
    for (const Case& c : cases) {
        auto m = model(listing(c.keywords));
        // Model and view are made anew for each case, so no chip of the previous one can be
        // counted.
        ListingView view(*m);
        view.resize(900, 700);
        view.render();
        QWidget* chips = view.page()->findChild<QWidget*>("listing.chips");
        // A missing chip container counts as zero chips, and a missing count label below as an
        // empty text; the ",," case passes whether the widgets are left out or empty.
        EXPECT_EQ(chips ? int(chips->findChildren<QLabel*>().size()) : 0, c.chips)
            << c.keywords.toStdString();
        QLabel* count = view.page()->findChild<QLabel*>("listing.keywordCount");
        EXPECT_EQ(count ? count->text() : QString(), c.count);
        // Two columns from 860 points of scrolling area on.
        EXPECT_TRUE(view.page()->findChild<QWidget*>("listing.card.Description"));
    }

    auto m = model(listing("a"));
    // An empty slot is enough to give the request for a new version a receiver, and it is
    // connected before the view exists. The edit request gets no receiver in this test, which is
    // why the Edit button is expected to be disabled at the end.
    QObject::connect(m.get(), &ListingModel::newVersionRequested, m.get(),
                     [](const QString&, const QList<ListingVersion>&) {});
    ListingView view(*m);
    view.render();
    EXPECT_TRUE(view.platformPicker()->isHidden());  // a single platform
    EXPECT_EQ(view.versionPicker()->accessibleName(), "1.0");
    EXPECT_EQ(view.localePicker()->accessibleName(), "English (United States)");
    EXPECT_EQ(view.refreshButton()->accessibleName(), "Refresh");
    EXPECT_EQ(view.statusLabel()->text(), m->versionSummary());
    const QList<QAction*> versionItems = view.versionPicker()->menu()->actions();
    // Item 0 adds a version and item 2 is version 1.0. The size is asserted because the indexes
    // below would otherwise read past the end of the list.
    ASSERT_EQ(versionItems.size(), 3);
    EXPECT_TRUE(versionItems[0]->isEnabled());  // every version is released
    EXPECT_EQ(versionItems[0]->toolTip(), "Add the next version in App Store Connect");
    EXPECT_TRUE(versionItems[2]->isChecked());
    EXPECT_EQ(versionItems[2]->text(), "1.0 — Live on the App Store");
    const QList<QAction*> localeItems = view.localePicker()->menu()->actions();
    // Item 0 adds a language, item 2 is English and item 3 is French. With no version in
    // preparation there is nothing to add a language to, and the tooltip says so.
    ASSERT_EQ(localeItems.size(), 4);
    EXPECT_EQ(localeItems[0]->toolTip(), "Languages are added to a version in preparation.");
    // Triggering the action changes the model at once, so the selected locale is checked without
    // waiting; the menu follows when the model's notice is delivered.
    localeItems[3]->trigger();
    EXPECT_EQ(m->selectedLocale(), "fr-FR");
    // The switch keeps the locale menu's items and moves the check to the new locale.
    QCoreApplication::processEvents();  // the model's notice
    // Compares the action pointers, so a menu that was rebuilt with equal texts would fail here.
    EXPECT_EQ(view.localePicker()->menu()->actions(), localeItems);
    EXPECT_FALSE(localeItems[2]->isChecked());
    EXPECT_TRUE(localeItems[3]->isChecked());
    // Edit shows for the live version (promotional text), disabled without an edit handler.
    EXPECT_FALSE(view.editButton()->isHidden());
    EXPECT_FALSE(view.editButton()->isEnabled());
    EXPECT_EQ(view.editButton()->toolTip(), "Change this version’s promotional text and translate it");
}

// clickScreenshot takes the clicked id, the ids in display order, the keyboard modifiers and the
// number of clicks, and returns whether the click asks for a preview. It is called directly, so
// the selection rules are checked without laying out any thumbnails.
TEST(ListingView, ThumbnailSelection) {
    auto m = model(listing("a"));
    ListingView view(*m);
    const QStringList order{"s1", "s2", "s3", "s4"};
    EXPECT_FALSE(view.clickScreenshot("s2", order, Qt::NoModifier, 1));
    // The plain click on s2 selected it and made it the start of the range; Shift on s4 extends to
    // everything between them in display order, which brings in s3.
    EXPECT_FALSE(view.clickScreenshot("s4", order, Qt::ShiftModifier, 1));
    EXPECT_EQ(view.selectedScreenshots(), QSet<QString>({"s2", "s3", "s4"}));
    // Control toggles a single id and leaves the others alone: s3 goes, s2 and s4 stay.
    EXPECT_FALSE(view.clickScreenshot("s3", order, Qt::ControlModifier, 1));
    EXPECT_EQ(view.selectedScreenshots(), QSet<QString>({"s2", "s4"}));
    // The second click of a double click replaces the selection with that one screenshot and is
    // the case that returns true.
    EXPECT_TRUE(view.clickScreenshot("s1", order, Qt::NoModifier, 2));
    EXPECT_EQ(view.selectedScreenshots(), QSet<QString>({"s1"}));
}

// Quick Look follows the previewable selection: one selected pages through its set (those with an
// image), two or more through exactly those in display order; a double click previews; while previews
// are prepared the button is a spinner and nothing else starts.
TEST(ListingView, QuickLookPreviewsTheSelection) {
    const ListingSnapshot snapshot = listing("a");
    ListingModel::Environment env = readingListing(snapshot);
    env.now = [snapshot] { return snapshot.fetchedAt; };
    // Sets are read for one localization, "loc", and the read answers with an iPhone set followed
    // by an iPad set. That order is the display order the previews below are compared with.
    env.screenshots = readingScreenshots({{"en-US", "loc"}}, [](const QString&, const qsw::CancelToken&) {
        QList<ListingScreenshotSet> sets;
        for (const QString type : {"APP_IPHONE_67", "APP_IPAD_PRO_129"}) {
            ListingScreenshotSet set{type, type, {}};
            for (int i = 0; i < 3; ++i) {
                ListingScreenshot shot;
                shot.id = type.mid(4, 4) + QString::number(i);  // IPHO0…, IPAD0…
                shot.width = 100;
                shot.height = 200;
                // The middle screenshot of both sets gets no address, so IPHO1 and IPAD1 can be
                // selected but not previewed.
                if (i != 1) shot.templateURL = "https://example.invalid/{w}x{h}.{f}";
                set.screenshots.append(shot);
            }
            sets.append(set);
        }
        return sets;
    });
    ListingModel m(env);
    TrackedApp app;
    app.id = "123";
    app.name = "Tally";
    m.setApp(app);
    ListingView view(m);
    QList<std::pair<QStringList, QString>> previews;
    // Records what a preview was asked for: the ids in paging order and the one to start with.
    // Nothing is opened, so the test sees the request alone.
    QObject::connect(&view, &ListingView::previewRequested, &view,
                     [&](const QList<ListingScreenshot>& shots, const QString& start) {
                         QStringList ids;
                         for (const ListingScreenshot& shot : shots) ids.append(shot.id);
                         previews.append({ids, start});
                     });
    view.resize(1100, 1400);
    view.show();
    // Looks the widget up again for each click, so a thumbnail that a render replaced in the
    // meantime isn't used through an old pointer.
    const auto thumbnail = [&](const QString& id) {
        return view.findChild<QWidget*>("listing.thumbnail." + id);
    };
    ASSERT_TRUE(waitUntil([&] { return thumbnail("IPHO0") != nullptr; }));
    EXPECT_FALSE(view.quickLookButton());

    QTest::mouseClick(thumbnail("IPHO1"), Qt::LeftButton);  // selected, but has no image
    EXPECT_FALSE(view.quickLookButton());
    QTest::mouseClick(thumbnail("IPHO2"), Qt::LeftButton);
    // A plain click replaced the selection, so now only IPHO2 is selected and it can be previewed.
    ASSERT_TRUE(view.quickLookButton());
    EXPECT_EQ(view.quickLookButton()->accessibleName(), "Preview");
    view.quickLookButton()->click();
    ASSERT_EQ(previews.size(), 1);
    // One selected screenshot pages through its whole set: IPHO0 and IPHO2, without IPHO1,
    // starting at the selected one and not at the beginning.
    EXPECT_EQ(previews[0], std::make_pair(QStringList{"IPHO0", "IPHO2"}, QString("IPHO2")));

    QTest::mouseClick(thumbnail("IPAD0"), Qt::LeftButton, Qt::ControlModifier);
    // IPHO1 joins the selection but has no image, so three are selected and two can be shown.
    QTest::mouseClick(thumbnail("IPHO1"), Qt::LeftButton, Qt::ControlModifier);
    view.quickLookButton()->click();
    ASSERT_EQ(previews.size(), 2);
    // IPAD0 belongs to another set, yet it is included: from two on, the selection itself decides
    // and not the set. The start is the first of them in display order.
    EXPECT_EQ(previews[1], std::make_pair(QStringList{"IPHO2", "IPAD0"}, QString("IPHO2")));

    view.setPreparingPreview(true);
    EXPECT_FALSE(view.quickLookButton());
    // Asks without the button, as it is gone while previews are being prepared; the number of
    // recorded requests must stay at 2.
    view.openPreview();
    EXPECT_EQ(previews.size(), 2);
    view.setPreparingPreview(false);

    QTest::mouseDClick(thumbnail("IPAD2"), Qt::LeftButton);
    ASSERT_EQ(previews.size(), 3);
    // The double click needs no selection beforehand: it selects IPAD2, dropping the earlier
    // three, and pages through what can be shown of its set.
    EXPECT_EQ(previews[2], std::make_pair(QStringList{"IPAD0", "IPAD2"}, QString("IPAD2")));
    EXPECT_EQ(view.selectedScreenshots(), QSet<QString>{"IPAD2"});
}

// The review card's notes about the reviewed version, and a finding's detail rendered from Markdown.
TEST(ListingView, ReviewCardNotesAndMarkdownDetail) {
    // "photo" stands twice and "photos" is close to it, which makes sure the review has findings
    // to show.
    ListingSnapshot snapshot = listing("photo, photo, photos");
    ListingVersion prepared = snapshot.versions[0];
    prepared.id = "v2";
    prepared.versionString = "1.1";
    prepared.state = "PREPARE_FOR_SUBMISSION";
    prepared.createdDate = QDateTime(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc());
    // Copied from v1 with its state, so v0 and v1 are equally released; what makes v0 outdated is
    // that v1 came after it. The creation dates and the order of the list below agree on that.
    ListingVersion older = snapshot.versions[0];
    older.id = "v0";
    older.versionString = "0.9";
    older.createdDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    snapshot.versions[0].createdDate = QDateTime(QDate(2025, 6, 1), QTime(0, 0), QTimeZone::utc());
    // The right side is built before the assignment, so versions[0] in it is still v1. The order
    // is newest first: 1.1, 1.0, 0.9.
    snapshot.versions = {prepared, snapshot.versions[0], older};
    // Texts are kept by version id, so the two added versions need entries of their own for the
    // review to have something to read.
    snapshot.texts.insert("v2", snapshot.texts.value("v1"));
    snapshot.texts.insert("v0", snapshot.texts.value("v1"));
    auto m = model(snapshot);
    ListingView view(*m);
    // Gathers the text of every label on the page, so the notes are found wherever the card places
    // them.
    const auto texts = [&] {
        QStringList all;
        for (QLabel* label : view.page()->findChildren<QLabel*>()) all.append(label->text());
        return all.join("\n");
    };
    struct Case {
        QString version;
        bool outdated;
        bool preparing;
    };
    // The live v1 gets the note about the version in preparation, since a fix goes there and not
    // into what is being reviewed. The replaced v0 gets the note that it is off the store and
    // nothing about fixing. For v2, the one in preparation, neither applies.
    for (const Case& c : {Case{"v1", false, true}, Case{"v0", true, false}, Case{"v2", false, false}}) {
        SCOPED_TRACE(c.version.toStdString());
        // The version is chosen before the review starts, because the review is made for the
        // version selected at that moment.
        m->selectVersion(c.version);
        m->startReview();
        view.render();
        ASSERT_TRUE(m->review().versionID());
        ASSERT_FALSE(m->review().findings().isEmpty());
        EXPECT_EQ(texts().contains("This version is no longer on the App Store."), c.outdated);
        EXPECT_EQ(
            texts().contains("Fix… changes version 1.1, which you’re preparing. This review checks 1.0, the "
                             "version customers see now, so it won’t change until 1.1 is released."),
            c.preparing);
    }
    // The page still shows the review of v2, the last case of the loop.
    const auto details = view.page()->findChildren<MarkdownTextView*>("listing.findingDetail");
    ASSERT_FALSE(details.isEmpty());
    EXPECT_FALSE(details[0]->markdown().isEmpty());
}

// The review card's controls: Ignore moves a finding into the ignored section (dimmed, "Stop Ignoring",
// no "Fix…"), stopping to ignore the last one removes the section; a failed AI check shows its message
// verbatim after the findings with a "Try Again" that checks again; the close button ends the review.
TEST(ListingView, ReviewCardIgnoresRetriesAndCloses) {
    ListingSnapshot snapshot = listing("photo, photo, photos");
    ListingModel::Environment env = readingListing(snapshot);
    env.now = [snapshot] { return snapshot.fetchedAt; };
    int asked = 0;
    // Answers every question with a failure, on a later turn of the event loop as a real answer
    // would come. Posting through `context` drops the call if that object is destroyed first. The
    // counter tells a repeated check from the first one.
    env.review.ask = [&asked](const QString&, QObject* context, ListingReviewModel::AIDone done) {
        ++asked;
        QMetaObject::invokeMethod(
            context,
            [done] {
                AIOneShot::Outcome outcome;
                // Contains markup on purpose: shown as rich text, the tags would vanish and
                // "quota" would be bold.
                outcome.error = "<b>quota</b> used up";
                done(outcome);
            },
            Qt::QueuedConnection);
    };
    ListingModel m(env);
    TrackedApp app;
    app.id = "123";
    app.name = "Tally";
    m.setApp(app);
    int fixes = 0;
    // Counts requests for a fix; ignoring, retrying and closing must not cause any, which the last
    // line of the test checks.
    QObject::connect(&m, &ListingModel::fixRequested, &m, [&fixes](const Insight&) { ++fixes; });
    ListingView view(m);
    view.resize(1000, 1200);
    view.show();
    m.startReview();
    // The card and its buttons are looked up on each use and may be null, because the conditions
    // below are also evaluated while there is no card.
    const auto card = [&] { return view.page()->findChild<ListingReviewCard*>("listing.reviewCard"); };
    const auto button = [&](const char* name) {
        ListingReviewCard* shown = card();
        return shown ? shown->findChild<QPushButton*>(name) : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return button("listing.review.tryAgain") != nullptr; }));
    const int findings = int(m.review().findings().size());
    // With fewer than two findings, ignoring one would leave no row to prove that the others stay.
    ASSERT_GE(findings, 2);

    // The failure: verbatim, after the findings, with Try Again; every control on the Tab chain.
    auto* failure = card()->findChild<QLabel*>("listing.review.aiFailure");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), "The wording couldn’t be checked: <b>quota</b> used up");
    EXPECT_EQ(failure->textFormat(), Qt::PlainText);
    // geometry() is relative to the parent, so this comparison holds as long as the rows and the
    // failure's container share one parent.
    for (QWidget* row : card()->findChildren<QWidget*>("listing.review.row"))
        EXPECT_LT(row->geometry().bottom(), failure->parentWidget()->geometry().top());
    EXPECT_EQ(card()->findChildren<QLabel*>("listing.review.severity").size(), findings);
    EXPECT_EQ(card()->findChild<QLabel*>("listing.review.title")->text(), "Review of 1.0");
    // Covers whatever buttons the card has at this point, so a control added later is held to the
    // same rule: reachable with Tab, and with either an accessible name or a text to announce.
    for (QAbstractButton* control : card()->findChildren<QAbstractButton*>()) {
        EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << control->objectName().toStdString();
        EXPECT_FALSE(control->accessibleName().isEmpty() && control->text().isEmpty());
    }
    button("listing.review.tryAgain")->click();
    // The first question came from startReview, the second from this click. Waiting for the button
    // as well makes sure the second failure has been rendered before the test goes on.
    EXPECT_TRUE(waitUntil([&] { return asked == 2 && button("listing.review.tryAgain"); }));

    // Ignore one: the others stay, the toggle counts it; shown, it is dimmed and has no Fix….
    const QString ignoredTitle = card()->findChildren<QLabel*>("listing.findingTitle")[0]->text();
    button("listing.review.ignore")->click();
    ASSERT_TRUE(waitUntil([&] {
        QPushButton* toggle = button("listing.review.toggleIgnored");
        return toggle && toggle->text() == "Show 1 Ignored";
    }));
    EXPECT_EQ(card()->findChildren<QWidget*>("listing.review.row").size(), findings - 1);
    // Until the section is shown, its rows don't exist at all; the toggle's text is the only trace
    // of the ignored finding.
    EXPECT_FALSE(card()->findChild<QWidget*>("listing.review.ignoredRow"));
    button("listing.review.toggleIgnored")->click();
    ASSERT_TRUE(
        waitUntil([&] { return card() && card()->findChild<QWidget*>("listing.review.ignoredRow"); }));
    QWidget* ignoredRow = card()->findChild<QWidget*>("listing.review.ignoredRow");
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(ignoredRow->graphicsEffect());
    ASSERT_TRUE(dim);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.55);
    EXPECT_EQ(ignoredRow->findChild<QLabel*>("listing.findingTitle")->text(), ignoredTitle);
    EXPECT_FALSE(ignoredRow->findChild<QPushButton*>("listing.review.fix"));
    QPushButton* stop = ignoredRow->findChild<QPushButton*>("listing.review.stopIgnoring");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->toolTip(), "Show this again in the review");
    EXPECT_EQ(button("listing.review.toggleIgnored")->text(), "Hide Ignored");
    // The ignored section comes after the AI state line.
    EXPECT_GT(ignoredRow->mapTo(card(), QPoint()).y(),
              card()->findChild<QLabel*>("listing.review.aiFailure")->mapTo(card(), QPoint()).y());
    stop->click();
    ASSERT_TRUE(waitUntil([&] { return card() && !button("listing.review.toggleIgnored"); }));
    // With the last ignored finding gone, the model also forgets that the section was open, so a
    // finding ignored later starts out hidden again.
    EXPECT_FALSE(m.review().showsIgnored());
    EXPECT_EQ(card()->findChildren<QWidget*>("listing.review.row").size(), findings);

    QToolButton* close = card()->findChild<QToolButton*>("listing.review.close");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), "Close the review");
    EXPECT_EQ(close->accessibleName(), "Close the review");
    close->click();
    // The model ends the review within the click, so this is checked at once; the card disappears
    // when the view next renders.
    EXPECT_FALSE(m.review().versionID());
    EXPECT_TRUE(waitUntil([&] { return card() == nullptr; }));
    EXPECT_EQ(fixes, 0);
}

// Two languages whose cards differ in shape: a pending title, chips, description blocks and screenshot
// sets of their own (the thumbnails' colours follow their addresses).
ListingSnapshot twoLanguages() {
    // Changes English through references into the snapshot's app info. English gets blocks in its
    // description, a What's New text and a pending name; French gets a subtitle, five keywords
    // instead of three and a description without bullets. Each switch therefore makes some cards
    // grow and others shrink or go.
    ListingSnapshot s = listing("habit, tracker, tally");
    ListingLocalization& en = s.appInfo[0];
    en.description = "Tally counts.\n\nFEATURES\n• Goals\n• Streaks\n\nMade with care.";
    en.whatsNew = "Widgets";
    ListingLocalization pending = en;
    pending.name = "Tally: Goals";
    s.pendingAppInfo = QList<ListingLocalization>{pending};
    ListingLocalization& fr = s.appInfo[1];
    fr.name = "Compteur";
    fr.subtitle = "Tout compter";
    fr.keywords = "habitude, suivi, compteur, objectif, jour";
    fr.description =
        "Compte tout.\n\nUne deuxième ligne, bien plus longue que la première, qui passe à la ligne.";
    // Puts the edited texts into version v1 too, so the cards fed by the app info and those fed by
    // the version show the same language data.
    s.texts["v1"].localizations = {en, fr};
    return s;
}

// English has an iPhone set of 3 and an iPad set of 2, French a single iPhone set of 4, so a
// switch changes both the number of sets and their length.
QList<ListingScreenshotSet> setsFor(const QString& localizationID) {
    QList<ListingScreenshotSet> sets;
    const bool english = localizationID == "loc-en";
    const QList<std::pair<QString, int>> shapes =
        english ? QList<std::pair<QString, int>>{{"APP_IPHONE_67", 3}, {"APP_IPAD_PRO_129", 2}}
                : QList<std::pair<QString, int>>{{"APP_IPHONE_67", 4}};
    for (const auto& [type, count] : shapes) {
        // The set id starts with the localization's id and each screenshot's id with the set's,
        // for example "loc-enAPP_IPHONE_670". No id is shared between the languages, so finding a
        // thumbnail by id also tells whose it is.
        ListingScreenshotSet set{localizationID + type, type, {}};
        for (int i = 0; i < count; ++i) {
            ListingScreenshot shot;
            shot.id = set.id + QString::number(i);
            shot.fileName = QString("%1-%2.png").arg(localizationID).arg(i);
            // The first English screenshot of each set is wider than the rest, so thumbnails of
            // different widths have to be laid out anew after a switch.
            shot.width = english && i == 0 ? 2048 : 1290;
            shot.height = 2796;
            // The third French screenshot has no address and shows a placeholder, so a switch also
            // turns an image into a placeholder and back.
            if (english || i != 2)
                shot.templateURL =
                    QString("https://example.invalid/%1/%2/{w}x{h}.{f}").arg(localizationID).arg(i);
            set.screenshots.append(shot);
        }
        sets.append(set);
    }
    return sets;
}

// Joins the two locales to the ids setsFor tells apart: "loc-en" gives the English sets, the other
// id the French ones.
std::unique_ptr<ListingModel> modelWithScreenshots(const ListingSnapshot& snapshot) {
    return model(snapshot,
                 readingScreenshots({{"en-US", "loc-en"}, {"fr-FR", "loc-fr"}},
                                    [](const QString& id, const qsw::CancelToken&) { return setsFor(id); }));
}

// The Screenshots card's line by what the screenshots model holds: fetching, a failed read (the
// message verbatim in the tooltip, "Try Again" reads again), and no sets in the primary language or
// in another one.
TEST(ListingView, ScreenshotsCardStates) {
    // Both are captured by reference, so they are declared before the model and outlive it. They
    // are atomic so that a read may run on another thread than the test.
    std::atomic<int> reads = 0;
    std::atomic<bool> failing = true;
    const ListingScreenshotsModel::Environment screenshots = readingScreenshots(
        {{"en-US", "loc-en"}, {"fr-FR", "loc-fr"}}, [&](const QString&, const qsw::CancelToken&) {
            ++reads;
            if (failing) throw std::runtime_error("<b>Rate</b> limit reached");
            return QList<ListingScreenshotSet>{};
        });
    auto m = model(listing("a"), screenshots);
    ListingView view(*m);
    view.resize(1000, 1200);
    view.show();
    const auto status = [&] { return view.page()->findChild<QLabel*>("listing.screenshotsStatus"); };
    const auto tryAgain = [&] { return view.page()->findChild<QPushButton*>("listing.screenshotsTryAgain"); };
    // Checked without waiting: the first read can't have been delivered yet, as the event loop
    // hasn't been given a turn for it.
    ASSERT_TRUE(status());
    EXPECT_EQ(status()->text(), "Fetching screenshots…");
    // The button exists in every state and is merely hidden. isVisibleTo asks whether it would
    // show with the page, whatever the window's own state.
    EXPECT_FALSE(tryAgain()->isVisibleTo(view.page()));

    ASSERT_TRUE(waitUntil([&] { return status()->text() == "Couldn’t read the screenshots."; }));
    const QString message = m->screenshotsEntry()->message;
    ASSERT_TRUE(message.contains("<b>Rate</b>"));
    // The tooltip may be plain text or HTML. Either way what the user reads has to be the message
    // itself, so rich text is first turned into what it displays. Handing over the raw message
    // would fail: its <b> makes it count as rich text, and the tags would be missing from the
    // result.
    QTextDocument shownTip;
    shownTip.setHtml(status()->toolTip());
    EXPECT_EQ(Qt::mightBeRichText(status()->toolTip()) ? shownTip.toPlainText() : status()->toolTip(),
              message);
    ASSERT_TRUE(tryAgain()->isVisibleTo(view.page()));
    EXPECT_TRUE(tryAgain()->focusPolicy() & Qt::TabFocus);
    // Switched before the click, so the read that the click starts is the one that succeeds, with
    // no sets.
    failing = false;
    tryAgain()->click();
    ASSERT_TRUE(waitUntil([&] { return status()->text() == "Not set"; }));
    // One failed read and one that found nothing; a higher number would mean that the page had
    // read again by itself.
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(status()->toolTip().isEmpty());
    EXPECT_FALSE(tryAgain()->isVisibleTo(view.page()));

    // French has no sets either, but it isn't the primary language, so instead of "Not set" the
    // line names the language whose screenshots stand in for it.
    m->setSelectedLocale("fr-FR");
    EXPECT_TRUE(waitUntil([&] {
        return status()->text() == "This language will use the English (United States) screenshots.";
    }));
}

// What a thumbnail shows instead of its image: a rejected screenshot never loads one, one without an
// address is processing, and an image that fails to load says so.
TEST(ListingView, ThumbnailPlaceholders) {
    // Filled in by hand, since the cases need control over delivery state and size. Both functions
    // work in two steps: the outer call takes the app and returns a job, and the job gets the
    // cancel token and does the reading.
    ListingScreenshotsModel::Environment screenshots;
    screenshots.readLocalizationIDs = [](const TrackedApp&, const QString&) {
        return [](const qsw::CancelToken&) { return QMap<QString, QString>{{"en-US", "loc-en"}}; };
    };
    struct Case {
        QString id;
        QString deliveryState;
        bool hasSize;
        QString description;
    };
    // "ok" loads and describes nothing further, "broken" is asked for but comes back without an
    // image, "rejected" has an address that must not be used, and "sizeless" has a template that
    // can't be filled in without a width and height, so it counts as still processing.
    const QList<Case> cases = {{"ok", "COMPLETE", true, ""},
                               {"broken", "COMPLETE", true, "Couldn’t load"},
                               {"rejected", "FAILED", true, "Rejected by Apple"},
                               {"sizeless", "COMPLETE", false, "Processing"}};
    screenshots.readSets = [cases](const TrackedApp&, const QString&) {
        return [cases](const qsw::CancelToken&) {
            ListingScreenshotSet set{"set", "APP_IPHONE_67", {}};
            for (const Case& c : cases) {
                ListingScreenshot shot;
                shot.id = c.id;
                shot.deliveryState = c.deliveryState;
                shot.templateURL = "https://example.invalid/" + c.id + "/{w}x{h}.{f}";
                if (c.hasSize) {
                    shot.width = 1290;
                    shot.height = 2796;
                }
                set.screenshots.append(shot);
            }
            return QList<ListingScreenshotSet>{set};
        };
    };
    auto m = model(listing("a"), screenshots);
    ListingView view(*m);
    QStringList asked;
    // Set before the view is shown, so the requests of the first rendering already come here. It
    // notes which screenshot was asked for and answers later with a plain image, or with a null
    // image for "broken".
    view.loadThumbnail = [&asked](const QUrl& url, QObject* context, std::function<void(QImage)> done) {
        // The path reads "/ok/…", so section 0 is the empty part before the first slash and
        // section 1 is the screenshot's id.
        asked.append(url.path().section('/', 1, 1));
        QImage image;
        if (!url.path().contains("broken")) {
            image = QImage(40, 80, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
        }
        QMetaObject::invokeMethod(
            context, [done, image] { done(image); }, Qt::QueuedConnection);
    };
    view.resize(1000, 1200);
    view.show();
    const auto thumbnail = [&](const QString& id) {
        return view.findChild<QWidget*>("listing.thumbnail." + id);
    };
    // The failed image is the last of the descriptions to appear, as it takes a round trip through
    // the loader; the other placeholders are known from the data.
    ASSERT_TRUE(
        waitUntil([&] { return thumbnail("broken") && thumbnail("broken")->accessibleDescription() != ""; }));
    drainEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(thumbnail(c.id)->accessibleDescription(), c.description);
    }
    // With no size there is no aspect ratio to compute a width from, and the placeholder still
    // gets one.
    EXPECT_EQ(thumbnail("sizeless")->width(), 69);
    asked.sort();
    // Sorted because the order of the requests doesn't matter. What matters is who is missing: the
    // rejected and the sizeless screenshots never reached the loader.
    EXPECT_EQ(asked, QStringList({"broken", "ok"}));
}

// A switch updates the page in place: its page must look, read and tab exactly like one made for the
// new language, in either direction (cards and sets growing and shrinking) and after a change of
// appearance.
TEST(ListingView, SwitchedPageMatchesAFreshOne) {
    const auto thumbnails = [](ListingView& view) {
        // Paints each image in a hue derived from its address. The same address gives the same
        // colour in both pages, while a thumbnail left over from the other language would most
        // likely differ and show up in the pixel comparison.
        view.loadThumbnail = [](const QUrl& url, QObject* context, std::function<void(QImage)> done) {
            QMetaObject::invokeMethod(
                context,
                [url, done] {
                    QImage image(60, 130, QImage::Format_RGB32);
                    image.fill(QColor::fromHsv(int(qHash(url.toString()) % 360), 90, 230));
                    done(image);
                },
                Qt::QueuedConnection);
        };
    };
    // Waits until the sets of the selected language are loaded and their first thumbnail is
    // visible, then lets the queued images arrive. As the ids differ by language, a thumbnail of
    // the previous language can't end the wait early.
    const auto settle = [](ListingModel& m, ListingView& view) {
        EXPECT_TRUE(waitUntil([&] {
            const auto entry = m.screenshotsEntry();
            if (!entry || entry->kind != ListingScreenshotsModel::Entry::Kind::loaded) return false;
            const QWidget* thumb =
                view.findChild<QWidget*>("listing.thumbnail." + entry->sets->value(0).id + "0");
            return thumb && thumb->isVisible();
        }));
        drainEvents();
    };
    // The page's Tab stops in order, with what each shows.
    const auto tabStops = [](ListingView& view) {
        QStringList stops;
        QWidget* first = view.page()->findChild<QWidget*>("listing.card.Title");
        QWidget* at = view.reviewButton();
        // The focus chain is a ring, so the walk ends when it is back at the review button; the
        // limit of 2000 keeps a chain that never returns there from hanging the test.
        for (int i = 0; i < 2000 && (at = at->nextInFocusChain()) != view.reviewButton(); ++i) {
            // Widgets that Tab would skip, or that lie outside the page, say nothing about the
            // page's own order.
            if (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible() || !view.page()->isAncestorOf(at))
                continue;
            auto* text = qobject_cast<QLabel*>(at);
            stops.append(QString(at->metaObject()->className()) + ": " +
                         (text ? text->text() : at->accessibleName()));
        }
        // Makes sure there is a page to walk, as two empty lists of stops would compare equal.
        EXPECT_TRUE(first);
        return stops.join("\n").toStdString();
    };
    // The second switch is followed by the dark appearance, the fresh page made in it.
    struct Case {
        QString from;
        QString to;
        bool dark;
    };
    // Kept so that the dark palette installed in the second case can be undone for the tests that
    // run afterwards.
    const QPalette palette = QApplication::palette();
    for (const Case& c : {Case{"en-US", "fr-FR", false}, Case{"fr-FR", "en-US", true}}) {
        SCOPED_TRACE((c.from + " to " + c.to).toStdString());
        auto switched = modelWithScreenshots(twoLanguages());
        switched->setSelectedLocale(c.from);
        ListingView view(*switched);
        thumbnails(view);
        view.resize(1000, 1300);
        view.show();
        settle(*switched, view);
        // Remembered by address: the same pointer after the switch shows that the card was updated
        // and not made again.
        const QWidget* titleCard = view.page()->findChild<QWidget*>("listing.card.Title");
        switched->setSelectedLocale(c.to);
        settle(*switched, view);
        EXPECT_EQ(view.page()->findChild<QWidget*>("listing.card.Title"), titleCard);  // kept
        if (c.dark) {
            AppearanceController::install(Appearance::dark);
            // Settles once more, as a change of appearance can cause another round of rendering
            // that has to finish before anything is compared.
            settle(*switched, view);
        }

        auto fresh = modelWithScreenshots(twoLanguages());
        // Chosen before the view is made, so this page has never shown the other language. Size
        // and loader match those of the switched view, without which the images couldn't be equal.
        fresh->setSelectedLocale(c.to);
        ListingView made(*fresh);
        thumbnails(made);
        made.resize(1000, 1300);
        made.show();
        settle(*fresh, made);
        EXPECT_EQ(tabStops(view), tabStops(made));
        // Compares every pixel of the scroll area, which catches what the Tab stops can't:
        // spacing, colours, order of cards and leftovers.
        EXPECT_TRUE(view.scrollArea()->grab().toImage() == made.scrollArea()->grab().toImage());
        // The header's pickers follow the appearance too.
        for (const char* name : {"listing.version", "listing.locale"}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(view.findChild<QToolButton*>(name)->grab().toImage() ==
                        made.findChild<QToolButton*>(name)->grab().toImage());
        }
        QApplication::setPalette(palette);
    }
}

// Each app's page keeps its own scroll position; an app not seen before starts at the top.
TEST(ListingView, RemembersTheScrollPositionPerApp) {
    auto m = model(listing("a, b"));
    // Declared before the view, which is given a reference to it, so the table is destroyed after
    // the view.
    ScrollPositionTable table;
    ListingView view(*m);
    view.rememberScrollPositions(table);
    // Low enough that the page is taller than its area; the position 120 below needs a scroll
    // range of more than 120 to exist.
    view.resize(700, 300);
    view.show();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 120; }));
    bar->setValue(120);
    drainEvents();
    TrackedApp other;
    other.id = "456";
    other.name = "Other";
    // A copy, as the model's own value is replaced by the next call.
    const std::optional<TrackedApp> first = m->app();
    m->setApp(other);
    // Waits for both the new app and the top position, since the value could still be the first
    // app's 120 when the app has already changed.
    ASSERT_TRUE(waitUntil([&] { return m->app() && m->app()->id == "456" && bar->value() == 0; }));
    m->setApp(first);
    // The first app's position comes back although the bar stood at 0 for the other one in
    // between, so the two are kept apart.
    EXPECT_TRUE(waitUntil([&] { return bar->value() == 120; }));
}

// With two platforms the pickers stay on one row while it fits; narrowing, the platform goes above
// the other two, then each picker under the one before; widening brings the row back.
TEST(ListingView, PickersStackWhenNarrow) {
    using Arrangement = ListingView::PickerArrangement;
    ListingSnapshot snapshot = listing("a");
    // A copy of v1 under another platform. It needs an id and texts of its own, and its presence
    // is what makes the platform picker show at all.
    ListingVersion mac = snapshot.versions[0];
    mac.id = "m1";
    mac.platform = "MAC_OS";
    snapshot.versions.append(mac);
    snapshot.texts.insert("m1", snapshot.texts.value("v1"));
    auto m = model(snapshot);
    ListingView view(*m);
    view.resize(1200, 600);
    view.show();
    drainEvents();
    ASSERT_FALSE(view.platformPicker()->isHidden());
    EXPECT_EQ(view.pickerArrangement(), Arrangement::row);
    EXPECT_EQ(view.platformPicker()->geometry().center().y(), view.versionPicker()->geometry().center().y());
    // Notes the arrangement whenever it changes. Comparing the whole list at the end proves that
    // each one appears once and in this order; flickering back at some width would add an entry.
    QList<Arrangement> seen;
    for (int width = 1200; width >= 400; width -= 10) {
        view.resize(width, 600);
        drainEvents();
        if (seen.isEmpty() || seen.last() != view.pickerArrangement()) seen.append(view.pickerArrangement());
        if (view.pickerArrangement() == Arrangement::platformAbove) {
            EXPECT_GT(view.versionPicker()->geometry().top(), view.platformPicker()->geometry().bottom());
            EXPECT_EQ(view.versionPicker()->geometry().center().y(),
                      view.localePicker()->geometry().center().y());
        }
    }
    EXPECT_EQ(seen, QList<Arrangement>({Arrangement::row, Arrangement::platformAbove, Arrangement::column}));
    // The sweep ended at 400, where the pickers are in a column, so the language stands below the
    // version.
    EXPECT_GT(view.localePicker()->geometry().top(), view.versionPicker()->geometry().bottom());
    view.resize(1200, 600);
    drainEvents();
    EXPECT_EQ(view.pickerArrangement(), Arrangement::row);
}

// The header's name and status line are whole while the header has room (the pickers giving way
// first) and end in an ellipsis when it is narrow; the labels keep their whole texts for assistive
// technology.
TEST(ListingView, NarrowHeaderCutsNameAndStatusWithAnEllipsis) {
    const ListingSnapshot snapshot = listing("a");
    ListingModel::Environment env = readingListing(snapshot);
    env.now = [snapshot] { return snapshot.fetchedAt; };
    // Built by hand because the shared helper gives the app a short name, and this test needs one
    // that is too long for a narrow header.
    ListingModel m(env);
    TrackedApp app;
    app.id = "123";
    app.name = "Tally Counter: Count Anything, Anywhere, Any Time";
    m.setApp(app);
    ListingView view(m);
    view.resize(1200, 600);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return m.snapshot().has_value(); }));
    drainEvents();
    ElidedLabel* name = view.nameLabel();
    ElidedLabel* status = view.statusLabel();
    ASSERT_FALSE(status->text().isEmpty());
    // At 1200 nothing is cut: what is painted equals the whole text. displayedText() is what the
    // label shows, text() what it was given.
    EXPECT_EQ(name->displayedText(), app.name);
    EXPECT_EQ(status->displayedText(), status->text());

    // Narrowing, the pickers give way first: the name or status line is cut only once the pickers
    // stand one under the other, and there is a width at which they do and both texts are whole.
    bool pickersGaveWay = false;
    for (int width = 1200; width >= 460; width -= 20) {
        view.resize(width, 600);
        drainEvents();
        const bool whole = name->displayedText() == name->text() && status->displayedText() == status->text();
        // A cut text is allowed only with the pickers in a column. The else belongs to this if and
        // not to the macro, as the test library guards its macros against a dangling else.
        if (!whole)
            EXPECT_EQ(view.pickerArrangement(), ListingView::PickerArrangement::column) << width;
        else if (view.pickerArrangement() == ListingView::PickerArrangement::column)
            pickersGaveWay = true;
    }
    // Without this, a header that cut the texts at the very width where the pickers form a column
    // would pass the loop.
    EXPECT_TRUE(pickersGaveWay);
    EXPECT_GT(view.localePicker()->geometry().top(), view.versionPicker()->geometry().bottom());

    view.resize(460, 600);
    drainEvents();
    for (ElidedLabel* label : {name, status}) {
        EXPECT_TRUE(label->displayedText().endsWith(u'…')) << label->displayedText().toStdString();
        // Besides ending in an ellipsis the shown text must be shorter than the whole one, which
        // rules out an ellipsis merely added at the end.
        EXPECT_LT(label->displayedText().size(), label->text().size());
        // The label's right edge, in the view's coordinates, may touch the pickers but not run
        // under them.
        EXPECT_LE(label->mapTo(&view, QPoint(label->width(), 0)).x(),
                  view.findChild<QWidget*>("listing.pickers")->x());
    }
    EXPECT_EQ(name->text(), app.name);
}

// The preview window pages with the arrows, stops at both ends and closes with Space.
TEST(ScreenshotPreviewDialog, PagesAndCloses) {
    TempDir dir;
    QStringList files;
    for (const QString name : {"one.png", "two.png"}) {
        QImage image(40, 80, QImage::Format_RGB32);
        image.fill(name == "one.png" ? Qt::red : Qt::blue);
        files.append(dir.file(name));
        ASSERT_TRUE(image.save(files.last()));
    }
    // This file is named but never written, so the last page has nothing to read.
    files.append(dir.file("broken.png"));
    // Opens at index 1, the blue image. The dialog deletes itself after closing, and the QPointer
    // then turns null, which is how the end of the test sees it.
    QPointer<ScreenshotPreviewDialog> dialog = ScreenshotPreviewController::open(files, 1);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Preview");
    ASSERT_TRUE(waitUntil([&] { return !dialog->image().isNull(); }));
    EXPECT_EQ(dialog->image().pixelColor(0, 0), QColor(Qt::blue));
    QTest::keyClick(dialog, Qt::Key_Left);
    // One press more than there are pages: from 1 to 0, then the second press must stay at 0. On
    // the right side three presses lead from 0 to 2, with the third having no effect.
    QTest::keyClick(dialog, Qt::Key_Left);
    EXPECT_EQ(dialog->index(), 0);
    // Any image ends this wait, so the check of the colour also shows that the blue page's image
    // wasn't kept after paging.
    ASSERT_TRUE(waitUntil([&] { return !dialog->image().isNull(); }));
    EXPECT_EQ(dialog->image().pixelColor(0, 0), QColor(Qt::red));
    QTest::keyClick(dialog, Qt::Key_Right);
    QTest::keyClick(dialog, Qt::Key_Right);
    QTest::keyClick(dialog, Qt::Key_Right);
    EXPECT_EQ(dialog->index(), 2);
    drainEvents();
    EXPECT_TRUE(dialog->image().isNull());  // unreadable: no image, no crash
    QTest::keyClick(dialog, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] {
        // Deferred deletes are posted events that may otherwise stay pending while a test runs its
        // own loop, so they are delivered explicitly here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }));
}

// Follows a title over, then at, the limit of 30, through the review and back. The review button
// depends on the count, and the typed text has to survive the trip to the other view.
TEST(ListingEditView, CounterGatesReviewAndBackKeepsTheDraft) {
    ListingEditModel::Environment environment;
    const ListingFix::Source source = listingSource();
    // The editor and the review read through the same function, so the review compares the draft
    // with the texts the editor started from. Calling it returns the job that does the reading.
    environment.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
    environment.review.prepareRead = environment.prepareRead;
    TrackedApp app;
    app.id = "111";
    app.name = "Snapshot";
    ListingEditModel model(app, "IOS", QString("v-IOS"), "en-US", false, environment);
    ListingEditView view(model, QImage());
    view.resize(640, 620);
    model.load();
    // The editors don't exist until the listing has been read.
    ASSERT_TRUE(waitUntil([&] { return view.editor(ListingFix::Field::name) != nullptr; }));
    QPlainTextEdit* title = view.editor(ListingFix::Field::name);
    EXPECT_EQ(title->accessibleName(), "Title");

    // 29 letters and one emoji of several code points: 30 characters.
    const QString thirty = QString(29, QLatin1Char('x')) + QString::fromUtf8("👩‍👩‍👧");
    title->setPlainText(thirty + "y");
    ASSERT_TRUE(
        waitUntil([&] { return view.counter(ListingFix::Field::name)->text() == "31 of 30 characters"; }));
    EXPECT_FALSE(view.reviewButton()->isEnabled());
    title->setPlainText(thirty);
    ASSERT_TRUE(
        waitUntil([&] { return view.counter(ListingFix::Field::name)->text() == "30 of 30 characters"; }));
    EXPECT_TRUE(view.reviewButton()->isEnabled());

    view.reviewButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.fixView() != nullptr; }));
    // On a failure the phase and its text are printed, which tells a read that failed from one
    // that didn't finish.
    ASSERT_TRUE(waitUntil([&] {
        return model.review()->phase().kind == ListingFixModel::Phase::Kind::ready;
    })) << int(model.review()->phase().kind)
        << model.review()->phase().text.toStdString();
    // The sheet renders what the model says on its next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return view.fixView()->mainButton()->text() == "Apply Changes"; }))
        << view.fixView()->mainButton()->text().toStdString();
    model.review()->backRequested();
    ASSERT_TRUE(waitUntil([&] { return view.fixView() == nullptr; }));
    // The editor is looked up again instead of using the earlier pointer, so the check holds
    // whether it was kept or made anew with the draft.
    EXPECT_EQ(view.editor(ListingFix::Field::name)->toPlainText(), thirty);
}

namespace {

// The edit sheet as the listing tab opens it: the editor in a sheet over a window, on a listing that
// reads and saves at once, loaded.
class EditSheet {
public:
    // The model's parts come from static functions, as they run before the object is fully built.
    // `closed` is declared above the model, so it exists before the slot that fills it is
    // connected and outlives the model.
    EditSheet() : m_model(app(), "IOS", QString("v-IOS"), "en-US", false, environment()) {
        QObject::connect(&m_model, &ListingEditModel::closed, &m_model,
                         [this](bool saved) { closed.append(saved); });
        m_window.setWindowTitle("Orvenna");
        m_window.resize(900, 700);
        m_window.show();
        auto* sheet = new QDialog;
        // Closing the sheet also deletes it, together with the view inside; the member is a
        // QPointer for that reason.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(sheet);
        view = new ListingEditView(m_model, QImage());
        layout->addWidget(view);
        sheet->resize(640, 620);
        this->sheet = sheet;
        // Connected after the slot that records the result, and Qt runs slots in the order of
        // connection, so `closed` is filled before the sheet starts to close.
        QObject::connect(&m_model, &ListingEditModel::closed, sheet, &QDialog::close);
    }
    ~EditSheet() {
        // The view inside refers to the model, so a sheet that is still there must go before the
        // members are destroyed. If it has been deleted already, the QPointer is null and nothing
        // is left to do.
        if (sheet) delete sheet.data();
    }

    ::testing::AssertionResult open() {
        // The steps depend on one another: the sheet opens over a window that is on screen, and
        // key presses and focus need the sheet to be active. Each failure names its step, which a
        // plain bool couldn't do in the calling test.
        if (!QTest::qWaitForWindowExposed(&m_window)) return ::testing::AssertionFailure() << "no window";
        SheetPresentation::open(*sheet, &m_window);
        if (!QTest::qWaitForWindowActive(sheet)) return ::testing::AssertionFailure() << "no sheet";
        m_model.load();
        if (!waitUntil([&] { return view->editor(ListingFix::Field::name) != nullptr; }))
            return ::testing::AssertionFailure() << "the listing never loaded";
        return ::testing::AssertionSuccess();
    }
    // Whether the sheet went away.
    bool gone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Hidden counts as gone too, since the deletion follows the closing at a later moment.
        return sheet.isNull() || !sheet->isVisible();
    }
    ListingEditModel& model() { return m_model; }

    QPointer<QDialog> sheet;
    ListingEditView* view = nullptr;
    QList<bool> closed;

private:
    static TrackedApp app() {
        TrackedApp app;
        app.id = "111";
        app.name = "Snapshot";
        return app;
    }
    static ListingEditModel::Environment environment() {
        ListingEditModel::Environment environment;
        const ListingFix::Source source = listingSource();
        environment.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
        environment.review.prepareRead = environment.prepareRead;
        environment.review.prepareSave = [] {
            return [](const QList<ListingFix::Change>&, const qsw::CancelToken&) {
                // Returns at once with an empty map, which the review takes as a save that went
                // through: the test below expects the applied phase after it.
                return QMap<QString, QString>();
            };
        };
        return environment;
    }

    QWidget m_window;
    ListingEditModel m_model;
};

}  // namespace

// Named after its header, and once Apply Changes has saved, Done holds the focus and is the default
// button, so Return closes the sheet.
TEST(ListingEditView, AfterASaveReturnPressesDone) {
    EditSheet edit;
    ASSERT_TRUE(edit.open());
    EXPECT_EQ(edit.sheet->windowTitle(), "Edit Listing");
    ListingEditView* view = edit.view;
    view->editor(ListingFix::Field::name)->setPlainText("Snapshot Studio");
    // The button is enabled once the changed title has been taken in, so clicking earlier would do
    // nothing.
    ASSERT_TRUE(waitUntil([&] { return view->reviewButton()->isEnabled(); }));
    view->reviewButton()->click();
    // Both text and state are awaited, as the key press below has no effect on a disabled button.
    ASSERT_TRUE(waitUntil([&] {
        return view->fixView() && view->fixView()->mainButton()->text() == "Apply Changes" &&
               view->fixView()->mainButton()->isEnabled();
    }));
    // Refers to the view inside the editor and stays valid as long as the review is open, which
    // here is until the sheet closes.
    ListingFixView& fix = *view->fixView();
    // Apply Changes from the keyboard, as a user would: focused, then Space.
    fix.mainButton()->setFocus();
    QTest::keyClick(fix.mainButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return fix.closeButton()->text() == "Done"; }));
    EXPECT_EQ(edit.model().review()->phase().kind, ListingFixModel::Phase::Kind::applied);
    // Nobody moved the focus by hand: the button that had it has done its work, and the view
    // passes the focus on to Done.
    EXPECT_EQ(QApplication::focusWidget(), fix.closeButton());
    EXPECT_TRUE(fix.closeButton()->isDefault());
    EXPECT_FALSE(fix.mainButton()->isDefault());

    ASSERT_TRUE(QApplication::focusWidget());
    // Sent to whichever widget has the focus, as a keyboard would, and not to the Done button by
    // name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // True stands for closed after a save. It is recorded within the key press, while the sheet
    // itself takes a moment longer to go.
    EXPECT_EQ(edit.closed, QList<bool>{true});
    EXPECT_TRUE(waitUntil([&] { return edit.gone(); }));
}

// The editor has no default button: Return in a one-line field, or on a focused button, neither
// closes the sheet nor loses what was typed. Escape is the way out.
TEST(ListingEditView, ReturnInTheEditorKeepsTheTypedTexts) {
    EditSheet edit;
    ASSERT_TRUE(edit.open());
    QPlainTextEdit* title = edit.view->editor(ListingFix::Field::name);
    title->setFocus();
    title->moveCursor(QTextCursor::End);
    // Worked out before typing and with the cursor at the end, so the expected text doesn't depend
    // on what the editor makes of the keys.
    const QString typed = title->toPlainText() + " Studio";
    QTest::keyClicks(title, " Studio");
    ASSERT_EQ(title->toPlainText(), typed);
    // In a dialog a default button is pressed by Return from other fields, so a single visible one
    // would be enough to lose the draft.
    for (QPushButton* button : edit.sheet->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isVisible() && button->isDefault()) << button->text().toStdString();
    // Return and the keypad's Enter are different keys and are tried on both widgets. On the
    // focused review button they must not open the review either, which the check of fixView()
    // covers.
    for (QWidget* target : {static_cast<QWidget*>(title), static_cast<QWidget*>(edit.view->reviewButton())}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    }
    drainEvents();
    EXPECT_TRUE(edit.closed.isEmpty());
    EXPECT_TRUE(edit.sheet->isVisible());
    EXPECT_EQ(title->toPlainText(), typed);
    EXPECT_EQ(edit.view->fixView(), nullptr);

    QTest::keyClick(title, Qt::Key_Escape);
    // False stands for closed without saving.
    EXPECT_EQ(edit.closed, QList<bool>{false});
    EXPECT_TRUE(waitUntil([&] { return edit.gone(); }));
}

// For a demo app the notice is made of a single part here; joining it with an empty one must not
// leave a space in front.
TEST(ListingFixView, NoticePartsJoinWithOneSpace) {
    ListingFixModel::Environment environment;
    ListingFix::Source source = listingSource();
    environment.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
    TrackedApp app;
    app.id = "111";
    app.isDemo = true;
    ListingEdit edit;
    edit.locale = "en-US";
    edit.platform = "IOS";
    edit.texts.insert(ListingFix::Field::name, "Snapshot Photo Studio");
    std::unique_ptr<ListingFixModel> model(ListingFixModel::forEdit(app, edit, source, environment));
    model->load();
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == ListingFixModel::Phase::Kind::ready; }));
    EXPECT_EQ(ListingFixView::statusNotice(*model),
              "The demo app isn’t connected to App Store Connect, so these changes can only be copied.");
    // This view is made after the model is ready, so it has the final button text from the start
    // and needs no wait.
    ListingFixView view(*model, QImage());
    EXPECT_EQ(view.mainButton()->text(),
              model->savableChanges().isEmpty() ? "Copy to Clipboard" : "Apply Changes");
    EXPECT_FALSE(ListingFixView::statusNotice(*model).startsWith(' '));
}

namespace {

// Answers every pair as translatable after a download (`supported`), and each text as "EN " + text.
class EnglishTranslator : public SupportedTranslator {
public:
    // One entry per call, holding the texts asked for, so tests can check both how often a
    // translation ran and what it covered.
    QList<QStringList> sessions;
    void translate(const QList<Request>& requests, const QString&, const QString&, QObject* context,
                   std::function<void(std::optional<QList<Response>>)> done) override {
        QStringList texts;
        QList<Response> responses;
        for (const Request& request : requests) {
            texts.append(request.text);
            // The request's identifier goes back with the answer, so the caller can match them
            // without relying on the order.
            responses.append({request.clientIdentifier, "EN " + request.text});
        }
        sessions.append(texts);
        // Answers on a later turn, so the caller returns from translate() before the result
        // arrives; if `context` is gone by then, the answer is dropped.
        QMetaObject::invokeMethod(
            context, [done, responses] { done(responses); }, Qt::QueuedConnection);
    }
};

}  // namespace

// Rows in another language than the listing's primary one offer "Show in English"; a run shows both
// sides translated (for a long text, just its changed lines, which the row also shows alone), after
// which the other rows of that language translate by themselves, and an edited row again once its
// text settles. Rows in the primary language offer nothing.
TEST(ListingFixView, TranslatesRowsOfOtherLanguages) {
    ListingFix::Source source = listingSource();
    // Three lines of which the proposal below changes the first and third. The unchanged "Zwei."
    // between them is what the card shortens to "…".
    source.versions["IOS"].localizations[1].description = "Eins ist gut.\nZwei.\nDrei ist gut.";
    ListingFixModel::Environment environment;
    environment.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
    ListingFixProposal proposal;
    proposal.items = {
        {ListingFix::Field::name, "en-US", std::nullopt, "Snapshot Photo Max"},
        {ListingFix::Field::name, "de-DE", std::nullopt, "Snapshot Foto Max"},
        {ListingFix::Field::description, "de-DE", "IOS", "Eins ist besser.\nZwei.\nVier ist gut."}};
    TrackedApp app;
    app.id = "111";
    std::unique_ptr<ListingFixModel> model(ListingFixModel::forProposal(app, proposal, environment));
    // Declared before the view, which is given a pointer to it, so it is still there when the view
    // is destroyed.
    EnglishTranslator translator;
    ListingFixView view(*model, QImage(), &translator);
    view.resize(700, 1400);
    view.show();
    model->load();
    // The card of a field in a language.
    const auto card = [&](const QString& field, const QString& language) -> QWidget* {
        for (QWidget* change : view.body()->findChildren<QWidget*>("listingFix.change")) {
            auto* include = change->findChild<QCheckBox*>("listingFix.include");
            auto* where = change->findChild<QLabel*>("listingFix.language");
            if (include && where && include->text() == field && where->text() == language) return change;
        }
        return nullptr;
    };
    const auto lines = [&](QWidget* change) {
        QStringList found;
        if (change)
            for (WrappedText* line : change->findChildren<WrappedText*>("listingFix.translation"))
                found.append(line->text());
        return found;
    };
    const auto showButton = [&](QWidget* change) {
        return change ? change->findChild<QPushButton*>("listingFix.showTranslation") : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return showButton(card("Description", "German (Germany)")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return showButton(card("Title", "German (Germany)")) != nullptr; }));
    EXPECT_FALSE(showButton(card("Title", "English (United States)")));
    QPushButton* show = showButton(card("Description", "German (Germany)"));
    EXPECT_EQ(show->text(), "Show in English");
    EXPECT_EQ(show->toolTip(), "Translate this card’s text from German with your AI agent");
    EXPECT_TRUE(show->focusPolicy() & Qt::TabFocus);
    // The description shows only its changed lines, "…" between them on each side; the platform shows
    // (the listing has two) on the version's field, not on the app's name.
    QWidget* description = card("Description", "German (Germany)");
    QStringList sides;
    for (WrappedText* side : description->findChildren<WrappedText*>()) sides.append(side->text());
    EXPECT_EQ(sides, QStringList({"Eins ist gut.\n…\nDrei ist gut.", "Eins ist besser.\n…\nVier ist gut."}));
    QLabel* platform = description->findChild<QLabel*>("listingFix.platform");
    ASSERT_TRUE(platform);
    EXPECT_EQ(description->findChild<QLabel*>("listingFix.language")->accessibleName(),
              "German (Germany), " + platform->toolTip());
    EXPECT_FALSE(card("Title", "German (Germany)")->findChild<QLabel*>("listingFix.platform"));

    show->click();
    ASSERT_TRUE(waitUntil([&] { return lines(card("Description", "German (Germany)")).size() == 2; }));
    // Only the changed lines are sent, the current text's two first and then the proposed ones;
    // the unchanged line isn't translated.
    EXPECT_EQ(translator.sessions.value(0),
              QStringList({"Eins ist gut.", "Drei ist gut.", "Eins ist besser.", "Vier ist gut."}));
    EXPECT_EQ(lines(card("Description", "German (Germany)")),
              QStringList({"In English: EN Eins ist gut.\n…\nEN Drei ist gut.",
                           "In English: EN Eins ist besser.\n…\nEN Vier ist gut."}));
    // German is translatable now: the German title translates without a click.
    ASSERT_TRUE(waitUntil([&] { return lines(card("Title", "German (Germany)")).size() == 2; }));
    // One run for the description and one for the title. The English title caused none.
    EXPECT_EQ(translator.sessions.size(), 2);
    EXPECT_FALSE(showButton(card("Title", "German (Germany)")));
    EXPECT_TRUE(lines(card("Title", "English (United States)")).isEmpty());

    // An edited wording translates again once it settles.
    card("Title", "German (Germany)")->findChild<QPushButton*>("listingFix.edit")->click();
    ASSERT_TRUE(waitUntil([&] { return card("Title", "German (Germany)")->findChild<QPlainTextEdit*>(); }));
    card("Title", "German (Germany)")->findChild<QPlainTextEdit*>()->setPlainText("Snapshot Foto Neu");
    EXPECT_TRUE(waitUntil([&] {
        return lines(card("Title", "German (Germany)")).contains("In English: EN Snapshot Foto Neu");
    }));
    // Setting the text causes a single further run. It holds the new wording alone, so the
    // translation of the current title is used again and not asked for twice.
    EXPECT_EQ(translator.sessions.size(), 3);
    EXPECT_EQ(translator.sessions.value(2), QStringList({"Snapshot Foto Neu"}));
}

// The Current block reads above the proposed one. Edit puts the cursor at the end of the row's
// editor, so typing goes on at once; Done gives the focus back to the button, which reads Edit again.
TEST(ListingFixView, EditTypesAtOnceAndTheProposalReadsUnderTheCurrentText) {
    ListingFixModel::Environment environment;
    ListingFix::Source source = listingSource();
    environment.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
    TrackedApp app;
    app.id = "111";
    ListingEdit edit;
    edit.locale = "en-US";
    edit.platform = "IOS";
    edit.texts.insert(ListingFix::Field::name, "Snapshot Photo Studio");
    std::unique_ptr<ListingFixModel> model(ListingFixModel::forEdit(app, edit, source, environment));
    ListingFixView view(*model, QImage());
    view.resize(640, 600);
    view.show();
    // Focus and typed keys depend on the window being active, so that is requested and awaited
    // before the model loads.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    model->load();
    const auto row = [&] { return view.body()->findChild<QWidget*>("listingFix.change"); };
    ASSERT_TRUE(waitUntil([&] { return row() && row()->findChild<QPushButton*>("listingFix.edit"); }));
    // Lets the layout finish, as the positions measured below are compared directly.
    drainEvents();

    const auto labelled = [&](const QString& text) -> QWidget* {
        for (QLabel* label : row()->findChildren<QLabel*>())
            if (label->text() == text) return label;
        return nullptr;
    };
    QWidget* current = labelled("CURRENT");
    QWidget* proposed = labelled("YOUR VERSION");
    ASSERT_TRUE(current && proposed);
    QList<WrappedText*> texts = row()->findChildren<WrappedText*>();
    ASSERT_EQ(texts.size(), 2);
    // Positions are taken in the card's coordinates, because headings and texts may sit in
    // different containers.
    const auto top = [&](QWidget* w) { return w->mapTo(row(), QPoint(0, 0)); };
    const auto bottom = [&](QWidget* w) { return w->mapTo(row(), QPoint(0, w->height())).y(); };
    // Sorted by height on the card, so texts[0] is the upper one however the widgets were created.
    std::sort(texts.begin(), texts.end(), [&](QWidget* a, QWidget* b) { return top(a).y() < top(b).y(); });
    EXPECT_EQ(top(current).x(), top(proposed).x());
    EXPECT_EQ(top(texts[0]).x(), top(texts[1]).x());
    // From top to bottom: the Current heading, the current text, the proposal's heading, the
    // proposed text. The bounds are strict, so blocks that overlap or touch fail.
    EXPECT_LT(bottom(current), top(texts[0]).y());
    EXPECT_LT(bottom(texts[0]), top(proposed).y());
    EXPECT_LT(bottom(proposed), top(texts[1]).y());

    row()->findChild<QPushButton*>("listingFix.edit")->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* editor = qobject_cast<QPlainTextEdit*>(view.focusWidget());
        return editor && editor->objectName() == "listingFix.editor";
    }));
    auto* editor = qobject_cast<QPlainTextEdit*>(view.focusWidget());
    EXPECT_TRUE(editor->textCursor().atEnd());
    QTest::keyClicks(editor, " Pro");
    // Checked without waiting: each key reaches the model's change at once. The result also shows
    // that the cursor stood at the end, or " Pro" would be inside the title.
    EXPECT_EQ(model->changes().value(0).after, "Snapshot Photo Studio Pro");

    // Looked up under the same name as Edit, since one button serves both purposes and differs in
    // its text.
    QPushButton* done = row()->findChild<QPushButton*>("listingFix.edit");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), "Done");
    done->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* button = qobject_cast<QPushButton*>(view.focusWidget());
        return button && button->objectName() == "listingFix.edit" && button->text() == "Edit";
    }));
}

// A card redraws when its proposed wording changes: after the user's own wording, going back to the
// suggestion shows the suggestion's text again.
TEST(ListingFixView, GoingBackToTheSuggestionShowsItsWordingAgain) {
    ListingFixModel::Environment environment;
    ListingFix::Source source = listingSource();
    environment.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
    ListingFixProposal proposal;
    proposal.items = {{ListingFix::Field::name, "en-US", std::nullopt, "Snapshot Photo Max"}};
    TrackedApp app;
    app.id = "111";
    std::unique_ptr<ListingFixModel> model(ListingFixModel::forProposal(app, proposal, environment));
    ListingFixView view(*model, QImage());
    view.resize(640, 600);
    view.show();
    model->load();
    const auto row = [&] { return view.body()->findChild<QWidget*>("listingFix.change"); };
    // The lower of the two texts is the proposed one. While a side is missing, as during editing,
    // the result is empty instead of the wrong side.
    const auto proposed = [&] {
        QList<WrappedText*> sides = row()->findChildren<WrappedText*>();
        std::sort(sides.begin(), sides.end(), [&](QWidget* a, QWidget* b) {
            return a->mapTo(row(), QPoint(0, 0)).y() < b->mapTo(row(), QPoint(0, 0)).y();
        });
        return sides.size() == 2 ? sides[1]->text() : QString();
    };
    // row() is tested first because proposed() uses it without a check.
    ASSERT_TRUE(waitUntil([&] { return row() && proposed() == "Snapshot Photo Max"; }));

    row()->findChild<QPushButton*>("listingFix.edit")->click();
    ASSERT_TRUE(waitUntil([&] { return row()->findChild<QPlainTextEdit*>("listingFix.editor"); }));
    row()->findChild<QPlainTextEdit*>("listingFix.editor")->setPlainText("Snapshot Mine");
    // The same button again, now as Done: it ends the editing, and the card then shows the user's
    // own wording as text.
    row()->findChild<QPushButton*>("listingFix.edit")->click();
    ASSERT_TRUE(waitUntil([&] { return proposed() == "Snapshot Mine"; }));

    QPushButton* revert = row()->findChild<QPushButton*>("listingFix.revert");
    // Going back is offered once the wording differs from the suggestion.
    ASSERT_TRUE(revert && revert->isVisible());
    EXPECT_EQ(revert->toolTip(), "Go back to Orvenna\u2019s suggestion");
    revert->click();
    EXPECT_TRUE(waitUntil([&] { return proposed() == "Snapshot Photo Max"; })) << proposed().toStdString();
}

namespace {

// Counts the widgets of one object name that are made: each is polished once, as it first shows.
class MadeWidgets : public QObject {
public:
    // Installed on the application, so it sees the events of every widget, including those made
    // later by the view. Qt removes the filter when this object is destroyed.
    explicit MadeWidgets(QString name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && watched->objectName() == m_name) ++count;
        // Lets the event through; returning true would keep widgets from being polished.
        return false;
    }

private:
    QString m_name;
};

}  // namespace

// An opening makes each change's card once. Leaving a change out, or typing its new wording, makes
// again only what that card shows differently: every other card, and the card's Current text, are
// the very widgets they were.
TEST(ListingFixView, MakesEachCardOnceAndKeepsWhatAChangeLeaves) {
    ListingFix::Source source = listingSource();
    // Gives all descriptions the same three lines, so the changes differ between cards by platform
    // and language alone.
    for (const QString& platform : {QString("IOS"), QString("MAC_OS")})
        for (ListingFix::Localization& l : source.versions[platform].localizations)
            l.description = "One line.\nTwo lines.\nThree lines.";
    ListingFixModel::Environment environment;
    environment.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
    ListingFixProposal proposal;
    // Two languages on two platforms make four descriptions, and the title after them is the fifth
    // change.
    for (const QString locale : {"en-US", "de-DE"})
        for (const QString platform : {"IOS", "MAC_OS"})
            proposal.items.append(
                {ListingFix::Field::description, locale, platform, "One line.\nTwo words.\nThree words."});
    proposal.items.append({ListingFix::Field::name, "en-US", std::nullopt, "Snapshot Photo Max"});
    TrackedApp app;
    app.id = "111";
    std::unique_ptr<ListingFixModel> model(ListingFixModel::forProposal(app, proposal, environment));
    // Has to exist before the view does, or cards made during the opening would be missed.
    const MadeWidgets cards("listingFix.change");
    ListingFixView view(*model, QImage());
    view.resize(640, 900);
    view.show();
    model->load();
    const auto shown = [&] { return view.body()->findChildren<QWidget*>("listingFix.change"); };
    ASSERT_TRUE(waitUntil(
        [&] { return model->phase().kind == ListingFixModel::Phase::Kind::ready && shown().size() == 5; }));
    drainEvents();
    // Counts what was made and not just what is there: a card thrown away and made again on the
    // way to the ready phase would raise this above 5.
    EXPECT_EQ(cards.count, 5);
    const QList<QWidget*> opened = shown();
    const auto texts = [&] {
        // QPointers, because some of these texts are deleted later; a deleted one then reads as
        // null instead of pointing at freed memory.
        QList<QPointer<WrappedText>> found;
        for (WrappedText* text : view.body()->findChildren<WrappedText*>()) found.append(text);
        return found;
    };
    const QList<QPointer<WrappedText>> openedTexts = texts();
    // A side's text is one view, its changed lines and all.
    EXPECT_EQ(openedTexts.size(), 10);

    opened[0]->findChild<QCheckBox*>("listingFix.include")->click();
    // The tooltip turning to "Include this change" shows that the card has been rendered as left
    // out, so the comparisons below look at the state after the update.
    ASSERT_TRUE(waitUntil([&] {
        return shown().value(0) && shown().value(0)->findChild<QCheckBox*>("listingFix.include")->toolTip() ==
                                       "Include this change";
    }));
    drainEvents();
    // These compare addresses, so cards or texts that were replaced by equal ones would fail.
    EXPECT_EQ(shown(), opened);
    EXPECT_EQ(texts(), openedTexts);
    EXPECT_EQ(cards.count, 5);

    // Typing into another description: found by its id, as a card made again would be.
    QString typedID;
    // Takes a description other than the first card, which was just left out. The loop doesn't
    // stop at a match, so the last fitting card is the one used.
    for (QWidget* card : shown())
        if (card != shown().value(0) &&
            card->findChild<QCheckBox*>("listingFix.include")->text() == "Description")
            typedID = card->property("changeID").toString();
    const auto typed = [&]() -> QWidget* {
        for (QWidget* card : shown())
            if (card->property("changeID").toString() == typedID) return card;
        return nullptr;
    };
    ASSERT_TRUE(typed());
    typed()->findChild<QPushButton*>("listingFix.edit")->click();
    ASSERT_TRUE(
        waitUntil([&] { return typed()->findChild<QPlainTextEdit*>("listingFix.editor") != nullptr; }));
    // Taken once the editor is open, when the current side shows its whole text. What is checked
    // afterwards is that typing leaves this label in place.
    QPointer<QLabel> current;
    for (QLabel* label : typed()->findChildren<QLabel*>())
        if (label->text() == "One line.\nTwo lines.\nThree lines.") current = label;
    ASSERT_TRUE(current);
    QTest::keyClicks(typed()->findChild<QPlainTextEdit*>("listingFix.editor"), " More");
    ASSERT_TRUE(waitUntil([&] {
        QLabel* count = typed()->findChild<QLabel*>("listingFix.count");
        // The proposed text has 9 + 10 + 12 characters in its lines and 2 line breaks, 33 in all;
        // " More" adds 5, which gives 38.
        return count && count->text().startsWith("38 of ");
    }));
    drainEvents();
    EXPECT_EQ(shown(), opened);
    EXPECT_TRUE(current && typed()->isAncestorOf(current));
    int kept = 0;
    for (const QPointer<WrappedText>& text : openedTexts) kept += text && view.body()->isAncestorOf(text);
    // The other four cards keep both of their texts, 4 × 2 = 8. The edited card's two opening
    // texts gave way to the editor and the whole current text.
    EXPECT_EQ(kept, 8);
    EXPECT_EQ(cards.count, 5);
}
