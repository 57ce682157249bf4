/*
 * Both calls follow one path: a prepare step yields the work, a worker runs it with the cancel
 * token, and the outcome returns as either a success callback or a failure text. readSource can
 * also drop an outdated outcome, while create reports usage before it announces success.
 */
#include "app/Models/Listing/ListingSheetCalls.h"

#include "utils/WorkerCall.h"

namespace orv {

namespace {

QString messageFor(const std::exception_ptr& error, const ListingSheetCalls::ErrorMessage& errorMessage,
                   const QString& reason, const QString& fallback) {
    return errorMessage ? errorMessage(error, reason) : fallback;
}

}  // namespace

void ListingSheetCalls::readSource(QObject* context, const std::function<ListingFixModel::Read()>& prepare,
                                   const qsw::CancelToken& cancel, const ErrorMessage& errorMessage,
                                   std::function<bool()> isCurrent,
                                   std::function<void(const ListingFix::Source&)> read,
                                   std::function<void(const QString& message)> failed) {
    qsw::runPreparedOnWorker<ListingFix::Source>(
        context, cancel,
        [&prepare, cancel]() -> std::function<ListingFix::Source()> {
            // `prepare` is captured by reference, so this step has to run before readSource
            // returns. The closure for the worker holds its own copies of the work and the token.
            const ListingFixModel::Read work = prepare();
            return [work, cancel] { return work(cancel); };
        },
        [errorMessage, isCurrent = std::move(isCurrent), read = std::move(read),
         failed = std::move(failed)](qsw::WorkerOutcome<ListingFix::Source> outcome) {
            // This comes before the error check, so an outdated failure is dropped as well and
            // errorMessage, with its possible key re-test, is not called for it.
            if (!isCurrent()) return;
            if (outcome.error)
                failed(messageFor(outcome.error, errorMessage, QStringLiteral("a refused listing fix"),
                                  QStringLiteral("Couldn’t read your listing.")));
            else
                read(*outcome.value);
        });
}

void ListingSheetCalls::create(QObject* context, const std::function<Work()>& prepare,
                               const qsw::CancelToken& cancel, const Creation& creation,
                               const ErrorMessage& errorMessage, const Usage& usage,
                               std::function<void()> created,
                               std::function<void(const QString& message)> failed) {
    qsw::runPreparedOnWorker<bool>(
        context, cancel,
        [&prepare, cancel]() -> std::function<bool()> {
            const Work work = prepare();
            // The work returns nothing, but the worker call needs a value, so true stands for
            // having finished without an exception.
            return [work, cancel] {
                work(cancel);
                return true;
            };
        },
        [creation, errorMessage, usage, created = std::move(created),
         failed = std::move(failed)](qsw::WorkerOutcome<bool> outcome) {
            if (outcome.error) {
                failed(messageFor(outcome.error, errorMessage, creation.reason, creation.fallback));
                return;
            }
            if (usage) {
                QMap<QString, QString> parameters = creation.parameters;
                // insert() replaces a "demo" value the caller may have put into the parameters, so
                // the flag in `creation` wins.
                parameters.insert(QStringLiteral("demo"),
                                  creation.demo ? QStringLiteral("true") : QStringLiteral("false"));
                usage(creation.signal, parameters);
            }
            created();
        });
}

}  // namespace orv
