/*
 * Renders the held graph document to PDF bytes when a menu entry is chosen and passes them on by
 * signal. Both entries follow one path: return without a document, emit shareStarted, render, then
 * emit the request for saving or opening. A std::exception thrown after shareStarted is caught in
 * the same method and ends in showFailure. The save dialog and the alert sit behind std::function
 * members that the constructor fills with the desktop versions.
 */
#include "app/Views/Charts/GraphShareButton.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>

#include "app/Views/Charts/GraphExport.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/FileChooser.h"
#include "app/Views/Common/SymbolIcons.h"
#include "utils/Error.h"
#include "utils/ui/Alert.h"

namespace orv {

GraphShareButton::GraphShareButton(QWidget* parent)
    : QToolButton(parent), m_export(nullptr), m_open(nullptr) {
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
    // No document is held yet; setDocument keeps the enabled state in step with m_document from
    // here on.
    setEnabled(false);
    refreshIcons();

    chooseSavePath = [](QWidget* owner, const QString& proposedName) {
        QFileDialog dialog(owner, QStringLiteral("Export PDF"), QDir::home().filePath(proposedName),
                           QStringLiteral("PDF (*.pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setWindowModality(Qt::WindowModal);
        FileChooser::dress(dialog, owner);
        // Cancelling and accepting with nothing selected both give an empty string, which
        // exportPDF takes as cancelled.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    showError = [](QWidget* owner, const QString& reason) {
        qsw::showAlert(qsw::Alert::notice(qsw::Alert::Icon::warning,
                                          QStringLiteral("Couldn\u2019t share the graph."), reason),
                       owner ? owner->window() : nullptr);
    };
}

GraphShareButton::~GraphShareButton() = default;

void GraphShareButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // The icons are tinted with the label colour when they are made, so a palette change needs
    // them made anew.
    if (event->type() == QEvent::PaletteChange) refreshIcons();
}

void GraphShareButton::refreshIcons() {
    setIcon(SymbolIcons::tintedIcon(QStringLiteral("square.and.arrow.up"), 16, ColorRole::label, this));
    m_export->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("square.and.arrow.down"), 16, ColorRole::label, this));
    m_open->setIcon(SymbolIcons::tintedIcon(QStringLiteral("doc.richtext"), 16, ColorRole::label, this));
}

void GraphShareButton::setDocument(const std::optional<GraphExportDocument>& document) {
    m_document = document;
    setEnabled(document.has_value());
}

void GraphShareButton::showFailure(const QString& reason) {
    if (showError) showError(this, reason);
}

void GraphShareButton::exportPDF() {
    if (!m_document) return;
    Q_EMIT shareStarted();
    try {
        // Rendering comes before the dialog, so a page that fails to render raises the alert
        // without asking for a path. It also fixes the bytes: the dialog runs its own event loop,
        // during which setDocument may replace m_document.
        const QByteArray pdf = GraphExport::pdfData(*m_document);
        const QString path = chooseSavePath
                                 ? chooseSavePath(this, m_document->fileName() + QStringLiteral(".pdf"))
                                 : QString();
        if (path.isEmpty()) return;
        Q_EMIT exportRequested(path, pdf);
    } catch (const std::exception& error) {
        showFailure(qsw::describe(error));
    }
}

void GraphShareButton::openPDF() {
    if (!m_document) return;
    Q_EMIT shareStarted();
    try {
        // pdfData runs while the arguments are evaluated, so if it throws, openRequested is not
        // emitted.
        Q_EMIT openRequested(m_document->fileName(), GraphExport::pdfData(*m_document));
    } catch (const std::exception& error) {
        showFailure(qsw::describe(error));
    }
}

}  // namespace orv
