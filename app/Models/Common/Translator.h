#pragma once
// A translation service for the sheets that show texts in the listing's primary language: whether
// it can translate from one language into another, and a batch of texts, each with a client
// identifier that comes back with its translation. The application's one is backed by the user's
// AI command-line tool, so it reports a pair as `supported` (never `installed`): no text leaves the
// computer before the user asks for a translation; without a tool every pair is `unsupported`.
//
// Main thread; each call answers exactly once on the main thread, never inside the call, and not
// at all when `context` is gone.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace orv {

class Translator {
public:
    enum class Availability { installed, supported, unsupported };
    struct Request {
        QString text;
        QString clientIdentifier;
    };
    struct Response {
        QString clientIdentifier;
        QString text;
    };

    virtual ~Translator() = default;
    virtual void availability(const QString& from, const QString& to, QObject* context,
                              std::function<void(Availability)> done) = 0;
    // None when the session failed.
    virtual void translate(const QList<Request>& requests, const QString& from, const QString& to,
                           QObject* context, std::function<void(std::optional<QList<Response>>)> done) = 0;
};

}  // namespace orv
