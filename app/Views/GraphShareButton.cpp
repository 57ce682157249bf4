/*
 * Turns the graph document it holds into a PDF, either saved where the user chooses or written to
 * a temporary folder and opened. Both actions first drop the folder of the previous opening, then
 * render, and both pass exceptions through fail() to showError. m_temporaryFolder names the one
 * folder the button has to remove.
 */
#include "app/Views/GraphShareButton.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QUrl>

#include "app/Views/ColorRoles.h"
#include "app/Views/GraphExport.h"
#include "app/Views/SymbolIcons.h"
#include "utils/AtomicFile.h"
#include "utils/Error.h"
#include "utils/ui/Alert.h"

namespace orv {

GraphShareButton::GraphShareButton(QWidget* parent)
    : QToolButton(parent), temporaryRoot(QDir::tempPath()), m_export(nullptr), m_open(nullptr) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    setToolTip(QStringLiteral("Share or export this graph as a PDF"));
    setAccessibleName(QStringLiteral("Share graph"));
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    m_export = menu->addAction(QStringLiteral("Export PDF\u2026"));
    m_open = menu->addAction(QStringLiteral("Open PDF"));
    connect(m_export, &QAction::triggered, this, &GraphShareButton::exportPDF);
    connect(m_open, &QAction::triggered, this, &GraphShareButton::openPDF);
    setMenu(menu);
    setEnabled(false);
    // The menu's actions must exist by now, because refreshIcons() sets their icons as well as the
    // button's.
    refreshIcons();

    chooseSavePath = [](QWidget* owner, const QString& proposedName) {
        return QFileDialog::getSaveFileName(owner, QStringLiteral("Export PDF"),
                                            QDir::home().filePath(proposedName),
                                            QStringLiteral("PDF (*.pdf)"));
    };
    openFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    showError = [](QWidget* owner, const QString& reason) {
        qsw::showAlert(qsw::Alert::notice(qsw::Alert::Icon::warning,
                                          QStringLiteral("Couldn\u2019t share the graph."), reason),
                       owner ? owner->window() : nullptr);
    };
    // The application can quit before this button is destroyed, so the folder is also removed on
    // this signal. The destructor's later call then finds the name already cleared.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &GraphShareButton::cleanUp);
}

GraphShareButton::~GraphShareButton() {
    cleanUp();
}

void GraphShareButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // The tint is baked into the icons, so they have to be made again when the palette changes.
    if (event->type() == QEvent::PaletteChange) refreshIcons();
}

void GraphShareButton::refreshIcons() {
    const QColor tint = ColorRoles::color(ColorRole::label, this);
    setIcon(SymbolIcons::tintedIcon(QStringLiteral("square.and.arrow.up"), 16, tint));
    m_export->setIcon(SymbolIcons::tintedIcon(QStringLiteral("square.and.arrow.down"), 16, tint));
    m_open->setIcon(SymbolIcons::tintedIcon(QStringLiteral("doc.richtext"), 16, tint));
}

void GraphShareButton::setDocument(const std::optional<GraphExportDocument>& document) {
    m_document = document;
    setEnabled(document.has_value());
}

void GraphShareButton::cleanUp() {
    GraphExport::removeTemporary(m_temporaryFolder);
    m_temporaryFolder.clear();
}

void GraphShareButton::fail(const std::exception& error) {
    if (showError) showError(this, qsw::describe(error));
}

void GraphShareButton::exportPDF() {
    if (!m_document) return;
    cleanUp();
    try {
        const QByteArray pdf = GraphExport::pdfData(*m_document);
        // Rendering comes before the dialog, so a graph that cannot be rendered is reported
        // without asking for a name first. An unset chooseSavePath counts as a cancelled dialog.
        const QString path = chooseSavePath
                                 ? chooseSavePath(this, m_document->fileName() + QStringLiteral(".pdf"))
                                 : QString();
        // Cancelling is not a failure and shows no message.
        if (path.isEmpty()) return;
        qsw::AtomicFile::write(path, pdf);
    } catch (const std::exception& error) {
        fail(error);
    }
}

void GraphShareButton::openPDF() {
    if (!m_document) return;
    cleanUp();
    try {
        const QByteArray pdf = GraphExport::pdfData(*m_document);
        QString folder;
        const QString path = GraphExport::writeTemporary(temporaryRoot, m_document->fileName(), pdf, folder);
        // Stored only once the write has succeeded, as writeTemporary() removes its own folder
        // when it throws. The folder stays after this method returns because the viewer may still
        // be reading the file.
        m_temporaryFolder = folder;
        // When no viewer starts, the file has no further use and its folder goes at once. The
        // throw lands in the catch below, so this case is reported like a failed write. An unset
        // openFile skips the check and keeps the file.
        if (openFile && !openFile(path)) {
            cleanUp();
            throw qsw::Error(QStringLiteral("No application could open the PDF."));
        }
    } catch (const std::exception& error) {
        fail(error);
    }
}

}  // namespace orv
