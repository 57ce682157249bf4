// Pictures of the Listing tab for review by eye, in light and dark at the screen's scale (run under
// xvfb-run, once as it is and once with QT_SCALE_FACTOR=2): the page of a listing with a pending
// title, a review card and screenshot sets (also switched to dark while shown), the review card with a
// failed AI check and an ignored finding, the Screenshots card fetching, failed and without sets, the
// demo app's page, the edit sheet, and the review sheet ready, applied, with a failed row, copy-only
// and with translations. Each picture must be written and not blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QToolButton>
#include <atomic>

#include "Services/Storage/NotificationCenter.h"
#include "app/Common/WindowPictures.h"
#include "app/Models/Common/Translator.h"
#include "app/Models/Listing/ListingEditModel.h"
#include "app/Models/Listing/ListingFixFixture.h"
#include "app/Models/Listing/ListingFixModel.h"
#include "app/Models/Listing/ListingFixProposal.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Models/Listing/ListingNewLanguageModel.h"
#include "app/Models/Listing/ListingNewVersionModel.h"
#include "app/Models/Screenshots/ScreenshotUploads.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoListing.h"
#include "app/Services/Screenshots/ScreenshotFolderScanner.h"
#include "app/ViewControllers/Screenshots/ScreenshotPreviewController.h"
#include "app/ViewControllers/Shell/AppearanceController.h"
#include "app/Views/AI/ChatTranscriptViews.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Listing/ListingEditView.h"
#include "app/Views/Listing/ListingFixView.h"
#include "app/Views/Listing/ListingNewLanguageView.h"
#include "app/Views/Listing/ListingNewVersionView.h"
#include "app/Views/Listing/ListingView.h"
#include "app/Views/Screenshots/ScreenshotPreviewDialog.h"
#include "app/Views/Screenshots/ScreenshotReviewList.h"
#include "app/Views/Screenshots/ScreenshotUploadView.h"
#include "support/ListingBuilders.h"
#include "support/ListingWorld.h"
#include "support/TestSupport.h"

