/*
 * Keeps a static map from topic to open controller, through which show() finds a window to bring
 * forward or builds a missing one. The controller is a child of its window and takes its entry out
 * of the map on closing or on destruction, whichever comes first.
 */
#include "app/ViewControllers/Shell/HelpWindowController.h"

#include <QFile>
#include <map>

#include "app/Views/Common/MarkdownPageView.h"
#include "app/Views/Common/SecondaryWindow.h"

namespace orv {

namespace {

constexpr qreal kHelpInset = 24;

// The open windows' controllers; each is released when its window closes.
std::map<HelpTopic, HelpWindowController*>& openHelpWindows() {
    static std::map<HelpTopic, HelpWindowController*> windows;
    return windows;
}

}  // namespace

QString HelpWindowController::pageText(HelpTopic topic) {
    QFile file(QStringLiteral(":/help/%1.md").arg(helpTopicResourceName(topic)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

HelpWindowController* HelpWindowController::controller(HelpTopic topic) {
    const auto found = openHelpWindows().find(topic);
    return found == openHelpWindows().end() ? nullptr : found->second;
}

void HelpWindowController::show(HelpTopic topic) {
    HelpWindowController* open = controller(topic);
    if (!open) {
        open = new HelpWindowController(topic);
        // Registered here and not in the constructor: a controller built directly is not found by
        // controller(), so the removals below compare with this first.
        openHelpWindows()[topic] = open;
    }
    static_cast<SecondaryWindow*>(open->window())->bringForward();
}

HelpWindowController::HelpWindowController(HelpTopic topic) : m_topic(topic) {
    auto* window = new SecondaryWindow(true);
    m_window = window;
    setParent(window);
    window->setWindowTitle(helpTopicTitle(topic));
    window->setMinimumSize(360, 240);
    window->resize(width, height);
    m_textView = new MarkdownPageView(kHelpInset, window);
    m_textView->setAccessibleName(helpTopicTitle(topic));
    m_textView->setMarkdown(pageText(topic));
    window->setCentralWidget(m_textView);
    window->centre();
    connect(window, &SecondaryWindow::closed, this, &HelpWindowController::windowWillClose);
}

HelpWindowController::~HelpWindowController() {
    if (controller(m_topic) == this) openHelpWindows().erase(m_topic);
}

void HelpWindowController::windowWillClose() {
    // The entry goes at once while the deletion waits for the event loop, so a request in between
    // builds a new window instead of raising the closing one.
    if (controller(m_topic) == this) openHelpWindows().erase(m_topic);
    m_window->deleteLater();
}

}  // namespace orv
