#pragma once
// What the error-card rules may do to the error cards: add or update a card, remove cards, record
// that the AI sign-in worked, and ask for a database re-check. The error-card store implements it;
// nothing here saves or posts (the store's re-evaluation does that once at its end).
//
// Main thread only.
#include <QDateTime>
#include <QString>
#include <optional>

#include "Model/Insights/Insight.h"

namespace orv {

class ErrorCardEditor {
public:
    virtual ~ErrorCardEditor() = default;
    // Whether the cards changed.
    virtual bool add(Insight::Kind kind, const std::optional<QString>& appID, const QString& title,
                     const QString& message, const QDateTime& at) = 0;
    virtual void remove(Insight::Kind kind, const std::optional<QString>& appID) = 0;
    virtual void removeAll(Insight::Kind kind) = 0;
    virtual void resolveAuth(const QDateTime& at) = 0;
    virtual void scheduleBusyRetry() = 0;
    virtual void scheduleUnreadableRetry() = 0;
};

}  // namespace orv
