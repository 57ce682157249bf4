/*
 * Keeps the toast list, looking toasts up by id with a linear search; show() and dismiss() alter
 * it and then signal, and runAction() removes through dismiss().
 */
#include "app/Models/Common/ToastCenter.h"

#include <algorithm>

#include "utils/Dispatch.h"

namespace orv {

ToastCenter::ToastCenter(QObject* parent) : QObject(parent) {}

void ToastCenter::show(const Toast& toast) {
    const auto it =
        std::find_if(m_toasts.begin(), m_toasts.end(), [&](const Toast& t) { return t.id == toast.id; });
    if (it != m_toasts.end())
        *it = toast;
    else
        m_toasts.prepend(toast);
    Q_EMIT didChange();
}

void ToastCenter::dismiss(const QString& id) {
    const auto it =
        std::find_if(m_toasts.begin(), m_toasts.end(), [&](const Toast& t) { return t.id == id; });
    if (it == m_toasts.end()) return;
    m_toasts.erase(it);
    Q_EMIT didChange();
}

void ToastCenter::runAction(const QString& id) {
    const auto it =
        std::find_if(m_toasts.begin(), m_toasts.end(), [&](const Toast& t) { return t.id == id; });
    if (it == m_toasts.end()) return;
    // Copied because dismiss() erases the element behind the iterator. Dismissing first also means
    // that an action which shows a toast with the same id does not have it removed afterwards.
    const std::optional<Toast::Action> action = it->action;
    dismiss(id);
    if (action && action->run) qsw::runCallback("toast action", action->run);
}

}  // namespace orv
