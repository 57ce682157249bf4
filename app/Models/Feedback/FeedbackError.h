#pragma once
// Why feedback could not be sent, in the four ways the form words it: too much feedback today, the
// service refused this feedback, no connection, or the service failing. The error carries no
// sentence of its own; the form model chooses the words.
#include "platform/Error.h"

namespace orv {

class FeedbackError : public Error {
public:
    enum class Kind { rateLimited, rejected, connection, service };

    explicit FeedbackError(Kind kind);

    Kind kind() const { return m_kind; }
    // "rateLimited", "rejected", "connection", "service".
    static QString name(Kind kind);

private:
    Kind m_kind;
};

}  // namespace orv