namespace orvtest {
namespace {

using namespace orv;

// Both platforms' versions and the app info share one English localization, so the page has the
// same texts wherever it looks. The review in the Page test reads these texts and must find
// something in them: that test asserts that the findings aren't empty and then ignores the first
// one.
ListingSnapshot fixture() {
    ListingLocalization en;
    en.locale = "en-US";
    en.name = "Tally: Habit Counter";
    en.subtitle = "Count anything, every day";
    // The keywords aren't separated uniformly: one comma is followed by a blank, the others
    // aren't.
    en.keywords = "habit,tracker,counter, tally,streak,goals,daily,routine";
    en.promotionalText = "New widgets for your Home Screen.";
    en.whatsNew = "• Widgets\n• Faster sync";
    en.description =
        "Tally counts the things you do.\n\nFEATURES\n• Counters with goals\n• Streaks and history\n\nMade "
        "by a "
        "small team that loves tidy numbers.";
    ListingSnapshot s = ListingBuilder("123", "en-US", QDateTime::currentDateTimeUtc())
                            .appInfo(QList{en})
                            .version("v1", "2.3", "IOS", QList{en})
                            .version("m1", "2.3", "MAC_OS", QList{en})
                            .snapshot;
    // The pending texts start as a copy of the live ones, so the name is the one field that
    // differs and the page has a single pending change to show.
    ListingLocalization pending = en;
    pending.name = "Tally: Habit & Goal Counter";
    s.pendingAppInfo = QList<ListingLocalization>{pending};
    return s;
}

// A translator of the German texts of the fix sheet's pictures.
class GermanTranslator : public SupportedTranslator {
public:
    // Answers from a fixed table instead of a translation service. A text that isn't in the table
    // comes back unchanged, so a missing entry shows up in the picture as German text, not as a
    // failed translation. The client identifier is passed through, which lets the caller match an
    // answer to its request.
    void translate(const QList<Request>& requests, const QString&, const QString&, QObject* context,
                   std::function<void(std::optional<QList<Response>>)> done) override {
        // The keys are single lines, not whole descriptions. A changed line needs two entries, one
        // for its old and one for its new wording, and the lookup is exact down to the full stop.
        static const QHash<QString, QString> known = {
            {"Snapshot Foto", "Snapshot Photo"},
            {"Snapshot Foto Studio", "Snapshot Photo Studio"},
            {"Bearbeite deine Fotos.", "Edit your photos."},
            {"Bearbeite deine Fotos schnell.", "Edit your photos quickly."},
            {"Und schönen Rahmen.", "And beautiful frames."},
            {"Und schönen Rahmen für jedes Bild.", "And beautiful frames for every picture."}};
        QList<Response> responses;
        for (const Request& request : requests)
            responses.append({request.clientIdentifier, known.value(request.text, request.text)});
        // The answer is queued, so it arrives from the event loop after translate has returned, as
        // a real one would. Qt drops the call if the context object is destroyed first.
        QMetaObject::invokeMethod(
            context, [done, responses] { done(responses); }, Qt::QueuedConnection);
    }
};

// Holds what the picture tests share: the suffix that use sets and save and saveCard add to the
// file name, and builders for a page model that runs on canned data. GoogleTest makes a new object
// for each test, so a suffix never carries over from one test to the next, but the application's
// palette does.
class ListingScreenshots : public ::testing::Test {
protected:
    ListingScreenshots() {
        // The tests check that this isn't empty and fail at once if it is. It isn't handed to
        // saveWindowPicture, which gets just a file name.
        folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
        orv::ApplicationStyle::install();
        SymbolIcons::installThemeFallback();
    }
    // Call this before making the widgets of a round. It sets the palette for the whole
    // application and the suffix that keeps the two rounds apart: the page is saved as
    // listing-page in light and as listing-page-dark in dark.
    void use(Appearance appearance) {
        QApplication::setPalette(ColorRoles::palette(appearance));
        name = appearance == Appearance::dark ? "-dark" : "";
    }
    void save(QWidget& widget, const QString& what) {
        // The name is put together from the prefix, the caller's word and the current suffix, so
        // two pictures of one round need different words.
        saveWindowPicture(&widget, "listing-" + what + name, 100, 400);
        // Hiding leaves the view alive, so a caller can resize it and save it again. A caller that
        // wants to click in it must show it first.
        widget.hide();
    }
    // The picture of one card of the page.
    void saveCard(ListingView& view, const QString& card, const QString& what) {
        // The whole page is shown although one card is saved, because the card is a child widget
        // and gets its size from the page's layout.
        view.show();
        // An assertion that fails in this helper returns from the helper alone. The calling test
        // goes on with its next statement, though it is marked as failed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // qWait keeps the event loop running for these 400 ms, so queued results and layout
        // changes still reach the view before the card is looked up.
        QTest::qWait(400);
        // The card is found by its object name, and the result is null if the page has no such
        // card. The assertion then prints the name that was looked for.
        QWidget* shown = view.page()->findChild<QWidget*>(card);
        ASSERT_TRUE(shown) << card.toStdString();
        saveWindowPicture(shown, "listing-" + what + name, 100, 0);
        view.hide();
    }
    // Builds a page model on canned reads. Without a snapshot the listing comes from demoSnapshot,
    // which the demo app uses. An account is given to test key access, and uploads to show a
    // running upload; uploads is kept as a bare pointer, so it must outlive the model.
    std::unique_ptr<ListingModel> model(const std::optional<ListingSnapshot>& snapshot, const TrackedApp& app,
                                        const std::optional<Account>& account = std::nullopt,
                                        ScreenshotUploads* uploads = nullptr) {
        ListingModel::Environment env = readingListing(snapshot);
        // The same account is returned whichever app is asked for, and none if the caller passed
        // none.
        env.accountFor = [account](const TrackedApp&) { return account; };
        env.uploads = uploads;
        env.demoSnapshot = [](const QString& id) { return DemoListing::snapshot(id); };
        env.screenshots = readingScreenshots(
            QMap<QString, QString>{{"en-US", "loc"}}, [](const QString&, const qsw::CancelToken&) {
                QList<ListingScreenshotSet> sets;
                // Four iPhone and two iPad images. The counts matter for the special cases below,
                // which are chosen by index: index 3 exists in the iPhone set alone.
                for (const auto& [type, count] :
                     {std::pair{"APP_IPHONE_67", 4}, std::pair{"APP_IPAD_PRO_129", 2}}) {
                    ListingScreenshotSet set{QString("set-") + type, type, {}};
                    for (int i = 0; i < count; ++i) {
                        ListingScreenshot shot;
                        // The index is appended to the set's identifier without a separator, so
                        // the first iPhone image is set-APP_IPHONE_67 plus 0, which gives
                        // set-APP_IPHONE_670. The Page test looks up its thumbnail by exactly this
                        // text.
                        shot.id = set.id + QString::number(i);
                        shot.fileName = QString("shot-%1.png").arg(i);
                        shot.width = QString(type).contains("IPAD") ? 2048 : 1290;
                        shot.height = QString(type).contains("IPAD") ? 2732 : 2796;
                        // The fourth iPhone image gets no address at all, which is a different
                        // case from an address that fails to load.
                        if (i != 3) shot.templateURL = "https://example.invalid/{w}x{h}." + QString("{f}");
                        // An image that fails to load, and one Apple rejected.
                        if (i == 1 && set.id.contains("IPAD"))
                            shot.templateURL = "https://example.invalid/broken/{w}x{h}." + QString("{f}");
                        // This is the third iPhone image. The iPad set has no index 2, so the
                        // second half of the condition merely states which set is meant.
                        if (i == 2 && !set.id.contains("IPAD")) shot.deliveryState = "FAILED";
                        set.screenshots.append(shot);
                    }
                    sets.append(set);
                }
                return sets;
            });
        auto m = std::make_unique<ListingModel>(env);
        // The slot does nothing. It gives the signal a receiver, and it is connected before the
        // app is set and before a view is made.
        QObject::connect(m.get(), &ListingModel::editRequested, m.get(),
                         [](const QString&, const QString&, const QString&) {});
        // Set last, when the environment is complete and the signal is connected, because setting
        // the app is what gives the model something to read.
        m->setApp(app);
        return m;
    }
    // Replaces the view's image loader, so no picture depends on the network. Call it right after
    // making the view, before the event loop runs.
    static void fakeThumbnails(ListingView& view) {
        view.loadThumbnail = [](const QUrl& url, QObject* context, std::function<void(QImage)> done) {
            // Delivered through the event loop, like a download, and dropped by Qt if the context
            // object is gone by then.
            QMetaObject::invokeMethod(
                context,
                [url, done] {
                    // A null image stands for a failed load. The word is matched in the path that
                    // the model builder gives to the second iPad image.
                    if (url.path().contains("broken")) return done(QImage());
                    QImage image(129, 280, QImage::Format_RGB32);
                    // The colour comes from the address, so different images can be told apart.
                    // The remainder is taken before the cast, which keeps the hue between 0 and
                    // 359, the range that fromHsv accepts.
                    image.fill(QColor::fromHsv(int(qHash(url.toString()) % 360), 90, 230));
                    QPainter painter(&image);
                    // The white area leaves equal margins at the sides: 129 less 89 is 40, so 20
                    // on the left and 20 on the right.
                    painter.fillRect(20, 40, 89, 120, Qt::white);
                    done(image);
                },
                Qt::QueuedConnection);
        };
    }

