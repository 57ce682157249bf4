/*
 * Builds the dialog that asks for the key and turns however it ends into a single call of the
 * completion. The two buttons merely accept or reject the dialog; the finished() handler reads the
 * field, empties it and hands over the result. With a window the function returns while the dialog
 * is still open, so the completion lives in shared state that the handler holds. Without one,
 * exec() runs its own event loop and the handler has already run when the function returns.
 */
#include "app/Views/AI/OpenRouterKeyAlert.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/Views/Common/Typography.h"
#include "utils/Dispatch.h"
#include "utils/ui/PlainText.h"

namespace orv {

QDialog* promptForOpenRouterKey(QWidget* window, bool isChange,
                                std::function<void(std::optional<QString>)> completion) {
    auto* dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString title =
        isChange ? QStringLiteral("Change OpenRouter API Key") : QStringLiteral("Add OpenRouter API Key");
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(8);
    auto* message = qsw::plainLabel(title, dialog);
    message->setFont(uiFont(13, QFont::Bold));
    auto* advice = qsw::plainLabel(QStringLiteral("Paste an OpenRouter API key."), dialog);
    advice->setFont(uiFont(11));
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("keyField"));
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QStringLiteral("sk-or-…"));
    field->setAccessibleName(QStringLiteral("OpenRouter API key"));
    field->setFixedSize(360, 24);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* confirm =
        buttons->addButton(isChange ? QStringLiteral("Change API Key") : QStringLiteral("Add API Key"),
                           QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Return in the field presses this button.
    confirm->setDefault(true);
    layout->addWidget(message);
    layout->addWidget(advice);
    layout->addSpacing(4);
    layout->addWidget(field);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    // finished() comes once for accept, reject, Escape and closing the window alike.
    auto pending = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(completion));
    QObject::connect(dialog, &QDialog::finished, dialog, [field, pending](int result) {
        if (!*pending) return;
        // Taken out before it is called, so a second finished() meets an empty function and
        // returns at the check above.
        const auto done = std::exchange(*pending, nullptr);
        // Stays empty for a rejected dialog and for a field of spaces; " abc " gives "abc".
        std::optional<QString> key;
        if (result == QDialog::Accepted) {
            const QString trimmed = field->text().trimmed();
            if (!trimmed.isEmpty()) key = trimmed;
        }
        // The key's text leaves the widget before the completion runs; `key` keeps its own value.
        field->clear();
        qsw::runCallback("OpenRouter key alert", [&] { done(key); });
    });

    field->setFocus();
    if (window) {
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
        return dialog;
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->exec();
    // The dialog has deleted itself by the time exec() returns, so there is no pointer to hand
    // back.
    return nullptr;
}

}  // namespace orv
