/*
 * Shows a saved report in its own window and lays a live highlights view over a gap kept free in
 * the text. show() raises the window registered for the app and insight, or loads the markdown and
 * builds a new controller. Each render runs buildDocument(), and the text view's rendered signal
 * then leads to placeHighlights(), which finds the gap and puts a fresh view there; scrolling
 * moves that view through positionHighlights(). highlightsAreLive() decides between this view and
 * highlights drawn into the text. The controller belongs to its window and leaves the shared
 * registry on closing, and setEnvironment() has to run before the show() that needs its services.
 */
#include "app/ViewControllers/Reports/ReportWindowController.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <map>

#include "Model/Reports/ReportHighlightsMarkup.h"
#include "Services/Storage/ReportStore.h"
#include "app/Services/Common/Analytics.h"
#include "app/ViewControllers/Reports/ReportExporter.h"
#include "app/Views/Common/MarkdownDocument.h"
#include "app/Views/Common/MarkdownPageView.h"
#include "app/Views/Common/SecondaryWindow.h"
#include "app/Views/Common/UndrawnAttachment.h"
#include "app/Views/Reports/ReportDocument.h"
#include "app/Views/Reports/ReportHighlightsView.h"
#include "app/Views/Reports/ReportTextDocument.h"
#include "app/Views/Shell/ShellIcons.h"
#include "utils/Dispatch.h"
#include "utils/ui/Alert.h"

namespace orv {

namespace {

constexpr qreal kReportInset = 20;

// Created on first use and kept until the process ends. Most hooks in it may be unset, and the
// code tests those before calling them.
ReportWindowController::Environment& reportWindowEnvironment() {
    static ReportWindowController::Environment environment;
    return environment;
}

// Plain pointers without ownership: closing and destruction both take the entry out, so a lookup
// does not meet a dead controller.
std::map<std::pair<QString, QString>, ReportWindowController*>& openReportWindows() {
    static std::map<std::pair<QString, QString>, ReportWindowController*> windows;
    return windows;
}

std::pair<QString, QString> mapKey(const ReportWindowController::OpenKey& key) {
    return {key.appID, key.insightID};
}

// The space the text reserves for the live highlights, in document coordinates: the first undrawn
// attachment, which reports carry right after their title, ahead of every chart.
std::optional<QRectF> reservedSpace(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Skips ordinary text and other inline objects; the first match ends the search.
            if (format.objectType() != UndrawnAttachment::objectType) continue;
            const QSizeF size = format.property(UndrawnAttachment::sizeProperty).toSizeF();
            const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
            const QTextLayout* layout = block.layout();
            // Fragment positions count from the start of the document and the layout's from the
            // start of the block: a fragment at 120 in a block at 118 is at 2.
            const int inBlock = fragment.position() - block.position();
            const QTextLine line = layout ? layout->lineForTextPosition(inBlock) : QTextLine();
            // A block that has not been laid out has no line to measure, so the caller is told
            // there is no space instead of getting a wrong place. With a block at y 40, a line at
            // 0 with ascent 300 and an object 280 high, the top is 40 + 0 + 300 - 280 = 60.
            if (!line.isValid()) return std::nullopt;
            // An inline object stands on its line's baseline.
            return QRectF(blockRect.x() + line.cursorToX(inBlock),
                          blockRect.y() + line.y() + line.ascent() - size.height(), size.width(),
                          size.height());
        }
    }
    return std::nullopt;
}

}  // namespace

void ReportWindowController::setEnvironment(Environment environment) {
    // Replaces the whole environment. Windows already open keep the icon and portable markdown
    // they took from the former one.
    reportWindowEnvironment() = std::move(environment);
}

ReportWindowController* ReportWindowController::controller(const OpenKey& key) {
    const auto found = openReportWindows().find(mapKey(key));
    // Null means that no window is registered for this report.
    return found == openReportWindows().end() ? nullptr : found->second;
}

int ReportWindowController::openCount() {
    return int(openReportWindows().size());
}

