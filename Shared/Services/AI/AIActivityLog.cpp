/*
 * Formats AI runs and model changes as single log lines; the backend overload of `use` forwards
 * its raw value to the text overload, so both give the same line.
 */
#include "Services/AI/AIActivityLog.h"

#include "platform/AppLog.h"

namespace orv {

void AIActivityLog::use(const QString& purpose, AIBackend backend, const QString& model,
                        const std::optional<QString>& effort) {
    use(purpose, backend.rawValue(), model, effort);
}

void AIActivityLog::use(const QString& purpose, const QString& provider, const QString& model,
                        const std::optional<QString>& effort) {
    // The multi-argument `arg` fills all places in one pass, so a "%2" inside a purpose or model
    // name stays literal.
    ORV_LOG(QStringLiteral("AI use: %1, provider %2, model %3, effort %4")
                .arg(purpose, provider, model, effort.value_or(QStringLiteral("none"))));
}

void AIActivityLog::selectionChanged(const QString& source, AIBackend backend, const QString& model,
                                     const QString& effort) {
    ORV_LOG(QStringLiteral("AI selection changed: %1, provider %2, model %3, effort %4")
                .arg(source, backend.rawValue(), model, effort));
}

}  // namespace orv
