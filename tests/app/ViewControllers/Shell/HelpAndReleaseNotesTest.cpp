// The help pages' windows and the release notes' window: the pages load from the program, one window
// per page, and the notes load nothing from outside and open web links in the browser.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>

#include "app/ViewControllers/Shell/HelpWindowController.h"
#include "app/ViewControllers/Shell/ReleaseNotesWindowController.h"
#include "app/Views/Common/MarkdownPageView.h"
#include "app/Views/Common/SecondaryWindow.h"
#include "app/Views/Shell/ReleaseNotesBrowser.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"

namespace {

using orv::HelpTopic;
using orv::HelpWindowController;
using orv::ReleaseNotesWindowController;

// These tests drive the help pages and the release notes through their real windows, reading back
// text, titles and scroll state. A help window is looked up by topic, so showing a topic twice
// must give the same controller, and closing it must leave the lookup empty once events have run.
// The release notes tests replace the controller's environment, which outlives a single test, so
// links meant for the browser land in a list and the fixture has to put the default back.
TEST(HelpWindowTest, EachPageLoadsInItsOwnWindow) {
    const std::vector<std::pair<HelpTopic, const char*>> headings = {
        {HelpTopic::dataTiming, "How Orvenna collects and stores your data"},
        {HelpTopic::crashData, "Understanding Apple’s privacy limits"},
        {HelpTopic::reportsTiming, "How Orvenna generates reports"},
        {HelpTopic::insights, "How Insights work"},
    };
    for (const auto& [topic, heading] : headings) {
        HelpWindowController::show(topic);
        HelpWindowController* window = HelpWindowController::controller(topic);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->window()->windowTitle(), orv::helpTopicTitle(topic));
        const QString text = window->textView()->toPlainText();
        // The headings hold curly apostrophes, so the bytes are decoded as UTF-8 before comparing.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(heading))) << heading;
        // Leftover "##" would mean the Markdown source was shown instead of being rendered.
        EXPECT_FALSE(text.contains(QStringLiteral("##")));
        EXPECT_TRUE(window->textView()->isReadOnly());
    }

    HelpWindowController* crash = HelpWindowController::controller(HelpTopic::crashData);
    HelpWindowController::show(HelpTopic::crashData);
    EXPECT_EQ(HelpWindowController::controller(HelpTopic::crashData), crash);
    // Narrow windows reflow the text; there is never a horizontal scroller.
    crash->window()->resize(360, 240);
    orvtest::drainEvents();
    EXPECT_FALSE(crash->textView()->horizontalScrollBar()->isVisible());
    // The document's width is fractional and the viewport's a whole number, so one pixel of
    // rounding is allowed.
    EXPECT_LE(crash->textView()->document()->size().width(), crash->textView()->viewport()->width() + 1);

    crash->window()->close();
    orvtest::drainEvents();
    EXPECT_FALSE(HelpWindowController::controller(HelpTopic::crashData));
    HelpWindowController::show(HelpTopic::crashData);
    EXPECT_TRUE(HelpWindowController::controller(HelpTopic::crashData));
    // Every topic needs an open window here, because the lookup is dereferenced unchecked: the
    // loop left its windows open and crashData was shown again just above. A new topic therefore
    // needs a row in headings too.
    for (HelpTopic topic : orv::allHelpTopics) HelpWindowController::controller(topic)->window()->close();
    orvtest::drainEvents();
}

class ReleaseNotesWindowTest : public ::testing::Test {
protected:
    ReleaseNotesWindowTest() {
        ReleaseNotesWindowController::Environment environment;
        // The callback captures this fixture, so it must not stay installed after the fixture is
        // destroyed.
        environment.openURL = [this](const QUrl& url) { opened.append(url); };
        environment.websiteURL = QUrl(QStringLiteral("https://orvenna.example"));
        ReleaseNotesWindowController::setEnvironment(environment);
    }
    ~ReleaseNotesWindowTest() override {
        // A test may end with its window open. It is deleted while the fixture's environment is
        // still in place, and only then is the callback into the fixture dropped.
        if (ReleaseNotesWindowController* open = ReleaseNotesWindowController::shared())
            delete open->window();
        ReleaseNotesWindowController::setEnvironment({});
    }
    // URLs handed to openURL, in order; no real browser starts.
    QList<QUrl> opened;
};

