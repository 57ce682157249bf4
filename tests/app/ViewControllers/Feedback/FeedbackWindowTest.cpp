// The feedback window: one at a time, the drafts it keeps, a send to a real HTTP server on loopback
// (the window stays open while it runs), Send without the service set up, and the checks on a chosen
// file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/ViewControllers/Feedback/FeedbackWindowController.h"
#include "app/Views/Common/SetupSheetHeader.h"
#include "app/Views/Feedback/FeedbackView.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orv::FeedbackModel;
using orv::FeedbackWindowController;

// Each test gets its own folder and its own defaults store, so drafts never leak from one test to
// the next. The window and its environment are reached through static calls, though, so they are
// shared state that the constructor sets up and the destructor has to clear.
class FeedbackWindowTest : public ::testing::Test {
protected:
    FeedbackWindowTest() {
        // Only debugLog.txt is written. configure() also lists milestones.txt, which no test
        // creates, so a listed log that doesn't exist is covered too.
        orvtest::writeFile(dir.file("debugLog.txt"), "app started\n");
        configure(std::nullopt);
    }
    // A test that ends with the window open, or stops at a failed ASSERT, leaves the window to be
    // removed here. The body runs before the members are destroyed, so the defaults and the folder
    // still exist while the window goes.
    ~FeedbackWindowTest() override {
        if (FeedbackWindowController* open = FeedbackWindowController::current()) {
            delete open->window();
        }
        FeedbackWindowController::setEnvironment({});
    }

    // Replaces the whole environment. With std::nullopt the service function stays empty, which is
    // the "not set up" case that every test starts from.
    void configure(std::optional<QUrl> endpoint) {
        FeedbackWindowController::Environment environment;
        // The environment holds a plain pointer to the fixture's store, so it must not stay
        // installed after the fixture is gone.
        environment.defaults = &defaults;
        environment.environment = [] {
            return QList<orv::FeedbackEnvironmentRow>{{QStringLiteral("Apps"), QStringLiteral("5")}};
        };
        environment.logFiles = {dir.file("milestones.txt"), dir.file("debugLog.txt")};
        // The endpoint is captured by value because the function is called after configure() has
        // returned.
        if (endpoint)
            environment.service = [endpoint] {
                return std::optional(orv::FeedbackClient::Settings{*endpoint, QStringLiteral("fbk_key")});
            };
        FeedbackWindowController::setEnvironment(environment);
    }

    // The reference is good only until the window closes. A test that closes it must call open()
    // again instead of using the old one.
    FeedbackWindowController& open() {
        FeedbackWindowController::show(FeedbackModel::Reason::menu);
        return *FeedbackWindowController::current();
    }

    // Sends key events to the widgets instead of setting their text, so the form reacts as it does
    // to a user. Keys add to what is already there, so the exact texts checked later rely on
    // fields that start empty.
    static void type(FeedbackWindowController& window, const QString& title, const QString& details) {
        QTest::keyClicks(window.view()->titleField(), title);
        window.view()->detailsEditor()->setFocus();
        QTest::keyClicks(window.view()->detailsEditor(), details);
    }

    // Must stay above the defaults: members are initialised in the order they are declared, and
    // the store's path comes from this folder.
    orvtest::TempDir dir;
    qsw::UserDefaults defaults{dir.file("defaults.json")};
};

TEST_F(FeedbackWindowTest, OneWindowWhoseDraftsSurviveClosing) {
    FeedbackWindowController& window = open();
    type(window, QStringLiteral("Slow start"), QStringLiteral("It takes a minute."));
    // A second show must reuse the open window, with the typed title intact. The address
    // comparison below would catch a replacement.
    FeedbackWindowController::show(FeedbackModel::Reason::menu);
    EXPECT_EQ(FeedbackWindowController::current(), &window);
    EXPECT_EQ(window.model().summary(), QStringLiteral("Slow start"));
    EXPECT_EQ(window.window()->windowTitle(), QStringLiteral("Orvenna Feedback"));
    EXPECT_EQ(window.view()->width(), orv::FeedbackView::formWidth);

    // Escape is Cancel: the drafts are kept and the window goes.
    QTest::keyClick(window.view()->titleField(), Qt::Key_Escape);
    // Lets the pending events of the close run before the check. The `window` reference must not
    // be used after this.
    orvtest::drainEvents();
    EXPECT_FALSE(FeedbackWindowController::current());
    EXPECT_EQ(defaults.string(QStringLiteral("betaFeedbackDraft")), QStringLiteral("It takes a minute."));
    // The first window is gone, so both texts can only come back from what was stored.
    FeedbackWindowController& again = open();
    EXPECT_EQ(again.view()->titleField()->text(), QStringLiteral("Slow start"));
    EXPECT_EQ(again.view()->detailsEditor()->toPlainText(), QStringLiteral("It takes a minute."));
}

TEST_F(FeedbackWindowTest, WithoutTheServiceSendSaysSoAndKeepsTheForm) {
    FeedbackWindowController& window = open();
    EXPECT_FALSE(window.view()->sendButton()->isEnabled());
    type(window, QStringLiteral("Idea"), QStringLiteral("A dark icon, please."));
    ASSERT_TRUE(window.view()->sendButton()->isEnabled());
    // Return in the title presses Send.
    QTest::keyClick(window.view()->titleField(), Qt::Key_Return);
    EXPECT_TRUE(
        window.view()->shownProblem().startsWith(QStringLiteral("Feedback isn’t set up in this build")));
    EXPECT_EQ(window.view()->detailsEditor()->toPlainText(), QStringLiteral("A dark icon, please."));
    EXPECT_EQ(FeedbackWindowController::current(), &window);
}

