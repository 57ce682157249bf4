#include "utils/ui/Alert.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <memory>

#include "utils/Check.h"
#include "utils/Dispatch.h"

namespace qsw {

namespace {

constexpr int kMinimumTextWidth = 360;

QMessageBox::Icon boxIcon(Alert::Icon icon) {
    switch (icon) {
        case Alert::Icon::none:
            return QMessageBox::NoIcon;
        case Alert::Icon::information:
            return QMessageBox::Information;
        case Alert::Icon::warning:
            return QMessageBox::Warning;
        case Alert::Icon::question:
            return QMessageBox::Question;
        case Alert::Icon::critical:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole boxRole(Alert::Button::Role role) {
    switch (role) {
        case Alert::Button::Role::accept:
            return QMessageBox::AcceptRole;
        case Alert::Button::Role::reject:
            return QMessageBox::RejectRole;
        case Alert::Button::Role::destructive:
            return QMessageBox::DestructiveRole;
        case Alert::Button::Role::action:
            return QMessageBox::ActionRole;
    }
    return QMessageBox::AcceptRole;
}

// The text wraps between words only: the label is at least as wide as its widest word (a web address,
// a path), as far as the screen has room, so that no word breaks across lines ("https://…/he" above
// "lp").
void keepWordsWhole(QLabel& label, const QString& text, const QWidget* window) {
    const QFontMetrics metrics(label.font());
    int widest = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word) + 1);
    if (widest <= kMinimumTextWidth) return;
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() * 2 / 3 : widest;
    label.setMinimumWidth(std::min(widest, room));
}

}  // namespace

Alert Alert::notice(Icon icon, const QString& message, const QString& informativeText, const QString& title) {
    Alert alert;
    alert.icon = icon;
    alert.message = message;
    alert.informativeText = informativeText;
    alert.title = title;
    return alert;
}

Alert Alert::confirmation(Icon icon, const QString& message, const QString& informativeText,
                          const QString& action, Button::Role actionRole, const QString& title) {
    Alert alert = notice(icon, message, informativeText, title);
    alert.buttons = {{action, actionRole}, {QStringLiteral("Cancel"), Button::Role::reject}};
    alert.defaultButton = actionRole == Button::Role::destructive ? 1 : 0;
    alert.escapeButton = 1;
    return alert;
}

QMessageBox* showAlert(const Alert& alert, QWidget* window, QObject* context,
                       std::function<void(int)> completion) {
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Part of its window: it takes the window's palette, also a window that keeps its own appearance
    // whatever the application's.
    box->setAttribute(Qt::WA_WindowPropagation);
    if (!alert.objectName.isEmpty()) box->setObjectName(alert.objectName);
    if (!alert.title.isEmpty()) box->setWindowTitle(alert.title);
    box->setIcon(boxIcon(alert.icon));
    // Messages carry error descriptions, names and answers from outside: both labels show them as plain
    // text (Qt would take a text that looks like markup as rich text, loading the images it names and
    // opening its links in the browser). The format is set before either text reaches its label.
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.message);
    if (!alert.informativeText.isEmpty()) {
        // The informative label exists only once it has a text: it is made with a text that cannot be
        // markup, made plain, and only then given the real one.
        box->setInformativeText(QStringLiteral(" "));
        auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        if (QSW_CHECK(informative)) {
            informative->setTextFormat(Qt::PlainText);
            informative->setOpenExternalLinks(false);
            box->setInformativeText(alert.informativeText);
            keepWordsWhole(*informative, alert.informativeText, window);
        }
    }
    // The message stands out as the first line, the informative text reads below it; both wrap within
    // a width that keeps a sentence on a few lines rather than many.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(kMinimumTextWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());

    const QList<Alert::Button> specified =
        alert.buttons.isEmpty() ? QList<Alert::Button>{{QStringLiteral("OK"), Alert::Button::Role::accept}}
                                : alert.buttons;
    QList<QPointer<QAbstractButton>> buttons;
    for (const Alert::Button& button : specified) {
        QPushButton* made = box->addButton(button.title, boxRole(button.role));
        made->setAccessibleName(button.title);
        buttons.append(made);
    }
    const bool single = buttons.size() == 1;
    if (alert.defaultButton >= 0 && alert.defaultButton < buttons.size())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons[alert.defaultButton].data()));
    else if (single)
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first().data()));
    if (alert.escapeButton >= 0 && alert.escapeButton < buttons.size())
        box->setEscapeButton(buttons[alert.escapeButton]);
    else if (single)
        box->setEscapeButton(buttons.first());

    if (completion) {
        // finished() comes once per close; the pending answer is taken so it can never run twice.
        auto pending = std::make_shared<std::function<void(int)>>(std::move(completion));
        QObject::connect(box, &QDialog::finished, context ? context : box, [box, buttons, pending](int) {
            if (!*pending) return;
            const auto answer = std::exchange(*pending, nullptr);
            // Closed by the window manager, the box counts its escape button as pressed (and sets it as
            // the clicked one only after this signal).
            QAbstractButton* pressed = box->clickedButton() ? box->clickedButton() : box->escapeButton();
            const qsizetype index = pressed ? buttons.indexOf(QPointer<QAbstractButton>(pressed)) : -1;
            runCallback("alert completion",
                        [&] { answer(index < 0 ? alertClosedWithoutButton : int(index)); });
        });
    }
    if (window) {
        box->open();
    } else {
        // open() would make it window-modal; with no window to hold it, the whole application waits.
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
    return box;
}

QMessageBox* showAlert(const QString& message, const QString& informativeText, QWidget* window,
                       QObject* context, std::function<void(int)> completion) {
    return showAlert(Alert::notice(Alert::Icon::none, message, informativeText, QString()), window, context,
                     std::move(completion));
}

}  // namespace qsw
