#pragma once
// The export button in a graph's header: a toolbar button with the share symbol whose menu offers
// "Export PDF…" (a save dialog, then the page written there atomically) and "Open PDF" (the page
// written into a private temporary folder "Orvenna-Graph-<UUID>" and opened in the desktop's default
// viewer). Enabled exactly while it holds a document.
//
// The temporary folder lives until the next share starts, the button goes away or the application
// quits; a write that fails removes the folder it made. Failures show "Couldn’t share the graph." with
// the reason.
//
// Main thread.
#include <QToolButton>
#include <functional>
#include <optional>

#include "app/Models/GraphExportDocument.h"

namespace orv {

class GraphShareButton : public QToolButton {
    Q_OBJECT
public:
    explicit GraphShareButton(QWidget* parent = nullptr);
    ~GraphShareButton() override;

    void setDocument(const std::optional<GraphExportDocument>& document);
    const std::optional<GraphExportDocument>& document() const { return m_document; }

    void exportPDF();
    void openPDF();
    // Removes the temporary folder of the last "Open PDF", if any.
    void cleanUp();
    const QString& temporaryFolder() const { return m_temporaryFolder; }

    // Seams over the desktop, replaced by tests. The save dialog answers the chosen path, empty when
    // cancelled; the opener answers whether the viewer started.
    std::function<QString(QWidget* parent, const QString& proposedName)> chooseSavePath;
    std::function<bool(const QString& path)> openFile;
    std::function<void(QWidget* parent, const QString& reason)> showError;
    QString temporaryRoot;

    QAction* exportAction() const { return m_export; }
    QAction* openAction() const { return m_open; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void fail(const std::exception& error);
    void refreshIcons();

    std::optional<GraphExportDocument> m_document;
    QString m_temporaryFolder;
    QAction* m_export;
    QAction* m_open;
};

}  // namespace orv
