#pragma once
// The help pages' windows: one window per topic (520 by 440, at least 360 by 240), titled for its
// topic, showing the topic's Markdown page read-only and selectable. Asking for a topic whose window
// is open brings that window forward; closing a window forgets it, and the next request builds a new
// one. The Help menu and the Insights tab's help cards open them.
//
// Main thread only.
#include <QObject>

#include "app/Models/Shell/HelpTopic.h"

class QWidget;

namespace orv {

class MarkdownPageView;

class HelpWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int width = 520;
    static constexpr int height = 440;

    // Opens or brings forward the topic's window.
    static void show(HelpTopic topic);
    // The open window's controller of a topic, or none.
    static HelpWindowController* controller(HelpTopic topic);
    // The page's Markdown (empty when the resource is missing).
    static QString pageText(HelpTopic topic);

    explicit HelpWindowController(HelpTopic topic);
    ~HelpWindowController() override;

    HelpTopic topic() const { return m_topic; }
    // The window owns its controller: deleting the window deletes the controller.
    QWidget* window() const { return m_window; }
    MarkdownPageView* textView() const { return m_textView; }

private:
    void windowWillClose();

    HelpTopic m_topic;
    QWidget* m_window = nullptr;
    MarkdownPageView* m_textView = nullptr;
};

}  // namespace orv
