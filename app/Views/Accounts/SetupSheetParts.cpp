/*
 * Supplies the shared building blocks of the setup pages as static functions that keep no state,
 * and the panel's painting. The label and button helpers set font, colour role and names in one
 * place, so the pages look alike. chooseKeyFile() runs the file dialog to its end before it
 * returns, starting in the folder that keyFileFolder() finds by trying candidates in order.
 */
#include "app/Views/Accounts/SetupSheetParts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/Views/Common/FileChooser.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/Typography.h"

namespace orv {

// Passing `widget` to the constructor installs the layout on it and makes it the owner, so the
// caller neither sets nor deletes the returned layout.
QVBoxLayout* SetupSheetParts::stack(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QPushButton* SetupSheetParts::button(const QString& text, const QString& objectName, qreal fontSize,
                                     QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    // Push buttons inside a dialog are auto-default unless told otherwise, and Return would then
    // press whichever of them has the focus.
    button->setAutoDefault(false);
    button->setFont(uiFont(fontSize));
    // Comes after setFont(), because the width is measured with the button's current font. Call
    // fitWidth() again whenever the title changes.
    fitWidth(button);
    return button;
}

void SetupSheetParts::fitWidth(QPushButton* button) {
    // Room around the title whatever it says (titles change: "Copy Command", "Copied").
    button->setMinimumWidth(std::max(80, button->fontMetrics().horizontalAdvance(button->text()) + 28));
}

RoleLabel* SetupSheetParts::label(const QString& text, ColorRole role, qreal size, QFont::Weight weight,
                                  QWidget* parent) {
    return new RoleLabel(text, uiFont(size, weight), ColorRoles::dynamic(role), parent);
}

// The label has no parent yet; the caller gives it one, usually by adding it to a layout.
RoleLabel* SetupSheetParts::wrapped(const QString& text, ColorRole role, qreal size, QFont::Weight weight) {
    RoleLabel* label = SetupSheetParts::label(text, role, size, weight);
    label->setWordWrap(true);
    return label;
}

QString SetupSheetParts::keyFileFolder() {
    // Keys are downloaded from App Store Connect: the desktop's download folder, as the environment
    // or the user's folder settings name it, else ~/Downloads, else the home folder.
    const QString named = qEnvironmentVariable("XDG_DOWNLOAD_DIR");
    if (!named.isEmpty() && QFileInfo(named).isDir()) return named;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) return downloads;
    const QString fallback = QDir::home().filePath(QStringLiteral("Downloads"));
    // The home folder is the last resort and is returned without a check.
    return QFileInfo(fallback).isDir() ? fallback : QDir::homePath();
}

std::optional<QString> SetupSheetParts::chooseKeyFile(QWidget* parent, const QString& message) {
    // The desktop's own chooser (native or through the portal) wherever the platform offers one.
    QFileDialog dialog(parent, message, keyFileFolder());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("API key (*.p8)"), QStringLiteral("All files (*)")});
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Use Key"));
    dialog.setWindowModality(Qt::WindowModal);
    FileChooser::dress(dialog, parent);
    // exec() waits in its own event loop. A cancelled dialog and an accepted one without a file
    // both come back as nullopt, so first() is not reached on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

void SetupPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a unit inwards keeps the 1 wide outline inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, ColorRoles::color(ColorRole::controlBackground, this));
    painter.strokePath(shape, QPen(ColorRoles::color(ColorRole::separator, this), 1));
}

}  // namespace orv
