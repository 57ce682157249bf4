/*
 * Shows a saved report in its own window, with at most one registered window for a pair of app id
 * and insight id. show() reports the opening to analytics, then either raises the window
 * registered under that pair or loads the markdown and builds a controller for it. The controller
 * is a child of its window, so it dies with it, and it leaves the registry as soon as the window
 * closes. The text on screen comes from a renderer callback that builds it for a given appearance
 * and width, while saving hands separately made texts to ReportExporter. Services come from one
 * shared environment, so setEnvironment() has to run before the show() that needs them.
 */
#include "app/ViewControllers/ReportWindowController.h"

#include <QAction>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <map>

#include "Model/Reports/ReportHighlightsMarkup.h"
#include "Services/Storage/ReportStore.h"
#include "app/Services/Analytics.h"
#include "app/ViewControllers/ReportExporter.h"
#include "app/Views/MarkdownDocument.h"
#include "app/Views/MarkdownPageView.h"
#include "app/Views/ReportDocument.h"
#include "app/Views/ReportTextDocument.h"
#include "app/Views/SecondaryWindow.h"
#include "app/Views/ShellIcons.h"
#include "utils/ui/Alert.h"

namespace orv {

namespace {

constexpr qreal kReportInset = 20;

ReportWindowController::Environment& reportWindowEnvironment() {
    static ReportWindowController::Environment environment;
    return environment;
}

// The registry owns nothing: it holds plain pointers, so an entry has to go before its controller
// does. windowWillClose() and the destructor both see to that.
std::map<std::pair<QString, QString>, ReportWindowController*>& openReportWindows() {
    static std::map<std::pair<QString, QString>, ReportWindowController*> windows;
    return windows;
}

// std::pair already has the ordering std::map needs. Two insights of one app get two entries, and
// so does one insight id under two apps.
std::pair<QString, QString> mapKey(const ReportWindowController::OpenKey& key) {
    return {key.appID, key.insightID};
}

}  // namespace

void ReportWindowController::setEnvironment(Environment environment) {
    reportWindowEnvironment() = std::move(environment);
}

// Looks up with find() because operator[] would insert a null entry for an unknown key, which
// openCount() would then count.
ReportWindowController* ReportWindowController::controller(const OpenKey& key) {
    const auto found = openReportWindows().find(mapKey(key));
    return found == openReportWindows().end() ? nullptr : found->second;
}

int ReportWindowController::openCount() {
    return int(openReportWindows().size());
}

void ReportWindowController::show(const Insight& insight, const TrackedApp& app,
                                  std::function<void()> onChat) {
    const Environment& environment = reportWindowEnvironment();
    // Sent before the lookup and the load, so raising a window that is already open counts as an
    // opening, and so does a report that turns out to be missing. An unset isDemo is sent as
    // "false".
    if (environment.analytics)
        environment.analytics->send(
            Analytics::Signal::reportOpened,
            {{QStringLiteral("cadence"), ReportTitles::cadenceParameter(insight)},
             {QStringLiteral("demo"),
              app.isDemo.value_or(false) ? QStringLiteral("true") : QStringLiteral("false")}});
    const OpenKey key{app.id, insight.id()};
    ReportWindowController* open = controller(key);
    if (open) {
        // The open window keeps its text and takes the newest chat action.
        open->m_onChat = std::move(onChat);
    } else {
        // Without a report store nothing is loaded, and the user gets the same alert as for a
        // missing file.
        const std::optional<QString> document =
            environment.reports
                ? ReportLoader::loadReport(insight, app, *environment.reports, environment.demoReport)
                : std::nullopt;
        if (!document) {
            const QString message = QStringLiteral("That report is no longer available.");
            const QString informative =
                QStringLiteral("Its file couldn’t be found. It may have been removed.");
            // An alert hook in the environment takes the place of the built-in alert, which gets
            // no parent because no report window exists yet.
            if (environment.alert) {
                environment.alert(message, informative);
            } else {
                qsw::showAlert(qsw::Alert::notice(qsw::Alert::Icon::warning, message, informative), nullptr);
            }
            return;
        }
        // No owner is kept here: the constructor makes the controller a child of the window it
        // creates. The key equals m_openKey, as both are built from the same two ids, so the later
        // erase finds this entry.
        open = new ReportWindowController(insight, app, *document, std::move(onChat));
        openReportWindows()[mapKey(key)] = open;
    }
    open->window()->bringForward();
}

ReportWindowController::ReportWindowController(const Insight& insight, const TrackedApp& app,
                                               const QString& markdown, std::function<void()> onChat)
    : m_openKey{app.id, insight.id()},
      m_app(app),
      m_markdown(markdown),
      m_titles(ReportTitles::of(insight, app.name)),
      m_onChat(std::move(onChat)) {
    const Environment& environment = reportWindowEnvironment();
    // Worked out once, as the markdown stays the same for the life of the window. The Markdown
    // file and the plain text are both made from it.
    m_portableMarkdown = environment.portableMarkdown ? environment.portableMarkdown(markdown)
                                                      : ReportHighlightsMarkup::portableMarkdown(markdown);
    if (environment.appIcon) m_appIcon = environment.appIcon(app);

    m_window = new SecondaryWindow(true);
    // Ties the controller's life to the window: the deleteLater() in windowWillClose() deletes
    // both.
    setParent(m_window);
    SecondaryWindow& window = *m_window;
    window.setWindowTitle(m_titles.windowTitle);
    window.setMinimumSize(680, 400);
    window.resize(width, height);
    m_textView = new MarkdownPageView(kReportInset, &window);
    m_textView->setAccessibleName(m_titles.windowTitle);
    m_textView->setMinimumTextWidth(minimumTextWidth);
    window.setCentralWidget(m_textView);

    auto* toolbar = new QToolBar(QStringLiteral("Report"), &window);
    toolbar->setObjectName(QStringLiteral("ReportToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Together with the blocked context menu this leaves the user no menu entry for hiding the
    // toolbar, and with it the Save button.
    toolbar->toggleViewAction()->setVisible(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // An empty widget that takes up the free width and so pushes Save to the far end.
    auto* space = new QWidget(toolbar);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(space);
    m_saveAction = new QAction(QStringLiteral("Save"), &window);
    m_saveAction->setObjectName(QStringLiteral("save"));
    m_saveAction->setToolTip(QStringLiteral("Save this report as PDF, Markdown, or plain text"));
    m_saveAction->setShortcuts({QKeySequence::Save, QKeySequence::SaveAs});
    m_saveAction->setIcon(ShellIcons::icon(QStringLiteral("square.and.arrow.down"), &window));
    toolbar->addAction(m_saveAction);
    if (QWidget* button = toolbar->widgetForAction(m_saveAction)) {
        button->setAccessibleName(QStringLiteral("Save"));
        button->setAccessibleDescription(m_saveAction->toolTip());
        button->setFocusPolicy(Qt::TabFocus);
    }
    window.addToolBar(Qt::TopToolBarArea, toolbar);
    connect(m_saveAction, &QAction::triggered, this, [this] { saveDocument(); });

    // The size set above stands as the default before this call. When it returns false, the window
    // is centred instead.
    if (!window.setFrameAutosave(environment.defaults, QString::fromLatin1(frameKey))) window.centre();
    connect(&window, &SecondaryWindow::closed, this, &ReportWindowController::windowWillClose);
    connect(&window, &SecondaryWindow::appearanceChanged, this, [this] {
        m_saveAction->setIcon(ShellIcons::icon(QStringLiteral("square.and.arrow.down"), m_window));
    });
    m_textView->setDocument(new ReportTextDocument(m_textView));
    m_textView->setRenderer([this](QTextDocument& document, Appearance appearance, double textWidth) {
        buildDocument(document, appearance, textWidth);
    });
}

void ReportWindowController::buildDocument(QTextDocument& document, Appearance appearance,
                                           double width) const {
    ReportDocument::Options options;
    options.markdown = m_markdown;
    options.appearance = appearance;
    options.appName = m_app.name;
    options.appIcon = m_appIcon;
    // A view narrower than minimumTextWidth still gets text laid out at that minimum; wider values
    // pass through unchanged.
    options.width = std::max<double>(minimumTextWidth, width);
    options.reportSubtitle = m_titles.subtitle;
    ReportDocument::build(document, options);
}

ReportWindowController::~ReportWindowController() {
    // Covers a window destroyed without a close. The comparison with this matters after a close:
    // deletion is deferred, so the same report may already be open again under this key, and that
    // newer entry must stay.
    if (controller(m_openKey) == this) openReportWindows().erase(mapKey(m_openKey));
}

std::shared_ptr<QTextDocument> ReportWindowController::pdfText() const {
    // The PDF keeps the report's own title and draws its highlights without the banner.
    auto document = std::make_shared<QTextDocument>();
    // Appearance, app name, icon and subtitle keep their defaults, so the window's current look is
    // not carried into the file.
    ReportDocument::Options options;
    options.markdown = m_markdown;
    options.width = ReportExporter::printableWidth(ReportExporter::printInfo());
    ReportDocument::build(*document, options);
    return document;
}

QString ReportWindowController::plainText() const {
    QTextDocument document;
    MarkdownDocument::render(document, m_portableMarkdown, Appearance::light);
    return document.toPlainText();
}

QFileDialog* ReportWindowController::saveDocument() {
    if (!m_window) return nullptr;
    // Both texts are made before the dialog opens, whichever format is picked later.
    return ReportExporter::saveReport(m_titles.documentName, m_portableMarkdown, pdfText(), plainText(),
                                      m_window);
}

void ReportWindowController::windowWillClose() {
    if (controller(m_openKey) == this) openReportWindows().erase(mapKey(m_openKey));
    // Deferred because this runs inside the window's own closed signal; deleting the sender here
    // would pull it away under its caller. The registry entry is already gone, so a show() in
    // between builds a new window.
    m_window->deleteLater();
}

}  // namespace orv
