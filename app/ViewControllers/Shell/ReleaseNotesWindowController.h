#pragma once
// The What's New window: the release-notes page in a window of its own (540 by 640, at least 400 by
// 360), one at a time. Links to pages on the web open in the browser and never inside the window; a
// link to another local page opens inside it. The page's "Share Orvenna" link opens a small menu
// whose one item, "Copy Link", copies the product's web address.
//
// The environment (usage signals, the browser, the clipboard's web address) is set once by the
// application. Main thread only.
#include <QObject>
#include <QUrl>
#include <functional>

#include "app/Services/Shell/ReleaseNotes.h"

class QMenu;

namespace orv {

class Analytics;
class ReleaseNotesBrowser;
class SecondaryWindow;

class ReleaseNotesWindowController : public QObject {
    Q_OBJECT
public:
    struct Environment {
        Analytics* analytics = nullptr;
        // Opens a web page in the default browser.
        std::function<void(const QUrl&)> openURL;
        QUrl websiteURL;
    };
    static void setEnvironment(Environment environment);

    static constexpr int width = 540;
    static constexpr int height = 640;

    // Nothing without notes; otherwise opens the window or brings the open one forward.
    static void show();
    static ReleaseNotesWindowController* shared();

    explicit ReleaseNotesWindowController(const ReleaseNotes& notes);
    ~ReleaseNotesWindowController() override;

    // The window owns its controller: deleting the window deletes the controller.
    SecondaryWindow* window() const { return m_window; }
    ReleaseNotesBrowser* browser() const { return m_browser; }
    // The share menu while it is open.
    QMenu* shareMenu() const { return m_shareMenu; }

    // What a click on a link does (see the class comment).
    void linkActivated(const QUrl& url);

private:
    void share();
    void windowWillClose();

    SecondaryWindow* m_window = nullptr;
    ReleaseNotesBrowser* m_browser = nullptr;
    QMenu* m_shareMenu = nullptr;
};

}  // namespace orv
