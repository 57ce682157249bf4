/*
 * Opens the release notes in one secondary window and decides where a clicked link goes. One
 * function-local static holds the environment, another the pointer to the open controller, which
 * show() reads to choose between making a window and raising the existing one. Clicks arrive in
 * linkActivated(), which passes them to the share menu, back into the browser or out through the
 * environment's openURL. Until setEnvironment() has run, web links open nothing and no usage
 * signals are sent.
 */
#include "app/ViewControllers/Shell/ReleaseNotesWindowController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "app/Services/Common/Analytics.h"
#include "app/Views/Common/SecondaryWindow.h"
#include "app/Views/Shell/ReleaseNotesBrowser.h"

namespace orv {

namespace {

ReleaseNotesWindowController::Environment& releaseNotesEnvironment() {
    static ReleaseNotesWindowController::Environment environment;
    return environment;
}

// Returned by reference, so that show(), the destructor and windowWillClose() can assign the
// pointer through the call.
ReleaseNotesWindowController*& sharedReleaseNotesController() {
    static ReleaseNotesWindowController* controller = nullptr;
    return controller;
}

}  // namespace

void ReleaseNotesWindowController::setEnvironment(Environment environment) {
    releaseNotesEnvironment() = std::move(environment);
}

ReleaseNotesWindowController* ReleaseNotesWindowController::shared() {
    return sharedReleaseNotesController();
}

void ReleaseNotesWindowController::show() {
    const std::optional<ReleaseNotes>& notes = ReleaseNotes::current();
    if (!notes) return;
    if (!sharedReleaseNotesController())
        sharedReleaseNotesController() = new ReleaseNotesWindowController(*notes);
    sharedReleaseNotesController()->window()->bringForward();
}

ReleaseNotesWindowController::ReleaseNotesWindowController(const ReleaseNotes& notes) {
    m_window = new SecondaryWindow(true);
    setParent(m_window);
    m_window->setWindowTitle(QStringLiteral("What’s New in Orvenna"));
    m_window->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    m_window->setMinimumSize(400, 360);
    m_window->resize(width, height);
    m_browser = new ReleaseNotesBrowser(m_window);
    m_browser->setAccessibleName(QStringLiteral("What’s New in Orvenna"));
    m_browser->document()->setDocumentMargin(24);
    m_window->setCentralWidget(m_browser);
    m_browser->setSource(notes.url, QTextDocument::HtmlResource);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &ReleaseNotesWindowController::linkActivated);
    m_window->centre();
    connect(m_window, &SecondaryWindow::closed, this, &ReleaseNotesWindowController::windowWillClose);
}

ReleaseNotesWindowController::~ReleaseNotesWindowController() {
    // The comparison matters when a newer controller took the slot between this one's close and
    // its deferred deletion: the newer pointer must stay.
    if (sharedReleaseNotesController() == this) sharedReleaseNotesController() = nullptr;
}

void ReleaseNotesWindowController::linkActivated(const QUrl& link) {
    if (link.isEmpty()) return;
    if (link.scheme() == QLatin1String("share")) {
        share();
        return;
    }
    // Relative links are resolved against the page now shown, so they keep working after a local
    // link has led to another page.
    const QUrl url = m_browser->source().resolved(link);
    if (ReleaseNotesBrowser::isLocal(url)) {
        m_browser->setSource(url, QTextDocument::HtmlResource);
        return;
    }
    const QString scheme = url.scheme().toLower();
    const Environment& environment = releaseNotesEnvironment();
    // Other schemes are dropped, and so are these three while no openURL is set.
    if ((scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
         scheme == QLatin1String("mailto")) &&
        environment.openURL)
        environment.openURL(url);
}

void ReleaseNotesWindowController::share() {
    const Environment& environment = releaseNotesEnvironment();
    if (environment.analytics) environment.analytics->send(Analytics::Signal::releaseNotesShareClicked);
    // popup() returns at once, so the menu has to outlive this call; it is kept in the member and
    // replaced on the next share.
    delete m_shareMenu;
    m_shareMenu = new QMenu(m_browser);
    m_shareMenu->setAccessibleName(QStringLiteral("Share"));
    QAction* copy = m_shareMenu->addAction(QStringLiteral("Copy Link"));
    connect(copy, &QAction::triggered, this, [this, copy] {
        const Environment& shared = releaseNotesEnvironment();
        QGuiApplication::clipboard()->setText(shared.websiteURL.toString());
        if (shared.analytics)
            shared.analytics->send(Analytics::Signal::releaseNotesShared,
                                   {{QStringLiteral("service"), copy->text()}});
    });
    // cursorRect() is in viewport coordinates, hence the mapping through the viewport and not the
    // browser.
    const QRect anchor = m_browser->cursorRect();
    m_shareMenu->popup(m_browser->viewport()->mapToGlobal(anchor.bottomLeft()));
}

void ReleaseNotesWindowController::windowWillClose() {
    // Cleared before the deletion, which waits for the event loop: a show() in between must make a
    // new window, not raise the one that is closing.
    if (sharedReleaseNotesController() == this) sharedReleaseNotesController() = nullptr;
    // Deferred because the window is still emitting closed() at this point.
    m_window->deleteLater();
}

}  // namespace orv