TEST_F(FeedbackWindowTest, SendsToTheServiceAndStaysOpenWhileItRuns) {
    orvtest::LocalHTTPServer server;
    // The handler holds its reply until release() is called, which freezes the send halfway so
    // that the window can be examined without a race.
    server.server().Post("/v1/feedback", server.recording([&](const httplib::Request&, httplib::Response& r) {
        server.holdUntilReleased();
        r.set_content(R"({"issue_number": 314})", "application/json");
    }));
    server.start();
    configure(orv::FeedbackClient::endpoint(server.url()));
    FeedbackWindowController& window = open();
    type(window, QStringLiteral("Crash"), QStringLiteral("It crashed on launch."));
    QTest::mouseClick(window.view()->sendButton(), Qt::LeftButton);
    // One held request means that the send has reached the server and can't finish yet, so the
    // checks below see a steady state.
    ASSERT_TRUE(orvtest::waitUntil([&] { return server.holding() == 1; }));

    EXPECT_TRUE(window.model().isSending());
    EXPECT_EQ(window.view()->sendingText(), QStringLiteral("Sending with logs…"));
    EXPECT_FALSE(window.view()->cancelButton()->isEnabled());
    EXPECT_FALSE(window.view()->titleField()->isEnabled());
    // Closing is refused during a send: the window stays visible and current.
    window.window()->close();
    EXPECT_TRUE(window.window()->isVisible());
    EXPECT_EQ(FeedbackWindowController::current(), &window);

    server.release();
    // The reply arrives through the event loop, so the result has to be waited for.
    ASSERT_TRUE(orvtest::waitUntil([&] { return window.model().didSend(); }));
    EXPECT_EQ(window.view()->header()->title(), QStringLiteral("Thanks for the Feedback!"));
    EXPECT_FALSE(window.view()->header()->subtitle());
    EXPECT_TRUE(window.view()->doneButton()->isVisible());
    EXPECT_FALSE(window.view()->sendButton()->isVisible());
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(server.requests().back().body)).object();
    EXPECT_EQ(body["message"].toString(), QStringLiteral("It crashed on launch."));
    // Each log is sent under a "== name ==" line. The absent milestones.txt adds no section.
    EXPECT_EQ(body["logs"].toString(), QStringLiteral("== debugLog.txt ==\napp started\n"));
    EXPECT_EQ(body["environment"].toArray(), QJsonArray{QJsonArray({"Apps", "5"})});

    QTest::mouseClick(window.view()->doneButton(), Qt::LeftButton);
    orvtest::drainEvents();
    EXPECT_FALSE(FeedbackWindowController::current());
    // A successful send clears the stored draft, whereas Escape keeps it.
    EXPECT_FALSE(defaults.string(QStringLiteral("betaFeedbackDraft")));
}

TEST_F(FeedbackWindowTest, AChosenFileIsCheckedBeforeItIsAttached) {
    FeedbackWindowController& window = open();
    FeedbackModel& model = window.model();
    // The upper-case extension checks that the file kind is recognised whatever its case.
    orvtest::writeFile(dir.file("Screen Shot.PNG"), "png bytes");
    orvtest::writeFile(dir.file("console.log"), "log bytes");
    orvtest::writeFile(dir.file("tool.exe"), "MZ");
    orvtest::writeFile(dir.file("empty.txt"), "");
    // Resizing gives a file one byte over the limit without writing its content.
    QFile big(dir.file("movie.mov"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(orv::FeedbackAttachment::maximumSize + 1));
    big.close();

    window.attachFile(dir.file("Screen Shot.PNG"));
    ASSERT_TRUE(model.attachment());
    EXPECT_EQ(window.view()->attachmentSymbol(), QStringLiteral("photo"));
    EXPECT_EQ(window.view()->attachmentNameText(), QStringLiteral("Screen Shot.PNG"));

    // Each file fails for one reason: tool.exe has content, so its kind is what is refused, while
    // gone.png is never created and the last path is a folder, which both count as unreadable.
    const std::vector<std::pair<QString, QString>> refused = {
        {dir.file("tool.exe"),
         QStringLiteral(
             "Orvenna can’t attach that kind of file. Try a picture, PDF, text file, movie, or zip.")},
        {dir.file("empty.txt"), QStringLiteral("That file is empty.")},
        {dir.file("movie.mov"), QStringLiteral("That file is bigger than 10 MB.")},
        {dir.file("gone.png"), QStringLiteral("Orvenna couldn’t read gone.png.")},
        {dir.path(), QStringLiteral("Orvenna couldn’t read %1.").arg(QFileInfo(dir.path()).fileName())},
    };
    for (const auto& [path, problem] : refused) {
        window.attachFile(path);
        EXPECT_EQ(window.view()->shownProblem(), problem);
        // The earlier attachment stays.
        EXPECT_EQ(model.attachment()->filename, QStringLiteral("Screen Shot.PNG"));
    }

    // An accepted file replaces the earlier attachment and clears the problem left by the last
    // refusal.
    window.attachFile(dir.file("console.log"));
    EXPECT_EQ(model.attachment()->data, QByteArray("log bytes"));
    EXPECT_EQ(window.view()->attachmentSymbol(), QStringLiteral("doc"));
    EXPECT_EQ(window.view()->shownProblem(), QString());
    QTest::mouseClick(reinterpret_cast<QWidget*>(window.view()->removeAttachmentButton()), Qt::LeftButton);
    EXPECT_FALSE(model.attachment());

    // The chooser is the desktop's own (native or the portal's where there is one), over the window.
    window.chooseFile();
    // chooseFile() returns with the chooser still open, so it can be found here as a child of the
    // window.
    QFileDialog* chooser = window.window()->findChild<QFileDialog*>();
    ASSERT_TRUE(chooser);
    EXPECT_FALSE(chooser->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    chooser->reject();
}

}  // namespace