    QString folder;
    QString name;
};

TEST_F(ListingScreenshots, Page) {
    // Without the folder variable the test fails here and isn't skipped.
    ASSERT_FALSE(folder.isEmpty());
    TrackedApp app;
    app.id = "123";
    app.name = "Tally";
    TrackedApp demo;
    demo.id = DemoData::appID;
    demo.name = DemoData::appName;
    demo.isDemo = true;
    // Each block below makes its own model and view in its own scope. The model is declared first
    // because the view refers to it: locals are destroyed in reverse order, so the view goes
    // before its model.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        use(appearance);
        {
            auto m = model(fixture(), app);
            m->startReview();
            ListingView view(*m);
            fakeThumbnails(view);
            view.resize(1100, 1500);
            // The screenshots are read in the background. The entry is null until there is one for
            // the current selection, so it is checked before its kind is.
            ASSERT_TRUE(waitUntil([&] {
                QCoreApplication::processEvents();
                return m->screenshotsEntry() &&
                       m->screenshotsEntry()->kind == ListingScreenshotsModel::Entry::Kind::loaded;
            }));
            save(view, "page");
            // A selected thumbnail brings the Quick Look button.
            if (QWidget* thumb = view.findChild<QWidget*>("listing.thumbnail.set-APP_IPHONE_670")) {
                // save has hidden the view, and a simulated click needs a visible widget, so it is
                // shown again before the click.
                view.show();
                QTest::mouseClick(thumb, Qt::LeftButton);
                save(view, "page-selected");
            }
            // The same view is reused at a smaller width, so its model isn't read again and the
            // selection made above is kept.
            view.resize(760, 1500);
            save(view, "page-narrow");
        }
        {
            // The review card: a failed AI check under the findings, one finding ignored and shown.
            const ListingSnapshot snapshot = fixture();
            // This block builds its environment by hand because the review's AI question has to be
            // replaced before the model is made.
            ListingModel::Environment env = readingListing(snapshot);
            env.review.ask = [](const QString&, QObject* context, ListingReviewModel::AIDone done) {
                QMetaObject::invokeMethod(
                    context,
                    [done] {
                        AIOneShot::Outcome outcome;
                        // The angle brackets in the message are deliberate test data: a label that
                        // took the text for markup would swallow the word between them, and the
                        // picture would show the gap.
                        outcome.error =
                            "The AI tool stopped: its <usage> limit for today was reached. It resets "
                            "at midnight.";
                        done(outcome);
                    },
                    Qt::QueuedConnection);
            };
            ListingModel m(env);
            QObject::connect(&m, &ListingModel::fixRequested, &m, [](const Insight&) {});
            m.setApp(app);
            m.startReview();
            ListingView view(m);
            view.resize(1000, 900);
            // The failure arrives through the event loop, so the card is not complete until the AI
            // state has changed to failed.
            ASSERT_TRUE(waitUntil(
                [&] { return m.review().aiState().kind == ListingReviewModel::AIState::Kind::failed; }));
            // Guards the call of first below, which must not be made on an empty list.
            ASSERT_FALSE(m.review().findings().isEmpty());
            // The finding is ignored first, then ignored findings are switched on. With the first
            // step alone the card would have to be saved without the row this picture is for.
            m.review().setIgnored(true, m.review().findings().first());
            m.review().setShowsIgnored(true);
            saveCard(view, "listing.reviewCard", "review-card");
        }
        {
            // The Screenshots card while fetching, after a failed read, and without sets in the primary
            // and in another language.
            struct State {
                QString what;
                // The message that the reader throws, or nothing if the read is to succeed with no
                // sets.
                std::optional<QString> failure;
                // True keeps the reader blocked until the picture has been saved.
                bool wait;
                QString locale;
            };
            for (const State& state :
                 {State{"screenshots-fetching", std::nullopt, true, "en-US"},
                  State{"screenshots-failed", QString("The request timed out."), false, "en-US"},
                  State{"screenshots-not-set", std::nullopt, false, "en-US"},
                  State{"screenshots-primary", std::nullopt, false, "fr-FR"}}) {
                // French is added to the app info and to the texts of version v1, as a copy of the
                // English texts under another locale. The Mac version m1 keeps English alone.
                ListingSnapshot snapshot = fixture();
                ListingLocalization fr = snapshot.appInfo.first();
                fr.locale = "fr-FR";
                snapshot.appInfo.append(fr);
                snapshot.texts["v1"].localizations.append(fr);
                // The flag starts as the opposite of wait: true lets the reader through at once,
                // false holds it. It is shared and atomic because the reader keeps its own
                // reference and polls it while this thread runs the event loop.
                auto release = std::make_shared<std::atomic<bool>>(!state.wait);
                ListingModel::Environment env = readingListing(snapshot);
                env.screenshots =
                    readingScreenshots(QMap<QString, QString>{{"en-US", "loc-en"}, {"fr-FR", "loc-fr"}},
                                       [release, state](const QString&, const qsw::CancelToken& cancel) {
                                           // Ends on release or on cancellation, so a model that
                                           // goes away and cancels its read doesn't leave the
                                           // reader spinning. The reader must not run on the
                                           // test's thread, or the page could never be drawn while
                                           // it waits.
                                           while (!release->load() && !cancel.isCancelled())
                                               QThread::msleep(2);
                                           // A failed read is reported by throwing; the text of
                                           // the exception is the message that the card has to
                                           // show.
                                           if (state.failure)
                                               throw std::runtime_error(state.failure->toStdString());
                                           return QList<ListingScreenshotSet>{};
                                       });
                ListingModel shown(env);
                shown.setApp(app);
                shown.setSelectedLocale(state.locale);
                ListingView view(shown);
                view.resize(1000, 1600);
                if (!state.wait) {
                    // Skipped for the fetching state, whose entry stays at loading until the
                    // release below. For the others, anything but loading will do, since one of
                    // them ends in failure and the rest in success.
                    ASSERT_TRUE(waitUntil([&] {
                        return shown.screenshotsEntry() && shown.screenshotsEntry()->kind !=
                                                               ListingScreenshotsModel::Entry::Kind::loading;
                    }));
                }
                saveCard(view, "listing.card.Screenshots", state.what);
                // Lets the blocked reader finish before the model and the view are destroyed at
                // the end of this round. It changes nothing for the states that never waited.
                release->store(true);
            }
        }
        if (appearance == Appearance::light) {
            // Made in light, then switched to dark while shown.
            auto m = model(fixture(), app);
            m->startReview();
            ListingView view(*m);
            fakeThumbnails(view);
            view.resize(1100, 1500);
            // The view has to be visible before the switch, since the picture is about widgets
            // that already took their colours from the light palette.
            view.show();
            ASSERT_TRUE(waitUntil([&] {
                return m->screenshotsEntry() &&
                       m->screenshotsEntry()->kind == ListingScreenshotsModel::Entry::Kind::loaded;
            }));
            AppearanceController::install(Appearance::dark);
            // The suffix is set by hand because use isn't called for this switch. The picture
            // becomes listing-page-switched-dark; with the empty light suffix it would replace
            // listing-page from the first block.
            name = "-switched-dark";
            save(view, "page");
            // Brings back the light palette and the empty suffix for the blocks that follow in
            // this round.
            use(appearance);
        }
        {
            // No snapshot is passed, so the page can't come from the canned read: the demo app's
            // listing is supplied by demoSnapshot.
            auto m = model(std::nullopt, demo);
            ListingView view(*m);
            view.resize(1000, 1100);
            save(view, "demo");
        }
        {
            // A long name on a narrow tab: name and status line end in an ellipsis.
            TrackedApp longName = app;
            longName.name = "Tally Counter: Count Anything, Anywhere, Any Time";
            auto m = model(fixture(), longName);
            ListingView view(*m);
            fakeThumbnails(view);
            view.resize(470, 900);
            ASSERT_TRUE(waitUntil([&] { return m->snapshot().has_value(); }));
            save(view, "header-narrow");
        }
        {
            // An account whose key may not read the listing.
            Account account;
            account.id = QUuid::createUuid();
            account.name = "Acme";
            // Access to analytics reports is the one right in the list. The listing isn't part of
            // it, so the model ends up asking for another key although a readable snapshot is
            // supplied.
            account.keyAccess = QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports};
            auto m = model(fixture(), app, account);
            ListingView view(*m);
            view.resize(1000, 900);
            ASSERT_TRUE(waitUntil([&] { return m->needsListingKey(); }));
            save(view, "needs-key");
        }
    }
}

