// Pictures of the report, feedback, help and release-notes windows on the fixture's report, and of the
// application's alerts (the one-button notices and a confirmation), in light and dark, at the screen's
// scale (run under xvfb-run, once as it is and once with
// QT_SCALE_FACTOR=2), saved into ORV_SCREENSHOT_DIR for review by eye. Nothing is compared pixel by
// pixel; each picture must be written and not blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include "Services/Storage/ReportStore.h"
#include "app/Common/WindowPictures.h"
#include "app/Services/Feedback/FeedbackClient.h"
#include "app/Services/Shell/InstallLocation.h"
#include "app/ViewControllers/Feedback/FeedbackWindowController.h"
#include "app/ViewControllers/Reports/ReportWindowController.h"
#include "app/ViewControllers/Shell/HelpWindowController.h"
#include "app/ViewControllers/Shell/ReleaseNotesWindowController.h"
#include "app/Views/Charts/GraphShareButton.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SecondaryWindow.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Feedback/FeedbackView.h"
#include "support/TestSupport.h"
#include "support/fixture/FixtureInsights.h"
#include "support/fixture/FixtureWriter.h"
#include "utils/UserDefaults.h"
#include "utils/ui/Alert.h"

namespace {

using orv::Appearance;

// Each picture in the file goes through here with the same last bound of 200. The width bound is
// 300 unless the caller lowers it, as saveShownAlert() does because a message box can be narrower
// than a window.
void save(QWidget* window, const QString& name, int minimumWidth = 300) {
    orvtest::saveWindowPicture(window, name, minimumWidth, 200);
}

// One data folder, store and defaults serve both looks. The two environments hold the addresses of
// `reports` and `defaults`, so these are declared outside the loop and outlive every window shown
// in it.
TEST(SecondaryWindowsScreenshots, LightAndDark) {
    orv::ApplicationStyle::install();
    orv::SymbolIcons::installThemeFallback();
    orvtest::TempDir data;
    orvfixture::FixtureWriter::Options options;
    options.apps = 1;
    options.days = 60;
    options.reports = options.oneReport = true;
    const auto written = orvfixture::FixtureWriter::write(data.path(), options);
    orv::ReportStore reports{orv::DataPaths(data.path())};
    qsw::UserDefaults defaults(data.file("defaults.json"));
    // The report's day is known only from the file name the fixture writer chose, so the folder is
    // searched rather than a path built.
    const QStringList documents =
        QDir(data.file("reports/" + written.apps.first().id)).entryList({"weeklyReport_*.md"}, QDir::Files);
    // Stops the test before first() would be called on an empty list, and makes sure the picture
    // is of the one report asked for.
    ASSERT_EQ(documents.size(), 1);
    orv::Insight report;
    report.rawKind = QStringLiteral("weeklyReport");
    // The prefix is 13 characters long and the day takes the next 10: "weeklyReport_2025-03-03.md"
    // would give "2025-03-03". With the kind set above, it must be in place before the loop calls
    // report.id().
    report.day = documents.first().mid(QStringLiteral("weeklyReport_").size(), 10);

    orv::ReportWindowController::Environment reportEnvironment;
    reportEnvironment.reports = &reports;
    // Set before the first show(), which is static and is given no store of its own.
    orv::ReportWindowController::setEnvironment(reportEnvironment);
    orv::FeedbackWindowController::Environment feedbackEnvironment;
    feedbackEnvironment.defaults = &defaults;
    orv::FeedbackWindowController::setEnvironment(feedbackEnvironment);

    for (const auto& [appearance, name] :
         {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
        // The palette changes before any window of this pass is built, so each window is made in
        // the look its picture is named after.
        QApplication::setPalette(orv::ColorRoles::palette(appearance));
        const QString look = QString::fromLatin1(name);

        orv::ReportWindowController::show(report, written.apps.first());
        // show() hands back no window here, so the controller is looked up by the app's ID and the
        // report's ID together. The lookup is checked for null before its window is used.
        auto* reportWindow = orv::ReportWindowController::controller({written.apps.first().id, report.id()});
        ASSERT_TRUE(reportWindow);
        reportWindow->window()->resize(orv::ReportWindowController::width, 700);
        save(reportWindow->window(), QStringLiteral("report-") + look);
        reportWindow->window()->close();
        // Lets the closing finish, because show() is called again below for the same app and the
        // same report.
        orvtest::drainEvents();

        // A report with an "At a Glance" block: with a chat action the block is live, with its button.
        orv::ReportStore writer{orv::DataPaths(data.path())};
        // A second store on the same folder does the writing. The store the windows read through
        // is never switched to writing.
        writer.setWriter(true, nullptr);
        // The new text is stored under the same report and app IDs, so the next show() with the
        // unchanged `report` finds it.
        ASSERT_TRUE(writer.write(
            orvfixture::FixtureInsights::reports(written.apps.first().name, report.day).first().markdown,
            report.id(), written.apps.first().id));
        // The empty action is never run. Passing it is what separates this window from the one
        // above, which was shown without a chat action.
        orv::ReportWindowController::show(report, written.apps.first(), [] {});
        // Looked up again instead of reusing the pointer from before, whose window has been
        // closed.
        reportWindow = orv::ReportWindowController::controller({written.apps.first().id, report.id()});
        ASSERT_TRUE(reportWindow);
        reportWindow->window()->resize(orv::ReportWindowController::width, 700);
        orvtest::drainEvents();
        save(reportWindow->window(), QStringLiteral("report-chat-") + look);
        // The dark pass only covers windows built in dark. This extra picture covers a window that
        // was built in light and has to recolour itself while it stays open.
        if (appearance == Appearance::light) {
            // Switched to dark while open.
            QApplication::setPalette(orv::ColorRoles::palette(Appearance::dark));
            orvtest::drainEvents();
            save(reportWindow->window(), QStringLiteral("report-chat-switched-dark"));
            // Back to this pass's own look. Without it, the feedback, help and release-notes
            // pictures that follow would be dark but saved under names ending in "light".
            QApplication::setPalette(orv::ColorRoles::palette(appearance));
        }
        reportWindow->window()->close();

        orv::FeedbackWindowController::show(orv::FeedbackModel::Reason::menu);
        orv::FeedbackWindowController* feedback = orv::FeedbackWindowController::current();
        // The title goes into both the field and the model. QLineEdit::setText() does not count as
        // typing, since it emits textChanged but not textEdited, so setSummary() gives the model
        // the same text directly.
        feedback->view()->titleField()->setText(QStringLiteral("Crash when opening a report"));
        feedback->model().setSummary(QStringLiteral("Crash when opening a report"));
        feedback->model().setDetails(QStringLiteral("The report window closed by itself after a second."));
        feedback->model().setEmail(QStringLiteral("ann@example"));
        // The content is 48,213 repeated letters rather than a real PNG, so the picture can show
        // the attachment's name and size but no preview of an image.
        feedback->model().setAttachment(orv::FeedbackAttachment{
            QStringLiteral("Screenshot from 2025-03-01 10-22-41.png"), QByteArray(48213, 'x')});
        // Submitted twice on purpose: first with an address whose domain has no dot, then with a
        // complete one. The picture shows the form as it stands after both attempts.
        feedback->model().submit();
        feedback->model().setEmail(QStringLiteral("ann@example.com"));
        feedback->model().submit();
        save(feedback->window(), QStringLiteral("feedback-") + look);
        // Deleted rather than closed like the other windows: it is gone at once, without waiting
        // for the event loop, and the dark pass starts with a new form. `feedback` must not be
        // used after this.
        delete feedback->window();

        orv::HelpWindowController::show(orv::HelpTopic::dataTiming);
        // Help windows are looked up by topic, so this has to be the topic that was just shown.
        auto* help = orv::HelpWindowController::controller(orv::HelpTopic::dataTiming);
        save(help->window(), QStringLiteral("help-") + look);
        help->window()->close();

        orv::ReleaseNotesWindowController::show();
        save(orv::ReleaseNotesWindowController::shared()->window(), QStringLiteral("release-notes-") + look);
        orv::ReleaseNotesWindowController::shared()->window()->close();
        // Finishes closing the help and release-notes windows before the next pass changes the
        // palette.
        orvtest::drainEvents();
    }
}

// The alert on screen, closed once its picture is taken.
void saveShownAlert(const QString& name) {
    QMessageBox* shown = nullptr;
    // The alert may appear only after events have run, so the search is repeated until a box is
    // visible. A failed ASSERT returns from this helper alone; the calling test carries on with
    // its next alert.
    ASSERT_TRUE(orvtest::waitUntil([&] {
        // Every widget is searched, so it does not matter whether the alert has a parent. Hidden
        // boxes are passed over, and if several were visible the last one found would win, so
        // callers show one alert at a time.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) shown = box;
        return shown != nullptr;
    }));
    save(shown, name, 200);
    // Closed and its events run before returning, so that the next call cannot pick up this box
    // and save it under the wrong name.
    shown->close();
    orvtest::drainEvents();
}

TEST(AlertScreenshots, LightAndDark) {
    orv::ApplicationStyle::install();
    orv::SymbolIcons::installThemeFallback();
    orvtest::TempDir data;
    // The folder is empty, which is what makes the report asked for below a missing one.
    orv::ReportStore reports{orv::DataPaths(data.path())};
    orv::ReportWindowController::Environment reportEnvironment;
    reportEnvironment.reports = &reports;
    orv::ReportWindowController::setEnvironment(reportEnvironment);

    for (const auto& [appearance, name] :
         {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
        QApplication::setPalette(orv::ColorRoles::palette(appearance));
        const QString look = QString::fromLatin1(name);
        QWidget host;
        host.resize(900, 600);
        host.show();
        // The host must be on screen first, since several of the alerts are opened over it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

        // The graph's share button failing to write its PDF.
        orv::GraphShareButton share(&host);
        // The error is raised directly, with no PDF and no full disk needed. `share` is a stack
        // object with `host` as its parent; declared after it, it is destroyed first and leaves
        // the parent's child list, so the host never tries to delete it.
        share.showError(&share, QStringLiteral("The disk is full (No space left on device)."));
        saveShownAlert(QStringLiteral("alert-graph-share-") + look);

        // A report that is gone, with no window to hold the notice.
        orv::Insight report;
        report.rawKind = QStringLiteral("weeklyReport");
        report.day = QStringLiteral("2025-03-03");
        orv::TrackedApp app;
        app.id = QStringLiteral("123");
        app.name = QStringLiteral("Tide");
        // This call is given no host widget, and the store has nothing for app "123", so a notice
        // comes up in place of a report window.
        orv::ReportWindowController::show(report, app);
        saveShownAlert(QStringLiteral("alert-missing-report-") + look);

        // The report exporter's and the sidebar's notices, with their own texts.
        qsw::showAlert(
            qsw::Alert::notice(qsw::Alert::Icon::warning, QStringLiteral("Couldn’t save the report."),
                               QStringLiteral("The folder can’t be written to.")),
            &host);
        saveShownAlert(QStringLiteral("alert-report-save-") + look);
        // This notice passes a fourth text, "Historical Data", which the one before it leaves out,
        // so the pictures cover both forms.
        qsw::showAlert(
            qsw::Alert::notice(qsw::Alert::Icon::information, QStringLiteral("Historical data requested"),
                               QStringLiteral("Apple will generate one-time snapshot reports for “Tide”. "
                                              "They can take a day or two to appear; history is merged "
                                              "automatically on each refresh."),
                               QStringLiteral("Historical Data")),
            &host);
        saveShownAlert(QStringLiteral("alert-historical-data-") + look);

        // The install-location question (two buttons, before any window) and a destructive
        // confirmation.
        orv::InstallLocation::standardEnvironment().ask(
            orv::InstallLocation::alert({QStringLiteral("/home/ann/Downloads/orvenna-1.0")}), [](bool) {});
        // The question was asked without a host and with an answer callback that does nothing, so
        // closing the box has no effect on the rest of the test.
        saveShownAlert(QStringLiteral("alert-install-location-") + look);
        // Unlike the notices, a confirmation names its action button and that button's role, so
        // this picture shows how a destructive choice is styled in each look.
        qsw::showAlert(
            qsw::Alert::confirmation(qsw::Alert::Icon::warning, QStringLiteral("Remove “Tide”?"),
                                     QStringLiteral("Its cached analytics data will be deleted. The app "
                                                    "can be tracked again later with its account under "
                                                    "Choose Apps in the + menu."),
                                     QStringLiteral("Remove"), qsw::Alert::Button::Role::destructive,
                                     QStringLiteral("Remove App")),
            &host);
        saveShownAlert(QStringLiteral("alert-remove-app-") + look);
    }
}

}  // namespace