void ReportWindowController::show(const Insight& insight, const TrackedApp& app,
                                  std::function<void()> onChat) {
    const Environment& environment = reportWindowEnvironment();
    // Comes ahead of the lookup, so each call is reported, whether it opens a window, raises one
    // or ends in the alert.
    if (environment.analytics)
        environment.analytics->send(
            Analytics::Signal::reportOpened,
            {{QStringLiteral("cadence"), ReportTitles::cadenceParameter(insight)},
             {QStringLiteral("demo"),
              app.isDemo.value_or(false) ? QStringLiteral("true") : QStringLiteral("false")}});
    const OpenKey key{app.id, insight.id()};
    ReportWindowController* open = controller(key);
    if (open) {
        // The new action is stored before the rebuild, so the text and the highlights view are
        // remade with it in place.
        open->m_onChat = std::move(onChat);
        open->m_textView->rebuild();
    } else {
        const std::optional<QString> document =
            environment.reports
                ? ReportLoader::loadReport(insight, app, *environment.reports, environment.demoReport)
                : std::nullopt;
        // Covers both a report that could not be loaded and an environment without a store.
        // Nothing has been registered by then, so a later show() tries again.
        if (!document) {
            const QString message = QStringLiteral("That report is no longer available.");
            const QString informative =
                QStringLiteral("Its file couldn’t be found. It may have been removed.");
            if (environment.alert) {
                environment.alert(message, informative);
            } else {
                qsw::showAlert(qsw::Alert::notice(qsw::Alert::Icon::warning, message, informative), nullptr);
            }
            return;
        }
        open = new ReportWindowController(insight, app, *document, std::move(onChat));
        // Registered after construction. The window owns the controller, and this entry is how the
        // next show() finds it.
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
    m_portableMarkdown = environment.portableMarkdown ? environment.portableMarkdown(markdown)
                                                      : ReportHighlightsMarkup::portableMarkdown(markdown);
    if (environment.appIcon) m_appIcon = environment.appIcon(app);
    // The first block with highlights wins and later ones are ignored. In a report without such a
    // block m_highlights stays unset.
    for (const ReportHighlightsMarkup::Block& block : ReportHighlightsMarkup::blocks(markdown))
        if (block.highlights) {
            m_highlights = block.highlights;
            break;
        }

    m_window = new SecondaryWindow(true);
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
    toolbar->toggleViewAction()->setVisible(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* space = new QWidget(toolbar);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(space);
    m_saveAction = new QAction(QStringLiteral("Save"), &window);
    m_saveAction->setObjectName(QStringLiteral("save"));
    m_saveAction->setToolTip(QStringLiteral("Save this report as PDF, Markdown, or plain text"));
    m_saveAction->setShortcuts({QKeySequence::Save, QKeySequence::SaveAs});
    m_saveAction->setIcon(ShellIcons::icon(QStringLiteral("square.and.arrow.down"), &window));
    toolbar->addAction(m_saveAction);
    // The accessible name and description are put on the button, since the toolbar shows an icon
    // alone. Qt::TabFocus lets the keyboard reach it without a click taking the focus from the
    // text.
    if (QWidget* button = toolbar->widgetForAction(m_saveAction)) {
        button->setAccessibleName(QStringLiteral("Save"));
        button->setAccessibleDescription(m_saveAction->toolTip());
        button->setFocusPolicy(Qt::TabFocus);
    }
    window.addToolBar(Qt::TopToolBarArea, toolbar);
    connect(m_saveAction, &QAction::triggered, this, [this] { saveDocument(); });

    if (!window.setFrameAutosave(environment.defaults, QString::fromLatin1(frameKey))) window.centre();
    connect(&window, &SecondaryWindow::closed, this, &ReportWindowController::windowWillClose);
    // The icon is made for the window's present look, so it has to be made again when that
    // changes.
    connect(&window, &SecondaryWindow::appearanceChanged, this, [this] {
        m_saveAction->setIcon(ShellIcons::icon(QStringLiteral("square.and.arrow.down"), m_window));
    });
    m_textView->setDocument(new ReportTextDocument(m_textView));
    // Connected before the renderer is set, so a render started from setRenderer() would also be
    // followed by placement.
    connect(m_textView, &MarkdownPageView::rendered, this, &ReportWindowController::placeHighlights);
    // The highlights view is placed from the scroll values, so a change in either direction has to
    // place it again.
    connect(m_textView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ReportWindowController::positionHighlights);
    connect(m_textView->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &ReportWindowController::positionHighlights);
    m_textView->setRenderer([this](QTextDocument& document, Appearance appearance, double textWidth) {
        buildDocument(document, appearance, textWidth);
    });
    // An icon that arrives after the window opened (the first run, a fetch still under way) takes the
    // placeholder's place at once.
    if (environment.watchIcons && environment.appIcon)
        environment.watchIcons(this, [this, icon = environment.appIcon](const QString& appID) {
            if (appID != m_app.id) return;
            // Stored before the rebuild, because buildDocument() and placeHighlights() both read
            // m_appIcon.
            m_appIcon = icon(m_app);
            m_textView->rebuild();
        });
}

void ReportWindowController::buildDocument(QTextDocument& document, Appearance appearance,
                                           double width) const {
    ReportDocument::Options options;
    options.markdown = m_markdown;
    options.appearance = appearance;
    options.appName = m_app.name;
    options.appIcon = m_appIcon;
    options.width = std::max<double>(minimumTextWidth, width);
    options.reportSubtitle = m_titles.subtitle;
    // The two flags are opposites: live highlights get an empty gap, others are drawn into the
    // text. Setting both alike would show the highlights twice or not at all.
    options.chatPlaceholder = highlightsAreLive();
    options.drawsHighlights = !highlightsAreLive();
    ReportDocument::build(document, options);
}

// Null until a view has been placed, and again when a render ends without one.
ReportHighlightsView* ReportWindowController::highlightsView() const {
    return m_highlightsView;
}

void ReportWindowController::placeHighlights() {
    if (m_highlightsView) {
        // Not deleted here: its own button may be the one that led to this rebuild.
        m_highlightsView->hide();
        m_highlightsView->deleteLater();
        // Cleared before the early returns below, so positionHighlights() does not move a view
        // that is about to be deleted.
        m_highlightsView = nullptr;
    }
    if (!highlightsAreLive()) return;
    const std::optional<QRectF> space = reservedSpace(*m_textView->document());
    if (!space) return;
    // Reads m_highlights without a test, so highlightsAreLive() may be true only while it is set.
    ReportHighlightsView::Content content{*m_highlights, m_app.name, m_appIcon, m_titles.subtitle, true};
    // A child of the viewport, so it is clipped to the visible text area and placed in that area's
    // coordinates. Its width is that of the gap.
    m_highlightsView = new ReportHighlightsView(std::move(content), space->width(), m_textView->viewport());
    connect(m_highlightsView, &ReportHighlightsView::chatRequested, this, [this] {
        // A copy: the action may open this report again, which replaces it.
        const std::function<void()> chat = m_onChat;
        if (chat) qsw::runCallback("report chat action", chat);
    });
    // Its button comes right after the text in the Tab order, as it lies in the text.
    if (QWidget* button = m_highlightsView->chatButton()) QWidget::setTabOrder(m_textView, button);
    // Placed before it is shown, so it does not appear in the corner first.
    moveHighlights(*space);
    m_highlightsView->show();
}

void ReportWindowController::positionHighlights() {
    if (!m_highlightsView) return;
    // The gap is looked up afresh on every scroll, so no stored rectangle can fall behind the
    // layout. When it cannot be found the view stays where it is.
    if (const std::optional<QRectF> space = reservedSpace(*m_textView->document())) moveHighlights(*space);
}

void ReportWindowController::moveHighlights(const QRectF& space) {
    const QPoint scrolled(m_textView->horizontalScrollBar()->value(),
                          m_textView->verticalScrollBar()->value());
    // Document position less scroll offset: a gap at (20, 60) with the text scrolled down by 100
    // puts the view at (20, -40), partly above the visible area.
    m_highlightsView->move(space.topLeft().toPoint() - scrolled);
}

ReportWindowController::~ReportWindowController() {
    // Acts when the window is destroyed without a close. After a close the key may already belong
    // to a newer controller, which the comparison leaves registered.
    if (controller(m_openKey) == this) openReportWindows().erase(mapKey(m_openKey));
}

std::shared_ptr<QTextDocument> ReportWindowController::pdfText() const {
    // The PDF keeps the report's own title and draws its highlights without the banner.
    auto document = std::make_shared<QTextDocument>();
    ReportDocument::Options options;
    options.markdown = m_markdown;
    // Laid out for the paper and not for the window, so the window's size has no effect on the
    // PDF.
    options.width = ReportExporter::printableWidth(ReportExporter::printInfo());
    ReportDocument::build(*document, options);
    return document;
}

QString ReportWindowController::plainText() const {
    QTextDocument document;
    // Rendered into a scratch document just to get the characters without the markdown signs; the
    // appearance does not show in the result.
    MarkdownDocument::render(document, m_portableMarkdown, Appearance::light);
    return document.toPlainText();
}

QFileDialog* ReportWindowController::saveDocument() {
    if (!m_window) return nullptr;
    // The PDF text and plain text are finished before the dialog opens, so the save does not
    // depend on this controller afterwards.
    return ReportExporter::saveReport(m_titles.documentName, m_portableMarkdown, pdfText(), plainText(),
                                      m_window);
}

void ReportWindowController::windowWillClose() {
    // Taken out at once, while the deletion waits for the event loop, because this is called from
    // a signal of the window itself. A show() in between finds no entry and opens a new window.
    if (controller(m_openKey) == this) openReportWindows().erase(mapKey(m_openKey));
    m_window->deleteLater();
}

}  // namespace orv
