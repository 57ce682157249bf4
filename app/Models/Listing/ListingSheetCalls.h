#pragma once
// The App Store Connect calls the listing sheets share, each prepared on the main thread (the
// account and key checks, which may throw) and run on a worker: the listing read of the fix and
// editor sheets, and the creation of the new-language and new-version sheets. A failure reaches the
// caller as the user's text: the environment's errorMessage (which may start a key re-test) with the
// sheet's reason, or a plain fallback without one.
//
// Main thread. Each call answers exactly once, from the event loop (never inline), unless `context`
// is gone by then.
#include <QMap>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>

#include "app/Models/Listing/ListingFixModel.h"
#include "utils/CancelToken.h"

namespace orv {

class ListingSheetCalls {
public:
    ListingSheetCalls() = delete;

    using ErrorMessage = std::function<QString(const std::exception_ptr& error, const QString& reason)>;
    using Usage = std::function<void(const QString& signal, const QMap<QString, QString>& parameters)>;

    // Reads the listing. The answer is dropped when `isCurrent()` no longer holds (a later load
    // took its place); otherwise `read` gets the source or `failed` the text for the error.
    static void readSource(QObject* context, const std::function<ListingFixModel::Read()>& prepare,
                           const qsw::CancelToken& cancel, const ErrorMessage& errorMessage,
                           std::function<bool()> isCurrent,
                           std::function<void(const ListingFix::Source&)> read,
                           std::function<void(const QString& message)> failed);

    using Work = std::function<void(const qsw::CancelToken&)>;
    struct Creation {
        QString reason;    // for errorMessage
        QString fallback;  // the failure's text without errorMessage
        // The usage signal sent once the creation succeeded, with "demo" added to its parameters.
        QString signal;
        QMap<QString, QString> parameters;
        bool demo = false;
    };
    // Creates something at App Store Connect: on success the usage signal goes out, then `created`
    // runs; otherwise `failed` gets the text for the error.
    static void create(QObject* context, const std::function<Work()>& prepare, const qsw::CancelToken& cancel,
                       const Creation& creation, const ErrorMessage& errorMessage, const Usage& usage,
                       std::function<void()> created, std::function<void(const QString& message)> failed);
};

}  // namespace orv
