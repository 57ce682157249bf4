#pragma once
// The export button in a graph's header: a toolbar button with the share symbol whose menu offers
// "Export PDF…" (a save dialog, then the page handed on to be written there) and "Open PDF" (the page
// handed on to be opened in the desktop's default viewer). Enabled exactly while it holds a document.
// It draws the page and writes nothing: GraphShareController writes and opens what it asks for.
//
// Failures show "Couldn’t share the graph." with the reason.
//
// Main thread. Each menu choice emits shareStarted, then at most one request.
#include <QToolButton>
#include <functional>
#include <optional>

#include "app/Models/Charts/GraphExportDocument.h"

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
    // The alert of a failed share, with `reason` as plain text.
    void showFailure(const QString& reason);

    // Seams over the desktop, replaced by tests. The save dialog answers the chosen path, empty when
    // cancelled.
    std::function<QString(QWidget* parent, const QString& proposedName)> chooseSavePath;
    std::function<void(QWidget* parent, const QString& reason)> showError;

    QAction* exportAction() const { return m_export; }
    QAction* openAction() const { return m_open; }

Q_SIGNALS:
    // A share was chosen: what an earlier one left behind can go.
    void shareStarted();
    // The page to write at `path`, chosen by the user.
    void exportRequested(const QString& path, const QByteArray& pdf);
    // The page to open, as `<fileName>.pdf`.
    void openRequested(const QString& fileName, const QByteArray& pdf);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcons();

    std::optional<GraphExportDocument> m_document;
    QAction* m_export;
    QAction* m_open;
};

}  // namespace orv
