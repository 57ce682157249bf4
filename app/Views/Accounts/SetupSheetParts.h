#pragma once
// Small pieces the setup sheets build their pages from: a leading-aligned vertical stack, buttons of
// the footer and the pages, wrapping role labels, the key-file dialog, and the panel look (control
// background in a rounded rectangle of radius 8 stroked with the separator colour).
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/Views/Common/ColorRoles.h"

class QPushButton;
class QVBoxLayout;

namespace orv {

class RoleLabel;

class SetupSheetParts {
public:
    SetupSheetParts() = delete;

    // A vertical stack on `widget` without margins.
    static QVBoxLayout* stack(QWidget* widget, int spacing);
    // A button that is nobody's default unless made so; named for assistive technology after its text.
    static QPushButton* button(const QString& text, const QString& objectName, qreal fontSize,
                               QWidget* parent = nullptr);
    // A label in the role's colour (following the appearance) at `size` logical pixels.
    static RoleLabel* label(const QString& text, ColorRole role, qreal size,
                            QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr);
    // Gives the button room around its current title.
    static void fitWidth(QPushButton* button);
    static RoleLabel* wrapped(const QString& text, ColorRole role, qreal size,
                              QFont::Weight weight = QFont::Normal);
    // Asks for one key file with `message` as the dialog's title and "Use Key" as its button, in the
    // desktop's file chooser starting in keyFileFolder(), window-modal on `parent`; the path, or
    // nothing when cancelled.
    static std::optional<QString> chooseKeyFile(QWidget* parent, const QString& message);
    // Where a downloaded key is looked for first: XDG_DOWNLOAD_DIR, else the desktop's download
    // folder, else ~/Downloads, else the home folder (each only when it is a folder).
    static QString keyFileFolder();
};

// A widget drawn as a setup panel.
class SetupPanel : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orv