TEST_F(ListingScreenshots, Preview) {
    ASSERT_FALSE(folder.isEmpty());
    // Made once, outside the loop, because both rounds open the same files. They are removed with
    // the folder when the test ends.
    orvtest::TempDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        QImage image(1290, 2796, QImage::Format_RGB32);
        // The hues are 40, 130 and 220, far enough apart to tell which of the three images a
        // picture shows.
        image.fill(QColor::fromHsv(40 + 90 * i, 80, 235));
        QPainter painter(&image);
        painter.fillRect(120, 400, 1050, 1600, Qt::white);
        files.append(dir.file(QString("shot-%1.png").arg(i)));
        ASSERT_TRUE(image.save(files.last()));
    }
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        use(appearance);
        auto* dialog = ScreenshotPreviewController::open(files, 1);
        // The test owns the dialog and deletes it below. With the attribute left on, closing the
        // dialog would delete it too, and the pointer would dangle.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        // The image is not there as soon as the dialog is shown, so an early picture could have an
        // empty frame.
        ASSERT_TRUE(orvtest::waitUntil([&] { return !dialog->image().isNull(); }));
        save(*dialog, "preview");
        delete dialog;
    }
}

// A chat answer that proposes listing changes, with its "Review Changes…" button.
TEST_F(ListingScreenshots, ChatProposal) {
    ASSERT_FALSE(folder.isEmpty());
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        use(appearance);
        ChatAnswerView answer;
        answer.setMarkdown("A shorter subtitle leaves room for **two more keywords**.");
        answer.addListingFixButton();
        answer.finish(true);
        // The height is taken last, when text and button are in place, because the size hint
        // depends on both.
        answer.resize(360, answer.sizeHint().height() + 20);
        save(answer, "chat-proposal");
    }
}

