/*
 * Checks the listing page, its editing and fix views, the screenshot preview window and the flow
 * layout with real widgets. Data comes from snapshots built in code: a model gets an environment
 * of small functions for storage, clock and reads, and a view is made over that model. A test then
 * renders or shows the view, acts on it and reads widgets back through accessors or object names.
 * Where a result comes through the event loop, a wait has to precede the check. Views take their
 * model by reference, so the model is declared first and outlives them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include "app/Models/Listing/ListingFixFixture.h"
#include "app/Models/ListingEditModel.h"
#include "app/Models/ListingFixModel.h"
#include "app/Models/ListingModel.h"
#include "app/Models/ScrollMemory.h"
#include "app/Views/AppearanceController.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/ElidedLabel.h"
#include "app/Views/FlowLayout.h"
#include "app/Views/ListingEditView.h"
#include "app/Views/ListingFixView.h"
#include "app/Views/ListingView.h"
#include "app/Views/MarkdownTextView.h"
#include "app/Views/ScreenshotPreviewDialog.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// A fixed-size item.
class Box : public QWidget {
public:
    explicit Box(QSize size) : m_size(size) {}
    // FlowLayout sees a box through this hint, so a fixed value makes the expected positions exact
    // whatever the fonts and style.
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// The base listing that the tests vary: one released version and two languages. The French entry
// is a copy of the English one, so they differ in locale alone. The texts are keyed by version id,
// which is why tests that add a version also insert texts under its id.
ListingSnapshot listing(const QString& keywords) {
    ListingSnapshot s;
    s.appID = "123";
    s.primaryLocale = "en-US";
    s.fetchedAt = QDateTime(QDate(2026, 3, 5), QTime(15, 7), QTimeZone::utc());
    ListingVersion live;
    live.id = "v1";
    live.versionString = "1.0";
    live.state = "READY_FOR_SALE";
    live.platform = "IOS";
    s.versions = {live};
    ListingLocalization en;
    en.locale = "en-US";
    en.name = "Tally";
    en.keywords = keywords;
    en.description = "Count things.";
    ListingLocalization fr = en;
    fr.locale = "fr-FR";
    s.appInfo = {en, fr};
    s.texts.insert("v1", {s.fetchedAt, {en, fr}});
    return s;
}

// The model of app "123" over `snapshot`; `screenshots` adds how it reads screenshot sets.
std::unique_ptr<ListingModel> model(const ListingSnapshot& snapshot,
                                    const ListingScreenshotsModel::Environment& screenshots = {}) {
    ListingModel::Environment env;
    // Holds its own copy of the snapshot and answers before it returns, whatever id is asked for,
    // so the data needs no event loop to reach the model.
    env.loadSnapshot = [snapshot](const QString&, QObject*, auto done) { done(snapshot); };
    // The clock stands at the moment of fetching, so wording that depends on the listing's age
    // does not vary between runs.
    env.now = [snapshot] { return snapshot.fetchedAt; };
    // The callback is not called, so a refresh stays unfinished and cannot replace the snapshot
    // during a test.
    env.refreshListing = [](const QString&, QObject*, ListingModel::ReadDone) {};
    env.screenshots = screenshots;
    auto m = std::make_unique<ListingModel>(env);
    TrackedApp app;
    app.id = "123";
    app.name = "Tally";
    m->setApp(app);
    return m;
}

}  // namespace

TEST(FlowLayout, PlacesLikeWords) {
    QWidget host;
    // Both gaps are 6. The host owns the layout and, once they are added, the boxes too, so
    // nothing is deleted here.
    auto* flow = new FlowLayout(6, 6, &host);
    EXPECT_EQ(flow->measure(100), QSize(0, 0));
    QList<Box*> boxes;
    for (int i = 0; i < 3; ++i) {
        // The middle box is 20 high and its neighbours 10, so a line's height has to come from its
        // tallest box.
        boxes.append(new Box(QSize(40, i == 1 ? 20 : 10)));
        flow->addWidget(boxes.last());
    }
    // Two boxes take 40 + 6 + 40 = 86 and a third would need 132, so it wraps. The width returned
    // is that of the widest line, not the 100 offered.
    EXPECT_EQ(flow->measure(100), QSize(86, 20 + 6 + 10));
    // A negative width means no limit: all three share one line, 3 × 40 + 2 × 6 = 132.
    EXPECT_EQ(flow->measure(-1), QSize(132, 20));
    EXPECT_EQ(flow->measure(86).height(), 36);  // exactly reaching the width stays on the line
    // One pixel less than two boxes need puts each box on its own line: 10 + 6 + 20 + 6 + 10 = 52.
    EXPECT_EQ(flow->measure(85).height(), 20 + 6 + 10 + 6 + 10);
    flow->setGeometry(QRect(0, 0, 100, 50));
    EXPECT_EQ(boxes[0]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(boxes[1]->geometry().topLeft(), QPoint(46, 0));
    // The third box starts below the first line's full 20 plus the gap, although the box right
    // above it is 10 high.
    EXPECT_EQ(boxes[2]->geometry().topLeft(), QPoint(0, 26));
}

TEST(ListingView, KeywordChipsPickersAndStatus) {
    struct Case {
        QString keywords;
        int chips;
        QString count;
    };
    // Empty pieces between commas are not keywords, yet the character count takes the raw text:
    // "a, b,,c " has three keywords but 8 characters with its commas and spaces. With commas alone
    // a missing count label and an empty one both pass.
    const Case cases[] = {{"a, b,,c ", 3, "3 keywords, 8 of 100 characters"},
                          {"solo", 1, "1 keyword, 4 of 100 characters"},
                          {",,", 0, {}}};
    for (const Case& c : cases) {
        auto m = model(listing(c.keywords));
        ListingView view(*m);
        view.resize(900, 700);
        // The event loop does not run in these cases, so the page is built by a direct call.
        view.render();
        QWidget* chips = view.page()->findChild<QWidget*>("listing.chips");
        // A missing chips container counts as zero chips.
        EXPECT_EQ(chips ? int(chips->findChildren<QLabel*>().size()) : 0, c.chips)
            << c.keywords.toStdString();
        QLabel* count = view.page()->findChild<QLabel*>("listing.keywordCount");
        EXPECT_EQ(count ? count->text() : QString(), c.count);
        // Two columns from 860 points of scrolling area on.
        EXPECT_TRUE(view.page()->findChild<QWidget*>("listing.card.Description"));
    }

    auto m = model(listing("a"));
    // The handler does nothing; it gives the signal a receiver, which the edit action checked at
    // the end does not have.
    QObject::connect(m.get(), &ListingModel::onNewVersion, m.get(),
                     [](const QString&, const QList<ListingVersion>&) {});
    ListingView view(*m);
    view.render();
    EXPECT_TRUE(view.platformPicker()->isHidden());  // a single platform
    EXPECT_EQ(view.versionPicker()->accessibleName(), "1.0");
    EXPECT_EQ(view.localePicker()->accessibleName(), "English (United States)");
    EXPECT_EQ(view.refreshButton()->accessibleName(), "Refresh");
    EXPECT_EQ(view.statusLabel()->text(), m->versionSummary());
    const QList<QAction*> versionItems = view.versionPicker()->menu()->actions();
    // The item for adding comes first and the versions start at index 2, so one version makes
    // three entries.
    ASSERT_EQ(versionItems.size(), 3);
    EXPECT_TRUE(versionItems[0]->isEnabled());  // every version is released
    EXPECT_EQ(versionItems[0]->toolTip(), "Add the next version in App Store Connect");
    EXPECT_TRUE(versionItems[2]->isChecked());
    EXPECT_EQ(versionItems[2]->text(), "1.0 — Live on the App Store");
    const QList<QAction*> localeItems = view.localePicker()->menu()->actions();
    // Built like the version menu: two languages from index 2 on make four entries.
    ASSERT_EQ(localeItems.size(), 4);
    EXPECT_EQ(localeItems[0]->toolTip(), "Languages are added to a version in preparation.");
    localeItems[3]->trigger();
    // Read before any events run: the trigger changes the model directly, and the view follows
    // later.
    EXPECT_EQ(m->selectedLocale(), "fr-FR");
    // The switch keeps the locale menu's items and moves the check to the new locale.
    QCoreApplication::processEvents();  // the model's notice
    // The lists hold pointers, so equality means the very same action objects, not rebuilt ones
    // with equal texts.
    EXPECT_EQ(view.localePicker()->menu()->actions(), localeItems);
    EXPECT_FALSE(localeItems[2]->isChecked());
    EXPECT_TRUE(localeItems[3]->isChecked());
    // Edit shows for the live version (promotional text), disabled without an edit handler.
    EXPECT_FALSE(view.editButton()->isHidden());
    EXPECT_FALSE(view.editButton()->isEnabled());
    EXPECT_EQ(view.editButton()->toolTip(), "Change this version’s promotional text and translate it");
}

// The result of clickScreenshot tells whether the click asks for a preview, which here is the
// double click alone. The ids need not belong to a loaded set, because the display order is passed
// in.
TEST(ListingView, ThumbnailSelection) {
    auto m = model(listing("a"));
    ListingView view(*m);
    const QStringList order{"s1", "s2", "s3", "s4"};
    EXPECT_FALSE(view.clickScreenshot("s2", order, Qt::NoModifier, 1));
    // Shift extends from the last plain click, s2, through s4 in display order.
    EXPECT_FALSE(view.clickScreenshot("s4", order, Qt::ShiftModifier, 1));
    EXPECT_EQ(view.selectedScreenshots(), QSet<QString>({"s2", "s3", "s4"}));
    // Control toggles one item and leaves the others, so s3 drops out of the middle.
    EXPECT_FALSE(view.clickScreenshot("s3", order, Qt::ControlModifier, 1));
    EXPECT_EQ(view.selectedScreenshots(), QSet<QString>({"s2", "s4"}));
    // The double click also replaces the selection, so s2 and s4 are gone afterwards.
    EXPECT_TRUE(view.clickScreenshot("s1", order, Qt::NoModifier, 2));
    EXPECT_EQ(view.selectedScreenshots(), QSet<QString>({"s1"}));
}

// Quick Look follows the previewable selection: one selected pages through its set (those with an
// image), two or more through exactly those in display order; a double click previews; while previews
// are prepared the button is a spinner and nothing else starts.
TEST(ListingView, QuickLookPreviewsTheSelection) {
    ListingModel::Environment env;
    const ListingSnapshot snapshot = listing("a");
    env.loadSnapshot = [snapshot](const QString&, QObject*, auto done) { done(snapshot); };
    env.now = [snapshot] { return snapshot.fetchedAt; };
    env.refreshListing = [](const QString&, QObject*, ListingModel::ReadDone) {};
    // A read has two steps: the outer call takes the request and returns a job, and the job takes
    // a cancel token and yields the result. Just "en-US", the language the view starts with, has
    // an id here.
    env.screenshots.readLocalizationIDs = [](const TrackedApp&, const QString&) {
        return [](const qsw::CancelToken&) { return QMap<QString, QString>{{"en-US", "loc"}}; };
    };
    env.screenshots.readSets = [](const TrackedApp&, const QString&) {
        return [](const qsw::CancelToken&) {
            QList<ListingScreenshotSet> sets;
            for (const QString type : {"APP_IPHONE_67", "APP_IPAD_PRO_129"}) {
                ListingScreenshotSet set{type, type, {}};
                for (int i = 0; i < 3; ++i) {
                    ListingScreenshot shot;
                    shot.id = type.mid(4, 4) + QString::number(i);  // IPHO0…, IPAD0…
                    shot.width = 100;
                    shot.height = 200;
                    // The middle shot of each set gets no address and so has no image: it can be
                    // selected but not previewed.
                    if (i != 1) shot.templateURL = "https://example.invalid/{w}x{h}.{f}";
                    set.screenshots.append(shot);
                }
                sets.append(set);
            }
            return sets;
        };
    };
    ListingModel m(env);
    TrackedApp app;
    app.id = "123";
    app.name = "Tally";
    m.setApp(app);
    ListingView view(m);
    // One entry for each preview call: the ids offered, in order, and the id to start at.
    QList<std::pair<QStringList, QString>> previews;
    view.preview = [&](const QList<ListingScreenshot>& shots, const QString& start) {
        QStringList ids;
        for (const ListingScreenshot& shot : shots) ids.append(shot.id);
        previews.append({ids, start});
    };
    view.resize(1100, 1400);
    // The mouse events below go to the thumbnails themselves, so the view is shown, at a size that
    // leaves them room.
    view.show();
    // Looks the widget up on each use, so no pointer is held across a change of the page.
    const auto thumbnail = [&](const QString& id) {
        return view.findChild<QWidget*>("listing.thumbnail." + id);
    };
    ASSERT_TRUE(waitUntil([&] { return thumbnail("IPHO0") != nullptr; }));
    // With nothing selected the button is absent, not just disabled.
    EXPECT_FALSE(view.quickLookButton());

    QTest::mouseClick(thumbnail("IPHO1"), Qt::LeftButton);  // selected, but has no image
    EXPECT_FALSE(view.quickLookButton());
    // A plain click replaces the selection, so IPHO2 alone decides. Its set is offered without the
    // imageless IPHO1 and opens at IPHO2.
    QTest::mouseClick(thumbnail("IPHO2"), Qt::LeftButton);
    ASSERT_TRUE(view.quickLookButton());
    EXPECT_EQ(view.quickLookButton()->accessibleName(), "Quick Look");
    view.quickLookButton()->click();
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews[0], std::make_pair(QStringList{"IPHO0", "IPHO2"}, QString("IPHO2")));

    // The selection now spans both sets: IPHO2, IPAD0 and IPHO1. IPHO1 drops out for want of an
    // image, and IPHO0 is no longer offered because it is not selected.
    QTest::mouseClick(thumbnail("IPAD0"), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseClick(thumbnail("IPHO1"), Qt::LeftButton, Qt::ControlModifier);
    view.quickLookButton()->click();
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(previews[1], std::make_pair(QStringList{"IPHO2", "IPAD0"}, QString("IPHO2")));

    view.setPreparingPreview(true);
    EXPECT_FALSE(view.quickLookButton());
    // There is no button to click, so the call is made directly; the count staying at 2 shows that
    // it does nothing while preparing.
    view.openPreview();
    EXPECT_EQ(previews.size(), 2);
    view.setPreparingPreview(false);

    // The double click narrows the selection to IPAD2, so the rule for a single selection applies
    // and the whole set is offered, less its imageless shot.
    QTest::mouseDClick(thumbnail("IPAD2"), Qt::LeftButton);
    ASSERT_EQ(previews.size(), 3);
    EXPECT_EQ(previews[2], std::make_pair(QStringList{"IPAD0", "IPAD2"}, QString("IPAD2")));
    EXPECT_EQ(view.selectedScreenshots(), QSet<QString>{"IPAD2"});
}

// The review card's notes about the reviewed version, and a finding's detail rendered from Markdown.
TEST(ListingView, ReviewCardNotesAndMarkdownDetail) {
    // All three versions share these texts with a repeated keyword, and the loop below needs at
    // least one finding for each of them.
    ListingSnapshot snapshot = listing("photo, photo, photos");
    ListingVersion prepared = snapshot.versions[0];
    prepared.id = "v2";
    prepared.versionString = "1.1";
    prepared.state = "PREPARE_FOR_SUBMISSION";
    prepared.createdDate = QDateTime(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc());
    // The older version keeps the released state it is copied with, so the state cannot tell v0
    // from v1. They differ in id, version string, creation date and place in the list.
    ListingVersion older = snapshot.versions[0];
    older.id = "v0";
    older.versionString = "0.9";
    older.createdDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    snapshot.versions[0].createdDate = QDateTime(QDate(2025, 6, 1), QTime(0, 0), QTimeZone::utc());
    // The list on the right is built from copies before the assignment, so versions[0] there is
    // still v1. The order runs from newest to oldest.
    snapshot.versions = {prepared, snapshot.versions[0], older};
    snapshot.texts.insert("v2", snapshot.texts.value("v1"));
    snapshot.texts.insert("v0", snapshot.texts.value("v1"));
    auto m = model(snapshot);
    ListingView view(*m);
    // Joins the text of all labels on the page, because the notes are looked up by their wording
    // and not by a widget name.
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
    // v1 is live while 1.1 is in preparation, so it gets the note on what Fix changes. v0 has been
    // followed by v1 and gets the outdated note. v2 is itself the version in preparation and gets
    // neither.
    for (const Case& c : {Case{"v1", false, true}, Case{"v0", true, false}, Case{"v2", false, false}}) {
        SCOPED_TRACE(c.version.toStdString());
        m->selectVersion(c.version);
        // The review covers the selected version, so the selection has to come first. Its findings
        // are expected right away, without a wait.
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
    // Read after the loop, so these details belong to the last case, v2.
    const auto details = view.page()->findChildren<MarkdownTextView*>("listing.findingDetail");
    ASSERT_FALSE(details.isEmpty());
    EXPECT_FALSE(details[0]->markdown().isEmpty());
}

// Two languages whose cards differ in shape: a pending title, chips, description blocks and screenshot
// sets of their own (the thumbnails' colours follow their addresses).
ListingSnapshot twoLanguages() {
    ListingSnapshot s = listing("habit, tracker, tally");
    // This reference and the one to the French entry point into the list, so the list must not be
    // resized while they are in use.
    ListingLocalization& en = s.appInfo[0];
    en.description = "Tally counts.\n\nFEATURES\n• Goals\n• Streaks\n\nMade with care.";
    en.whatsNew = "Widgets";
    // Copied after the description and whatsNew are set, so the pending entry differs from the
    // current one in its name alone.
    ListingLocalization pending = en;
    pending.name = "Tally: Goals";
    s.pendingAppInfo = QList<ListingLocalization>{pending};
    ListingLocalization& fr = s.appInfo[1];
    // French was copied from English in listing(), before the edits above, so its whatsNew stays
    // unset and the two pages need different cards.
    fr.name = "Compteur";
    fr.subtitle = "Tout compter";
    fr.keywords = "habitude, suivi, compteur, objectif, jour";
    fr.description =
        "Compte tout.\n\nUne deuxième ligne, bien plus longue que la première, qui passe à la ligne.";
    // The version's texts hold copies made in listing(), so without this line they would keep the
    // old wording.
    s.texts["v1"].localizations = {en, fr};
    return s;
}

// The id "loc-en" gives an iPhone set of 3 and an iPad set of 2; any other id gives one iPhone set
// of 4. A switch therefore changes both the number of sets and their lengths.
QList<ListingScreenshotSet> setsFor(const QString& localizationID) {
    QList<ListingScreenshotSet> sets;
    const bool english = localizationID == "loc-en";
    const QList<std::pair<QString, int>> shapes =
        english ? QList<std::pair<QString, int>>{{"APP_IPHONE_67", 3}, {"APP_IPAD_PRO_129", 2}}
                : QList<std::pair<QString, int>>{{"APP_IPHONE_67", 4}};
    for (const auto& [type, count] : shapes) {
        // The localization id becomes part of the set id and of the shot ids, as in
        // "loc-enAPP_IPHONE_670", so a thumbnail's name tells its language.
        ListingScreenshotSet set{localizationID + type, type, {}};
        for (int i = 0; i < count; ++i) {
            ListingScreenshot shot;
            shot.id = set.id + QString::number(i);
            shot.fileName = QString("%1-%2.png").arg(localizationID).arg(i);
            // The first shot of an English set is wider than the rest, so proportions vary within
            // a row.
            shot.width = english && i == 0 ? 2048 : 1290;
            shot.height = 2796;
            // The third French shot gets no address. The addresses hold the localization id and
            // the index but not the type, so the first shots of both English sets share one.
            if (english || i != 2)
                shot.templateURL =
                    QString("https://example.invalid/%1/%2/{w}x{h}.{f}").arg(localizationID).arg(i);
            set.screenshots.append(shot);
        }
        sets.append(set);
    }
    return sets;
}

std::unique_ptr<ListingModel> modelWithScreenshots(const ListingSnapshot& snapshot) {
    ListingScreenshotsModel::Environment screenshots;
    screenshots.readLocalizationIDs = [](const TrackedApp&, const QString&) {
        return [](const qsw::CancelToken&) {
            return QMap<QString, QString>{{"en-US", "loc-en"}, {"fr-FR", "loc-fr"}};
        };
    };
    screenshots.readSets = [](const TrackedApp&, const QString& id) {
        // The job keeps the id by value, because the reference passed in may be gone when it runs.
        return [id](const qsw::CancelToken&) { return setsFor(id); };
    };
    return model(snapshot, screenshots);
}

// A switch updates the page in place: its page must look, read and tab exactly like one made for the
// new language, in either direction (cards and sets growing and shrinking) and after a change of
// appearance.
TEST(ListingView, SwitchedPageMatchesAFreshOne) {
    const auto thumbnails = [](ListingView& view) {
        // The image comes through a queued call, so it arrives after the request has returned. Qt
        // drops the call if the context object has been destroyed by then.
        view.loadThumbnail = [](const QUrl& url, QObject* context, std::function<void(QImage)> done) {
            QMetaObject::invokeMethod(
                context,
                [url, done] {
                    QImage image(60, 130, QImage::Format_RGB32);
                    // The colour is computed from the address, so two views that ask for the same
                    // address get equal pictures. The remainder keeps the hue within 0 to 359.
                    image.fill(QColor::fromHsv(int(qHash(url.toString()) % 360), 90, 230));
                    done(image);
                },
                Qt::QueuedConnection);
        };
    };
    const auto settle = [](ListingModel& m, ListingView& view) {
        // The set id names the language, so a thumbnail left over from the previous one cannot end
        // the wait. On an empty list value(0) gives a default set, whose id matches no thumbnail,
        // and the wait goes on.
        EXPECT_TRUE(waitUntil([&] {
            const auto entry = m.screenshotsEntry();
            if (!entry || entry->kind != ListingScreenshotsModel::Entry::Kind::loaded) return false;
            const QWidget* thumb =
                view.findChild<QWidget*>("listing.thumbnail." + entry->sets->value(0).id + "0");
            return thumb && thumb->isVisible();
        }));
        // The thumbnails exist by now, but their images come by queued calls that still have to
        // run.
        drainEvents();
    };
    // The page's Tab stops in order, with what each shows.
    const auto tabStops = [](ListingView& view) {
        QStringList stops;
        QWidget* first = view.page()->findChild<QWidget*>("listing.card.Title");
        QWidget* at = view.reviewButton();
        // The focus chain is a ring, so the walk ends on returning to the review button; the cap
        // of 2000 ends it otherwise. Both views are walked from the same button, which keeps the
        // lists comparable.
        for (int i = 0; i < 2000 && (at = at->nextInFocusChain()) != view.reviewButton(); ++i) {
            if (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible() || !view.page()->isAncestorOf(at))
                continue;
            auto* text = qobject_cast<QLabel*>(at);
            stops.append(QString(at->metaObject()->className()) + ": " +
                         (text ? text->text() : at->accessibleName()));
        }
        // Not a fatal check, because those need a function that returns void and this one returns
        // the list.
        EXPECT_TRUE(first);
        return stops.join("\n").toStdString();
    };
    // The second switch is followed by the dark appearance, the fresh page made in it.
    struct Case {
        QString from;
        QString to;
        bool dark;
    };
    // The appearance applies to the whole application, so the palette is put back after each case
    // and the dark one does not stay for later tests.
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
        // Held as a bare pointer to compare identity: the same card object has to be there after
        // the switch.
        const QWidget* titleCard = view.page()->findChild<QWidget*>("listing.card.Title");
        switched->setSelectedLocale(c.to);
        settle(*switched, view);
        EXPECT_EQ(view.page()->findChild<QWidget*>("listing.card.Title"), titleCard);  // kept
        // Installed while the switched view is open, so that view has to recolour existing
        // widgets, whereas the fresh one below is built in the dark from the start.
        if (c.dark) {
            AppearanceController::install(Appearance::dark);
            settle(*switched, view);
        }

        auto fresh = modelWithScreenshots(twoLanguages());
        fresh->setSelectedLocale(c.to);
        ListingView made(*fresh);
        thumbnails(made);
        made.resize(1000, 1300);
        made.show();
        settle(*fresh, made);
        EXPECT_EQ(tabStops(view), tabStops(made));
        // A pixel comparison also catches what the texts cannot show, such as a leftover margin or
        // a stale colour.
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
    // Declared before the view, which takes it by reference, so the table is destroyed after it.
    ScrollPositionTable table;
    ListingView view(*m);
    view.rememberScrollPositions(table);
    view.resize(700, 300);
    view.show();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    // A scroll bar clamps its value to the maximum, so 120 would not hold before the page is long
    // enough.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 120; }));
    bar->setValue(120);
    drainEvents();
    TrackedApp other;
    other.id = "456";
    other.name = "Other";
    // Taken as a copy, because the model's own app is about to change.
    const std::optional<TrackedApp> first = m->app();
    m->setApp(other);
    ASSERT_TRUE(waitUntil([&] { return m->app() && m->app()->id == "456" && bar->value() == 0; }));
    m->setApp(first);
    EXPECT_TRUE(waitUntil([&] { return bar->value() == 120; }));
}

// With two platforms the pickers stay on one row while it fits and stack when the tab is narrow.
TEST(ListingView, PickersStackWhenNarrow) {
    ListingSnapshot snapshot = listing("a");
    // A copy of the iOS version with its own id and texts; the second platform is what makes the
    // platform picker appear.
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
    EXPECT_FALSE(view.pickersStacked());
    // Centres are compared, since widgets on one row may differ in height.
    EXPECT_EQ(view.platformPicker()->geometry().center().y(), view.versionPicker()->geometry().center().y());
    view.resize(560, 600);
    drainEvents();
    EXPECT_TRUE(view.pickersStacked());
    // When stacked, the platform picker has the upper row and the version and locale pickers share
    // the lower one.
    EXPECT_GT(view.versionPicker()->geometry().top(), view.platformPicker()->geometry().bottom());
    EXPECT_EQ(view.versionPicker()->geometry().center().y(), view.localePicker()->geometry().center().y());
    // Widened again to check that the stacking is undone and not just applied once.
    view.resize(1200, 600);
    drainEvents();
    EXPECT_FALSE(view.pickersStacked());
}

// The header's name and status line are whole while the header has room and end in an ellipsis
// when it is narrow; the labels keep their whole texts for assistive technology.
TEST(ListingView, NarrowHeaderCutsNameAndStatusWithAnEllipsis) {
    const ListingSnapshot snapshot = listing("a");
    // Built here and not through model(), which would give the app the short name "Tally".
    ListingModel::Environment env;
    env.loadSnapshot = [snapshot](const QString&, QObject*, auto done) { done(snapshot); };
    env.now = [snapshot] { return snapshot.fetchedAt; };
    env.refreshListing = [](const QString&, QObject*, ListingModel::ReadDone) {};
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
    EXPECT_EQ(name->displayedText(), app.name);
    EXPECT_EQ(status->displayedText(), status->text());

    view.resize(460, 600);
    drainEvents();
    for (ElidedLabel* label : {name, status}) {
        EXPECT_TRUE(label->displayedText().endsWith(u'…')) << label->displayedText().toStdString();
        // The ellipsis counts as one character, so a shorter text means that at least two were
        // cut.
        EXPECT_LT(label->displayedText().size(), label->text().size());
        // The point at x = width lies one past the label's right edge, so the label may touch the
        // pickers but not run under them.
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
    // This path is listed but no file is written to it, so the third page has nothing to read.
    files.append(dir.file("broken.png"));
    // The window is not deleted by the test: it goes away after closing, and the QPointer then
    // turns null, which the last wait watches for.
    QPointer<ScreenshotPreviewDialog> dialog = new ScreenshotPreviewDialog(files, 1);
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Preview");
    ASSERT_TRUE(waitUntil([&] { return !dialog->image().isNull(); }));
    EXPECT_EQ(dialog->image().pixelColor(0, 0), QColor(Qt::blue));
    // From index 1 the first press goes to 0 and the second stays there.
    QTest::keyClick(dialog, Qt::Key_Left);
    QTest::keyClick(dialog, Qt::Key_Left);
    EXPECT_EQ(dialog->index(), 0);
    ASSERT_TRUE(waitUntil([&] { return !dialog->image().isNull(); }));
    EXPECT_EQ(dialog->image().pixelColor(0, 0), QColor(Qt::red));
    // The presses go from 0 to 1 and from 1 to 2; the third has nowhere to go.
    QTest::keyClick(dialog, Qt::Key_Right);
    QTest::keyClick(dialog, Qt::Key_Right);
    QTest::keyClick(dialog, Qt::Key_Right);
    EXPECT_EQ(dialog->index(), 2);
    drainEvents();
    EXPECT_TRUE(dialog->image().isNull());  // unreadable: no image, no crash
    QTest::keyClick(dialog, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] {
        // A deferred delete may stay in the queue when events are processed by hand outside a
        // running event loop, so it is sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }));
}

TEST(ListingEditView, CounterGatesReviewAndBackKeepsTheDraft) {
    ListingEditModel::Environment environment;
    const ListingFix::Source source = listingSource();
    environment.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
    // The review step reads through the same function, so it compares the draft with the same
    // source that the editor loaded.
    environment.review.prepareRead = environment.prepareRead;
    TrackedApp app;
    app.id = "111";
    app.name = "Snapshot";
    ListingEditModel model(app, "IOS", QString("v-IOS"), "en-US", false, environment);
    ListingEditView view(model, QImage());
    view.resize(640, 620);
    model.load();
    // The editors are missing until the load has ended, so the pointer is taken after the wait.
    ASSERT_TRUE(waitUntil([&] { return view.editor(ListingFix::Field::name) != nullptr; }));
    QPlainTextEdit* title = view.editor(ListingFix::Field::name);
    EXPECT_EQ(title->accessibleName(), "Title");

    // 29 letters and one emoji of several code points: 30 characters.
    const QString thirty = QString(29, QLatin1Char('x')) + QString::fromUtf8("👩‍👩‍👧");
    // The emoji is one character to the reader but 8 UTF-16 units, so the string's size() is 37
    // without the "y". The counter has to say 31 here, not 38.
    title->setPlainText(thirty + "y");
    ASSERT_TRUE(
        waitUntil([&] { return view.counter(ListingFix::Field::name)->text() == "31 of 30 characters"; }));
    EXPECT_FALSE(view.reviewButton()->isEnabled());
    // Exactly 30 is within the limit, so the button is enabled again.
    title->setPlainText(thirty);
    ASSERT_TRUE(
        waitUntil([&] { return view.counter(ListingFix::Field::name)->text() == "30 of 30 characters"; }));
    EXPECT_TRUE(view.reviewButton()->isEnabled());

    view.reviewButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.fixView() != nullptr; }));
    // The fix view appears before its model is ready, hence a second wait. If it fails, the phase
    // reached and its text are printed.
    ASSERT_TRUE(waitUntil([&] {
        return model.review()->phase().kind == ListingFixModel::Phase::Kind::ready;
    })) << int(model.review()->phase().kind)
        << model.review()->phase().text.toStdString();
    EXPECT_EQ(view.fixView()->mainButton()->text(), "Apply Changes");
    model.review()->onBack();
    ASSERT_TRUE(waitUntil([&] { return view.fixView() == nullptr; }));
    // The editor is fetched anew, so the check does not rely on the pointer taken before the
    // review.
    EXPECT_EQ(view.editor(ListingFix::Field::name)->toPlainText(), thirty);
}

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
    // forEdit returns a bare pointer, and the unique_ptr takes ownership of it.
    std::unique_ptr<ListingFixModel> model(ListingFixModel::forEdit(app, edit, source, environment));
    model->load();
    ASSERT_TRUE(waitUntil([&] { return model->phase().kind == ListingFixModel::Phase::Kind::ready; }));
    // The notice is computed from the model alone, so it can be read before a view exists.
    EXPECT_EQ(ListingFixView::statusNotice(*model),
              "The demo app isn’t connected to App Store Connect, so these changes can only be copied.");
    ListingFixView view(*model, QImage());
    // The button's wording follows savableChanges: with nothing to save it offers copying instead.
    EXPECT_EQ(view.mainButton()->text(),
              model->savableChanges().isEmpty() ? "Copy to Clipboard" : "Apply Changes");
    // A part that is left out must not leave its joining space at the front.
    EXPECT_FALSE(ListingFixView::statusNotice(*model).startsWith(' '));
}
