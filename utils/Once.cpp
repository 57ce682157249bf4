#include "utils/Once.h"

#include <QSet>
#include <mutex>

#include "utils/Dispatch.h"

namespace qsw {

namespace {

// Both live for the process and are never freed, so a once() from a static destructor still works.
std::recursive_mutex& onceMutex() {
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

QSet<QString>& usedTokens() {  // guarded by onceMutex()
    static auto* tokens = new QSet<QString>;
    return *tokens;
}

}  // namespace

void once(const QString& token, const std::function<void()>& work) {
    std::lock_guard<std::recursive_mutex> guard(onceMutex());
    QSet<QString>& tokens = usedTokens();
    if (tokens.contains(token)) return;
    tokens.insert(token);
    runCallback("once item", work);
}

void once(const void* address, const QString& text, qint64 number, const std::function<void()>& work) {
    const QString token =
        QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(address), 16, 16, QLatin1Char('0')) + text +
        QString::number(number);
    once(token, work);
}

}  // namespace qsw