TEST_F(ListingScreenshots, Sheets) {
    ASSERT_FALSE(folder.isEmpty());
    TrackedApp app;
    app.id = "111";
    app.name = "Snapshot";
    const ListingFix::Source source = listingSource();
    ListingFixModel::Environment fix;
    // Reading has two stages: the outer function prepares the read and returns the one that does
    // it, given a cancel token. The source is captured by value, so every sheet that uses this
    // environment starts from the same texts, whatever an earlier sheet changed.
    fix.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        use(appearance);
        {
            ListingEditModel::Environment environment;
            environment.prepareRead = fix.prepareRead;
            environment.review = fix;
            ListingEditModel model(app, "IOS", QString("v-IOS"), "en-US", true, environment);
            ListingEditView view(model, QImage());
            view.resize(640, 620);
            model.load();
            // The editors don't exist until the texts have been loaded, so the name's editor
            // serves as the sign that the sheet is ready.
            ASSERT_TRUE(waitUntil([&] { return view.editor(ListingFix::Field::name) != nullptr; }));
            // This name has 32 characters, two more than the 30 that the App Store allows, so the
            // picture shows the sheet with a text that is too long.
            model.setText("Snapshot Photo Studio Pro Editor", ListingFix::Field::name);
            save(view, "edit");
        }
        {
            ListingSnapshot snapshot = fixture();
            // A changed copy: the snapshot keeps its own version as it was, and the version list
            // used further down is unaffected.
            ListingVersion prepared = snapshot.versions.first();
            prepared.state = "PREPARE_FOR_SUBMISSION";
            // The last argument is an empty environment, which is enough here because the sheet is
            // drawn without saving anything.
            ListingNewLanguageModel language(app, snapshot, prepared, {});
            ListingNewLanguageView languageView(language, QImage());
            languageView.resize(440, 320);
            save(languageView, "new-language");
            ListingNewVersionModel version(app, "IOS", snapshot.versions, {});
            ListingNewVersionView versionView(version, QImage(), app.name, "IOS");
            versionView.resize(440, 250);
            save(versionView, "new-version");
            // The existing versions are 2.3, and this differs by a trailing zero alone. The
            // picture is for a version number that is already taken.
            version.setVersionString("2.3.0");
            save(versionView, "new-version-used");
        }
        ListingEdit edit;
        edit.locale = "en-US";
        edit.platform = "IOS";
        edit.texts.insert(ListingFix::Field::name, "Snapshot Photo Studio");
        edit.texts.insert(ListingFix::Field::keywords, "photo,editor,filters,frames");
        for (const QString& state :
             {QString("ready"), QString("applied"), QString("failed-row"), QString("copy-only")}) {
            ListingFixModel::Environment environment = fix;
            // Saving has the same two stages as reading. The result maps the identifier of a
            // change to its error message, so an empty map means that all rows were saved.
            environment.prepareSave = [state] {
                return [state](const QList<ListingFix::Change>& changes, const qsw::CancelToken&) {
                    QMap<QString, QString> failures;
                    // One row fails and the other goes through, which puts both outcomes in one
                    // picture. There are two changes, name and keywords, so first has an element
                    // to return.
                    if (state == "failed-row")
                        failures.insert(changes.first().id(),
                                        "App Store Connect is busy. Try again in a minute.");
                    return failures;
                };
            };
            // Does nothing, so that applying changes doesn't try to reload a listing page that
            // this test doesn't have.
            environment.refreshListing = [](const QString&, bool, const QStringList&) {};
            TrackedApp shown = app;
            // Marking the app as the demo app is all that makes this sheet offer copying instead
            // of applying.
            if (state == "copy-only") shown.isDemo = true;
            std::unique_ptr<ListingFixModel> model(
                ListingFixModel::forEdit(shown, edit, source, environment));
            model->load();
            ASSERT_TRUE(
                waitUntil([&] { return model->phase().kind == ListingFixModel::Phase::Kind::ready; }));
            ListingFixView view(*model, QImage());
            view.resize(640, 620);
            // The ready and copy-only sheets are saved as they were loaded; applying would take
            // them out of the state they are to show.
            if (state == "applied" || state == "failed-row") {
                model->apply();
                // After a save with a failed row the model returns to ready, the phase it was in
                // before apply. The phase alone would therefore be met too early, so the wait also
                // asks for a recorded failure, which proves that the save has run.
                ASSERT_TRUE(waitUntil([&] {
                    return model->phase().kind == (state == "applied"
                                                       ? ListingFixModel::Phase::Kind::applied
                                                       : ListingFixModel::Phase::Kind::ready) &&
                           (state == "applied" || !model->saveFailures().isEmpty());
                }));
            }
            save(view, "fix-" + state);
        }
        {
            // German changes beside English ones: offered in English, then translated.
            ListingFix::Source german = source;
            // Three lines, of which the proposal below rewrites the first and the third. The
            // middle one stays, so the sheet has an unchanged line between two changed ones.
            german.versions["IOS"].localizations[1].description =
                "Bearbeite deine Fotos.\nMit vielen Filtern.\nUnd schönen Rahmen.";
            ListingFixModel::Environment environment = fix;
            environment.prepareRead = [german] {
                return [german](const qsw::CancelToken&) { return german; };
            };
            ListingFixProposal proposal;
            // Name and subtitle belong to the app and carry no platform, while the description
            // belongs to a version and names one.
            proposal.items = {
                {ListingFix::Field::name, "de-DE", std::nullopt, "Snapshot Foto Studio"},
                {ListingFix::Field::description, "de-DE", "IOS",
                 "Bearbeite deine Fotos schnell.\nMit vielen Filtern.\nUnd schönen Rahmen für jedes Bild."},
                {ListingFix::Field::subtitle, "en-US", std::nullopt, "Edit photos in seconds"}};
            std::unique_ptr<ListingFixModel> model(ListingFixModel::forProposal(app, proposal, environment));
            // Declared before the view, which keeps a pointer to it, so that it is destroyed after
            // the view.
            GermanTranslator translator;
            ListingFixView view(*model, QImage(), &translator);
            view.resize(640, 760);
            model->load();
            // Looks the buttons up afresh at each call, because the rows are built by the view
            // after loading and may be rebuilt.
            const auto offered = [&] {
                return view.findChildren<QPushButton*>("listingFix.showTranslation");
            };
            // Two of the three changes are German and get a button; the English subtitle gets
            // none. A third button would make this wait fail.
            ASSERT_TRUE(waitUntil([&] { return offered().size() == 2; }));
            save(view, "fix-translatable");
            offered().first()->click();
            // The translator answers through the event loop, so the rows appear some time after
            // the click. The wait accepts four or more of them.
            ASSERT_TRUE(
                waitUntil([&] { return view.findChildren<QWidget*>("listingFix.translation").size() >= 4; }));
            save(view, "fix-translated");
        }
        {
            // Long descriptions whose lines changed one for one: only those lines, "…" between
            // them; the Mac one left out.
            ListingFix::Source described = source;
            const QStringList lines = {"Snapshot edits your photos in seconds.",
                                       "Filters for every light, from golden hour to neon nights.",
                                       "Frames, borders and collages.",
                                       "Crop, rotate and straighten with one hand.",
                                       "Share to any app.",
                                       "Made by a small team that loves photography."};
            // Both platforms get the same old text, at index 0, which has to be the English
            // localization that the proposal changes.
            for (const QString& platform : {QString("IOS"), QString("MAC_OS")})
                described.versions[platform].localizations[0].description = lines.join('\n');
            QStringList changed = lines;
            changed[1] = "Filters for every mood, from golden hour to neon city nights.";
            changed[2] = "Frames, borders, stickers and collages.";
            changed[4] = "Share to any app, or print at home.";
            ListingFixModel::Environment environment = fix;
            environment.prepareRead = [described] {
                return [described](const qsw::CancelToken&) { return described; };
            };
            ListingFixProposal proposal;
            proposal.items = {{ListingFix::Field::description, "en-US", "IOS", changed.join('\n')},
                              {ListingFix::Field::description, "en-US", "MAC_OS", changed.join('\n')}};
            std::unique_ptr<ListingFixModel> model(ListingFixModel::forProposal(app, proposal, environment));
            model->load();
            ASSERT_TRUE(
                waitUntil([&] { return model->phase().kind == ListingFixModel::Phase::Kind::ready; }));
            // Changes exist only after loading, so this has to follow the wait. The Mac
            // description was proposed last and is the last change, and it is excluded before the
            // view is made.
            model->setIncluded(false, model->changes().last().id());
            ListingFixView view(*model, QImage());
            view.resize(640, 900);
            save(view, "fix-lines");
        }
    }
}

}  // namespace
}  // namespace orvtest