TEST_F(ReleaseNotesWindowTest, TheNotesOpenAndWebLinksGoToTheBrowser) {
    ReleaseNotesWindowController::show();
    ReleaseNotesWindowController* window = ReleaseNotesWindowController::shared();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->window()->windowTitle(), QStringLiteral("What’s New in Orvenna"));
    EXPECT_TRUE(window->browser()->toPlainText().contains(QStringLiteral("What’s New in Orvenna 1.0")));
    ReleaseNotesWindowController::show();
    EXPECT_EQ(ReleaseNotesWindowController::shared(), window);

    const QUrl page = window->browser()->source();
    window->linkActivated(QUrl(QStringLiteral("https://orvenna.example/docs")));
    window->linkActivated(QUrl(QStringLiteral("ftp://orvenna.example/file")));
    // Two links were activated but one URL arrived: https goes to the browser, while ftp is
    // neither opened nor, as the next check shows, loaded in the window.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://orvenna.example/docs"))});
    EXPECT_EQ(window->browser()->source(), page);

    window->linkActivated(QUrl(QStringLiteral("share:")));
    ASSERT_TRUE(window->shareMenu());
    ASSERT_EQ(window->shareMenu()->actions().size(), 1);
    EXPECT_EQ(window->shareMenu()->actions().first()->text(), QStringLiteral("Copy Link"));
    window->shareMenu()->actions().first()->trigger();
    // The copied text is the environment's websiteURL, not the "share:" link itself.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://orvenna.example"));
    window->shareMenu()->close();
}

TEST_F(ReleaseNotesWindowTest, APageLoadsNothingFromOutside) {
    orvtest::LocalHTTPServer server;
    // The pattern answers any GET path, so a stray fetch of either resource would be recorded.
    server.server().Get(".*", server.recording([](const httplib::Request&, httplib::Response& r) {
        r.set_content("x", "text/plain");
    }));
    server.start();
    orvtest::TempDir dir;
    const QString remote = server.url(QStringLiteral("/pixel.png")).toString();
    // Both %1 markers take the same address, so the page asks for /pixel.png.css as a stylesheet
    // and /pixel.png as an image.
    orvtest::writeFile(
        dir.file("notes.html"),
        QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1.css\"></head><body>"
                       "<h1>Notes</h1><img src=\"%1\"><a href=\"other.html\">More</a></body></html>")
            .arg(remote)
            .toUtf8());
    orvtest::writeFile(dir.file("other.html"), "<html><body><p>The other page</p></body></html>");

    // Released by its own close, as the application's window is.
    auto& window = *new ReleaseNotesWindowController(
        orv::ReleaseNotes{QUrl::fromLocalFile(dir.file("notes.html")), "1"});
    window.window()->show();
    orvtest::drainEvents();
    EXPECT_TRUE(window.browser()->toPlainText().contains(QStringLiteral("Notes")));
    EXPECT_TRUE(server.requests().empty());
    // An empty request list alone could mean the page never asked for anything; a refused entry
    // shows that it did and was turned down.
    EXPECT_FALSE(window.browser()->refusedResources().isEmpty());

    // A link to a page beside it opens inside the window.
    window.linkActivated(QUrl(QStringLiteral("other.html")));
    EXPECT_TRUE(window.browser()->toPlainText().contains(QStringLiteral("The other page")));
    EXPECT_TRUE(opened.isEmpty());
    // The controller may be gone once the events are drained, so the window reference must not be
    // used after this.
    window.window()->close();
    orvtest::drainEvents();
}

}  // namespace
