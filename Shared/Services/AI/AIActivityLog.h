#pragma once
// The one-line activity log of AI use, one line per AI run and per change of the chosen model:
//   "AI use: <purpose>, provider <backend raw value>, model <model>, effort <effort or none>"
//   "AI selection changed: <source>, provider <raw value>, model <model>, effort <effort>"
// Purposes: "chat", "chat-retry", the one-shot purposes ("listing-fix", ...); the on-device chat
// titler passes its own provider text. Sources: "settings", "onboarding". Redacted like every line.
// Any thread.
#include <QString>
#include <optional>

#include "Model/AI/AIBackend.h"

namespace orv {

class AIActivityLog {
public:
    AIActivityLog() = delete;

    static void use(const QString& purpose, AIBackend backend, const QString& model,
                    const std::optional<QString>& effort);
    static void use(const QString& purpose, const QString& provider, const QString& model,
                    const std::optional<QString>& effort);
    static void selectionChanged(const QString& source, AIBackend backend, const QString& model,
                                 const QString& effort);
};

}  // namespace orv