namespace orvtest {
namespace {

using namespace orv;

// Makes a file record without a file on disk. The path under /tmp is never opened by the scan or
// the sync of this test, since both are replaced, and the byte count is a filler. A caller changes
// the fields afterwards for a file with a problem.
ScreenshotFile shotFile(const QString& path, qint64 width, qint64 height, const QString& checksum) {
    ScreenshotFile f;
    f.relativePath = path;
    f.pixelWidth = width;
    f.pixelHeight = height;
    f.byteCount = 1000;
    f.checksum = checksum;
    f.uploadPath = "/tmp/" + path;
    return f;
}

// The folder of the Listing tab's upload example, scanned: three English images, two German, one
// French (a language the version lacks), a HEIC file and a square PNG.
ScreenshotUploadModel::ScanResult exampleScan() {
    ScreenshotUploadModel::ScanResult result;
    // Every file has its own checksum, so none counts as a duplicate of another. The German folder
    // is named de while the version's language is de-DE, so the two have to be matched by language
    // and not by equal text.
    result.files = {shotFile("de/01.png", 1290, 2796, "d1"),    shotFile("de/02.png", 1290, 2796, "d2"),
                    shotFile("en-US/01.png", 1290, 2796, "e1"), shotFile("en-US/02.png", 1290, 2796, "e2"),
                    shotFile("en-US/03.png", 1290, 2796, "e3"), shotFile("fr-FR/01.png", 1290, 2796, "f1"),
                    shotFile("square.png", 1000, 1000, "s1")};
    // A file that can't be used has no pixel size and no checksum, and its upload path is removed
    // below, so nothing can be sent for it.
    ScreenshotFile heic = shotFile("en-US/cover.heic", 0, 0, {});
    heic.problem = ScreenshotFile::Problem::unsupportedFormat;
    heic.uploadPath.reset();
    result.files.append(heic);
    int hue = 0;
    for (const ScreenshotFile& f : result.files) {
        // The HEIC record has no size to draw, so it stays without a thumbnail. A height of zero
        // would otherwise give an empty image.
        if (f.pixelHeight == 0) continue;
        // One eighth of the real size, rounded down: 1290 by 2796 becomes 161 by 349.
        QImage image(int(f.pixelWidth / 8), int(f.pixelHeight / 8), QImage::Format_ARGB32_Premultiplied);
        // The hue moves on by 47 for each drawn file: 47, 94, 141 and so on up to 329 for the
        // seventh, so no two thumbnails share a colour.
        image.fill(QColor::fromHsv((hue += 47) % 360, 70, 235));
        QPainter painter(&image);
        painter.fillRect(image.rect().adjusted(16, 40, -16, -120), Qt::white);
        // Thumbnails are stored under the file's relative path, which is how a row finds the image
        // of its file.
        result.thumbnails.insert(f.relativePath, ScreenshotFolderScanner::thumbnailValue(image));
    }
    return result;
}

// Builds an upload model whose reading, scanning and sending are all replaced; the caller supplies
// the sending and a work folder of its own. The model is shared because a view and the list of
// running uploads can hold it at the same time.
std::shared_ptr<ScreenshotUploadModel> uploadModel(ScreenshotUploadModel::RowSync sync, const QString& work) {
    ScreenshotUploadModel::Environment environment;
    environment.readCurrent = [](const TrackedApp&, const QString&) {
        return std::function<VersionScreenshots(const qsw::CancelToken&)>([](const qsw::CancelToken&) {
            // Both languages are known but no screenshot sets are filled in, so the version starts
            // empty and the scanned images are all new.
            VersionScreenshots v;
            v.localizationIDs = {{"en-US", "loc-en"}, {"de-DE", "loc-de"}};
            return v;
        });
    };
    // Ignores the paths it is given, so the folder named in the test needn't exist.
    environment.scan = [](const QStringList&, const QString&) { return exampleScan(); };
    environment.makeSync = [sync](const TrackedApp&) { return sync; };
    TrackedApp app;
    app.id = "123";
    app.name = "Tally";
    // The version has English and German. The French image of the scan therefore has no language
    // to go to.
    ScreenshotUploadModel::Version version{"IOS", "v21", QStringLiteral("2.1"), "en-US", {"en-US", "de-DE"}};
    return std::make_shared<ScreenshotUploadModel>(app, version, work, environment);
}

// Each row sends its images; the German row's second image fails for good.
ScreenshotSyncOutcome exampleSync(const ScreenshotUploadPlan::Row& row, const std::atomic<bool>& release) {
    while (!release.load()) QThread::msleep(2);
    // A change is reported for the failing row as well, because its first image did arrive before
    // the second one failed.
    ScreenshotSyncOutcome outcome;
    outcome.didChange = true;
    // One of the two German images counts as sent and the failure is set. The other rows send all
    // their files and leave the failure empty, which marks them as done.
    if (row.locale == "de-DE") {
        outcome.sent = 1;
        outcome.failure = QStringLiteral("HTTP status 503");
    } else {
        outcome.sent = int(row.files.size());
    }
    return outcome;
}

}  // namespace

TEST_F(ListingScreenshots, Upload) {
    ASSERT_FALSE(folder.isEmpty());
    TempDir dir;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        use(appearance);
        // A new flag for each round, starting closed, so the upload stays in progress until the
        // picture of the running upload is saved. The sync captures it by value and so keeps it
        // alive for as long as it may still be polled.
        auto release = std::make_shared<std::atomic<bool>>(false);
        const ScreenshotUploadModel::RowSync sync =
            [release](const ScreenshotUploadPlan::Row& row, const QString&, const std::function<bool()>&,
                      const std::function<void(const ScreenshotSyncStage&)>& onStage,
                      const qsw::CancelToken&) {
                // Progress is reported before the row blocks, with none of its images sent yet.
                // Without it the page would have no stage to show while the upload is held.
                onStage({ScreenshotSyncStage::Kind::sending, 0, int(row.files.size())});
                return exampleSync(row, *release);
            };
        {
            // No folder is loaded into this model, so the sheet stays at its first step. It has
            // its own work folder, apart from the model used below.
            const auto model = uploadModel(sync, dir.file("choosing"));
            ScreenshotUploadView view(model, QImage());
            view.resize(900, 640);
            save(view, "upload-choosing");
        }
        // One model serves the rest of the round: it is reviewed, uploads, and returns to review
        // with a failed row. The views come and go, while the state they show stays in the model.
        const auto model = uploadModel(sync, dir.file("reviewing"));
        ASSERT_TRUE(loadForReview(*model, "/tmp/Screenshots"));
        {
            ScreenshotUploadView view(model, QImage());
            view.resize(900, 640);
            view.show();
            QApplication::processEvents();
            // The disclosure exists when there are files without a place, so it is checked for
            // null. Opening it puts the square image and the other files left over into the
            // picture.
            if (view.reviewList()->unplacedDisclosure()) view.reviewList()->unplacedDisclosure()->click();
            save(view, "upload-reviewing");
        }
        // The page while the upload runs, then the sheet after the German row failed.
        ScreenshotUploads uploads;
        // The upload is started first and registered afterwards, so the page finds it already
        // running.
        model->upload();
        uploads.registerUpload(model);
        {
            TrackedApp app;
            app.id = "123";
            app.name = "Tally";
            // Written with this because the local upload model hides the builder of the same name.
            // The page model keeps the address of uploads, which is declared outside this scope
            // and so outlives it.
            auto m = this->model(fixture(), app, std::nullopt, &uploads);
            ListingView view(*m);
            view.resize(1000, 500);
            view.show();
            QApplication::processEvents();
            save(view, "upload-box");
        }
        // Not before the page is saved: once the rows may finish, the running upload that the
        // picture shows is over.
        release->store(true);
        // After a failed row the model goes back to reviewing instead of ending, so the row can be
        // shown with its error.
        ASSERT_TRUE(waitUntil([&] { return model->phase() == ScreenshotUploadModel::Phase::reviewing; }));
        {
            ScreenshotUploadView view(model, QImage());
            view.resize(900, 640);
            save(view, "upload-failed-row");
        }
    }
}

}  // namespace orvtest
