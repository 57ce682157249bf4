#pragma once
// The one way the programs ask or tell something in a message box: showAlert() builds a QMessageBox
// from an Alert (message, informative text, icon, buttons with their roles, which button Return and
// which Escape press) and shows it without blocking: window-modal over `window` (a sheet of that
// window), or application-modal when there is none. It returns at once with the box, which deletes
// itself once closed; the answer arrives later through the completion.
//
// The completion gets the index (in `buttons`) of the button that closed the box (Escape counts as the
// escape button), or -1 when the box was closed some other way. It runs exactly once, after the box
// has closed, on the main thread, unless `context` is destroyed first; what it throws is logged and
// goes no further. Nothing runs inline: a caller that must wait for the answer continues in the
// completion.
//
// Main thread.
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>

namespace qsw {

class Alert {
public:
    enum class Icon { none, information, warning, question, critical };

    struct Button {
        enum class Role {
            accept,       // does what was asked
            reject,       // leaves things as they are (Cancel)
            destructive,  // does what was asked and it cannot be undone
            action,       // a further choice
        };
        QString title;
        Role role = Role::accept;
    };

    // The first line, in bold.
    QString message;
    // The smaller text below it; none when empty.
    QString informativeText;
    // The window's title; empty leaves the application's name.
    QString title;
    Icon icon = Icon::none;
    // In the order given; none gives one "OK" button.
    QList<Button> buttons;
    // The buttons Return and Escape press, by index; -1 lets Qt choose (the first accepting button, and
    // the one cancelling button). A single button is both.
    int defaultButton = -1;
    int escapeButton = -1;
    // The box's object name, for finding it from tests and accessibility tools.
    QString objectName;

    // One "OK" button, pressed by Return and Escape alike.
    static Alert notice(Icon icon, const QString& message, const QString& informativeText,
                        const QString& title = QStringLiteral("Orvenna"));
    // `action` and Cancel, Cancel pressed by Escape. An accepting action is the default button; a
    // destructive one leaves Cancel as the default, so Return never destroys.
    static Alert confirmation(Icon icon, const QString& message, const QString& informativeText,
                              const QString& action, Button::Role actionRole = Button::Role::accept,
                              const QString& title = {});
};

// The answer index of a box closed without a button.
constexpr int alertClosedWithoutButton = -1;

QMessageBox* showAlert(const Alert& alert, QWidget* window, QObject* context = nullptr,
                       std::function<void(int button)> completion = {});

// A notice with one "OK" button, no icon and the informative text (empty when absent).
QMessageBox* showAlert(const QString& message, const QString& informativeText, QWidget* window,
                       QObject* context = nullptr, std::function<void(int button)> completion = {});

}  // namespace qsw
