#pragma once
// The alert in which the user pastes or replaces the OpenRouter API key: a title, one line of advice,
// a password field (360 by 24, focused at once) and two buttons. It neither checks nor stores the key,
// and never logs it.
//
// With a window it is window-modal on that window and `completion` runs when it ends; without one it
// is application-modal and `completion` runs before the function returns. `completion` runs exactly
// once: with the trimmed key when the first button ends it and the field is not blank, otherwise
// (blank field, "Cancel", Escape, closing) with nothing.
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace orv {

// `isChange` (a key is already stored) chooses the wording. Answers the dialog while it is open (for
// tests and the window-modal case); it deletes itself when it ends.
QDialog* promptForOpenRouterKey(QWidget* window, bool isChange,
                                std::function<void(std::optional<QString>)> completion);

}  // namespace orv
