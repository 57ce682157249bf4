#pragma once
// The report window: one AI-written report (weekly, monthly or annual) rendered in a window of its
// own (1060 by 860, at least 680 by 400, its frame kept under "ReportWindow"), one window per report.
// Opening a report whose window is open brings that window forward. The toolbar's Save (Ctrl+S)
// saves the report as PDF, Markdown or plain text.
//
// The report is read once, when its window is built, and shown as a ReportDocument: its prose, its
// charts and its "At a Glance" block as pictures (with the app's icon and name and the subtitle).
// When the opener gives a chat action, the first "At a Glance" block is live instead: the text only
// reserves its space and a ReportHighlightsView with a working "Chat About This" button lies over
// it. The text is built again when the appearance, the width or the chat action changes, never
// narrower than 320 pixels of text. The saved PDF is always in light colours, at the page's
// printable width, with the report's own title and its figures without the banner. The Markdown and
// plain-text files hold the report's portable Markdown.
//
// The environment (the report store, usage signals, the frame's settings store) is set once by the
// application. Main thread only.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Model/Reports/ReportHighlights.h"
#include "app/Models/Common/Appearance.h"
#include "app/Models/Reports/ReportLoader.h"
#include "app/Models/Reports/ReportTitles.h"

class QAction;
class QFileDialog;
class QTextDocument;

namespace qsw {
class UserDefaults;
}

namespace orv {

class Analytics;
class MarkdownPageView;
class ReportHighlightsView;
class ReportStore;
class SecondaryWindow;

class ReportWindowController : public QObject {
    Q_OBJECT
public:
    struct Environment {
        ReportStore* reports = nullptr;
        Analytics* analytics = nullptr;
        qsw::UserDefaults* defaults = nullptr;
        ReportLoader::DemoReport demoReport;
        // The report as plain Markdown for the Markdown and plain-text files; empty: its portable
        // Markdown (ReportHighlightsMarkup).
        std::function<QString(const QString&)> portableMarkdown;
        // The app's icon for the highlights banner; empty: none.
        std::function<QImage(const TrackedApp&)> appIcon;
        // Calls `changed` with an app's id each time that app's icon arrives or changes, while
        // `context` lives; empty: icons never change while a report is open.
        std::function<void(QObject* context, std::function<void(const QString& appID)> changed)> watchIcons;
        // Shows the "no longer available" alert; empty: a warning message box.
        std::function<void(const QString& message, const QString& informativeText)> alert;
    };
    static void setEnvironment(Environment environment);

    static constexpr int width = 1060;
    static constexpr int height = 860;
    static constexpr int minimumTextWidth = 320;
    static constexpr const char* frameKey = "ReportWindow";

    struct OpenKey {
        QString appID;
        QString insightID;
        bool operator==(const OpenKey&) const = default;
    };

    // Sends "Report.opened", then brings the report's open window forward (taking the new chat action
    // and building its text again)
    // or reads the report and opens a window; a report that cannot be read shows "That report is no
    // longer available." and opens nothing.
    static void show(const Insight& insight, const TrackedApp& app, std::function<void()> onChat = {});
    // The open window's controller of a report, or none.
    static ReportWindowController* controller(const OpenKey& key);
    static int openCount();

    ReportWindowController(const Insight& insight, const TrackedApp& app, const QString& markdown,
                           std::function<void()> onChat);
    ~ReportWindowController() override;

    const OpenKey& openKey() const { return m_openKey; }
    const ReportTitles& titles() const { return m_titles; }
    const QString& markdown() const { return m_markdown; }
    const QString& portableMarkdown() const { return m_portableMarkdown; }
    // The window owns its controller: deleting the window deletes the controller.
    SecondaryWindow* window() const { return m_window; }
    MarkdownPageView* textView() const { return m_textView; }
    QAction* saveAction() const { return m_saveAction; }
    // The live "At a Glance" block over the text, or none (no chat action, or no block).
    ReportHighlightsView* highlightsView() const;

    // The shown document at a text width, in an appearance.
    void buildDocument(QTextDocument& document, Appearance appearance, double width) const;
    // The styled text of the PDF (light colours) and the text of the plain-text file.
    std::shared_ptr<QTextDocument> pdfText() const;
    QString plainText() const;
    // Opens the save dialog (the toolbar's Save and Ctrl+S).
    QFileDialog* saveDocument();

private:
    void windowWillClose();
    bool highlightsAreLive() const { return m_onChat && m_highlights; }
    // Replaces the live block (after the text was built).
    void placeHighlights();
    // Moves the live block onto the space its text reserves (in document coordinates).
    void positionHighlights();
    void moveHighlights(const QRectF& space);

    OpenKey m_openKey;
    TrackedApp m_app;
    QString m_markdown;
    QString m_portableMarkdown;
    ReportTitles m_titles;
    std::function<void()> m_onChat;
    std::optional<ReportHighlights> m_highlights;
    QPointer<ReportHighlightsView> m_highlightsView;
    QImage m_appIcon;
    SecondaryWindow* m_window = nullptr;
    MarkdownPageView* m_textView = nullptr;
    QAction* m_saveAction = nullptr;
};

}  // namespace orv
