#include "app/Views/Common/FileChooser.h"

#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

#include "utils/Dispatch.h"

namespace orv {

namespace {

// Fits the columns of Qt's own dialog once it has shown: its widgets exist only when no chooser of
// the desktop's was taken, and it restores its last header layout as it shows.
class ColumnFit final : public QObject {
public:
    static constexpr const char* name = "orvFileChooserColumns";

    explicit ColumnFit(QFileDialog& dialog) : QObject(&dialog), m_dialog(&dialog) {
        setObjectName(QString::fromLatin1(name));
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type first: the dialog's own teardown sends its last events (a child removed) from its
        // QWidget part, when it is no longer a QFileDialog to compare with.
        if (event->type() == QEvent::Show && watched == m_dialog.data())
            qsw::mainAsync(this, [this] {
                if (m_dialog) fit(*m_dialog);
            });
        return false;
    }

private:
    static void fit(QFileDialog& dialog) {
        auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!tree) return;
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }

    QPointer<QFileDialog> m_dialog;
};

}  // namespace

void FileChooser::dress(QFileDialog& dialog, const QWidget* over) {
    if (const QWidget* window = over ? over->window() : nullptr) {
        // Every role as the window shows it. A sheet's palette comes from its owner window and marks
        // no role as its own, and a palette that marks none resolves to the application's whole.
        QPalette palette = window->palette();
        palette.setResolveMask(~QPalette::ResolveMask(0));
        dialog.setPalette(palette);
    }
    QSize size = dialog.size().expandedTo(QSize(minimumWidth, minimumHeight));
    const QWidget* anchor = over ? over->window() : nullptr;
    if (const QScreen* screen =
            anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog.resize(size);
    if (!dialog.findChild<QObject*>(QString::fromLatin1(ColumnFit::name), Qt::FindDirectChildrenOnly))
        new ColumnFit(dialog);
}

}  // namespace orv
