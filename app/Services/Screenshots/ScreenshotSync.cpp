/*
 * Compares the screenshots App Store Connect holds with the files of a plan row and makes the
 * changes needed to match them. sync() gives each file a slot, filled with the id of a held
 * screenshot or left empty, deletes what no slot uses, then fills the empty slots through
 * upload(), which passes the parts to send() for retries. waitForProcessing() then reports how the
 * new ids fared, and a rejected one empties its slot again. The final order is read from the
 * slots, so they must be up to date before finish() runs.
 */
#include "app/Services/Screenshots/ScreenshotSync.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>

#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCServerInterface.h"
#include "platform/AppLog.h"
#include "platform/Digest.h"
#include "utils/Error.h"
#include "utils/ErrorText.h"
#include "utils/HTTPError.h"
#include "utils/TransportError.h"

namespace orv {

namespace {

// A cancelled transfer counts as final, while other transport errors are worth another try. HTTP
// errors are judged by status: 503 gives true, 403 false, and an exception that carries no status
// is false as well.
bool isRetryablePartFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const qsw::TransportError& transport) {
        return transport.code() != qsw::TransportError::cancelled;
    } catch (const std::exception& other) {
        const auto status = qsw::httpStatusCode(other);
        return status &&
               (*status == 429 || *status == 500 || *status == 502 || *status == 503 || *status == 504);
    } catch (...) {
        return false;
    }
}

QByteArray readScreenshotFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw qsw::Error(QStringLiteral("Couldn’t read %1.").arg(QFileInfo(path).fileName()));
    return file.readAll();
}

const QString deliveryComplete = QStringLiteral("COMPLETE");
const QString deliveryFailed = QStringLiteral("FAILED");

}  // namespace

ScreenshotSync::ScreenshotSync(ASCServerInterface& interface, const QUuid& accountID,
                               Configuration configuration)
    : m_interface(interface), m_accountID(accountID), m_configuration(std::move(configuration)) {
    // This default reaches the client through `this`, so it works only while this object stays
    // alive.
    if (!m_configuration.put)
        m_configuration.put = [this](const ScreenshotReservation::Part& part, const QByteArray& bytes,
                                     const qsw::CancelToken& cancel) {
            m_interface.uploadScreenshotPart(part, bytes, cancel);
        };
    if (!m_configuration.readFile) m_configuration.readFile = readScreenshotFile;
    if (!m_configuration.clock) {
        // The clock owns the timer through the shared pointer. Readings count from construction,
        // so only differences between them mean anything.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_configuration.clock = [timer] { return double(timer->nsecsElapsed()) / 1e9; };
    }
    if (!m_configuration.sleeper)
        m_configuration.sleeper = [](double seconds, const qsw::CancelToken& cancel) {
            // Fractions of a millisecond are cut off: 0.0015 s waits 1 ms. A wait broken by a
            // cancel throws the one transport code that isRetryablePartFailure() refuses.
            if (!cancel.sleepUnlessCancelled(std::chrono::milliseconds(qint64(seconds * 1000))))
                throw qsw::TransportError(qsw::TransportError::cancelled, QStringLiteral("Cancelled"));
        };
    if (!m_configuration.failureText)
        m_configuration.failureText = [](const std::exception_ptr& error) { return qsw::describe(error); };
}

// Two screenshots, the second without a checksum, read "2 [COMPLETE 1a2b3c4d, FAILED -]"; a
// missing state shows as "?" and an empty list as "0 []".
QString ScreenshotSync::describe(const QList<ListingScreenshot>& screenshots) {
    QStringList items;
    for (const ListingScreenshot& s : screenshots) {
        const QString checksum = s.checksum ? s.checksum->left(8) : QStringLiteral("-");
        items.append(s.deliveryState.value_or(QStringLiteral("?")) + u' ' + checksum);
    }
    return QString::number(screenshots.size()) + QStringLiteral(" [") + items.join(QStringLiteral(", ")) +
           u']';
}

void ScreenshotSync::log(const ScreenshotUploadPlan::Row& row, const QString& message) const {
    ORV_LOG(QStringLiteral("ScreenshotSync %1 %2: %3").arg(row.locale, row.displayType, message));
}

void ScreenshotSync::send(const ScreenshotReservation::Part& part, const QByteArray& body,
                          const qsw::CancelToken& cancel) {
    for (int attempt = 1;; ++attempt) {
        try {
            m_configuration.put(part, body, cancel);
            return;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // The fourth failure is passed on whatever its kind. With the default delay of 1 s,
            // the waits before it add up to 1 + 2 + 3 = 6 s.
            if (attempt >= 4 || !isRetryablePartFailure(error)) throw;
        }
        // The wait stands outside the try, so a cancel during it leaves send() at once and is not
        // counted as another failed attempt.
        m_configuration.sleeper(attempt * m_configuration.retryDelay, cancel);
    }
}

QString ScreenshotSync::upload(const ScreenshotFile& file, const QString& setID,
                               const qsw::CancelToken& cancel) {
    const QString name = file.fileName();
    if (!file.uploadPath) throw ASCError::malformedResponse(name + QStringLiteral(" has no file"));
    // Reading comes before reserving: an unreadable file throws while there is still nothing to
    // delete on the server. Size, checksum and parts all come from this one copy of the bytes.
    const QByteArray bytes = m_configuration.readFile(*file.uploadPath);
    const QString checksum = Digest::hexOf(bytes, Digest::Algorithm::md5);
    const ScreenshotReservation reservation =
        m_interface.reserveScreenshot(setID, QFileInfo(*file.uploadPath).fileName(), bytes.size(), cancel);
    try {
        for (const ScreenshotReservation::Part& part : reservation.parts) {
            // Parts must lie inside the file, because mid() would quietly shorten one that runs
            // over the end. For 1000 bytes, offset 600 with length 400 passes and length 500
            // (1100) is refused.
            if (part.offset < 0 || part.length < 0 || part.offset + part.length > bytes.size())
                throw ASCError::malformedResponse(QStringLiteral("upload part outside ") + name);
            send(part, bytes.mid(part.offset, part.length), cancel);
        }
        m_interface.commitScreenshot(reservation.id, checksum, cancel);
    } catch (...) {
        // Held before the cleanup, so the caller gets the upload's failure even when the delete
        // throws as well.
        const std::exception_ptr error = std::current_exception();
        // The reservation goes even when the run is being cancelled: a fresh token, a bounded call.
        try {
            m_interface.deleteScreenshot(reservation.id);
        } catch (...) {
        }
        std::rethrow_exception(error);
    }
    return reservation.id;
}

QMap<QString, ListingScreenshot> ScreenshotSync::waitForProcessing(const QSet<QString>& ids,
                                                                   const qsw::CancelToken& cancel) {
    QMap<QString, ListingScreenshot> results;
    QSet<QString> pending = ids;
    const double deadline = m_configuration.clock() + m_configuration.pollLimit;
    // The deadline is checked between rounds, so a round once begun reads its remaining ids even
    // past it. An empty `ids` returns at once without a wait.
    while (!pending.isEmpty() && m_configuration.clock() < deadline && !cancel.isCancelled()) {
        try {
            m_configuration.sleeper(m_configuration.pollInterval, cancel);
        } catch (...) {
        }
        QStringList order(pending.begin(), pending.end());
        std::sort(order.begin(), order.end());
        for (const QString& id : order) {
            if (cancel.isCancelled()) break;
            // A read that throws leaves the id pending for the next round, so a passing error
            // costs one interval.
            try {
                const ListingScreenshot screenshot = m_interface.screenshot(id, cancel);
                if (screenshot.deliveryState == deliveryComplete ||
                    screenshot.deliveryState == deliveryFailed) {
                    results.insert(id, screenshot);
                    pending.remove(id);
                }
            } catch (...) {
            }
        }
    }
    return results;
}

ScreenshotSync::Outcome ScreenshotSync::sync(const ScreenshotUploadPlan::Row& row,
                                             const QString& localizationID,
                                             const std::function<bool()>& isStopping,
                                             const std::function<void(const Stage&)>& onStage,
                                             const qsw::CancelToken& cancel) {
    Outcome outcome;
    auto fail = [&](const std::exception_ptr& error) {
        outcome.failure = m_configuration.failureText(error);
    };
    onStage({Stage::Kind::preparing});

    QString setID;
    QList<ListingScreenshot> existing;
    try {
        const QList<ListingScreenshotSet> sets = m_interface.screenshotSets(localizationID, true, cancel);
        const auto match = std::find_if(sets.begin(), sets.end(), [&](const ListingScreenshotSet& s) {
            return s.displayType == row.displayType;
        });
        if (match != sets.end()) {
            setID = match->id;
            existing = match->screenshots;
        } else {
            setID = m_interface.createScreenshotSet(localizationID, row.displayType, cancel);
            outcome.didChange = true;
        }
    } catch (...) {
        fail(std::current_exception());
        return outcome;
    }

    QMap<QString, QStringList> candidates;
    // Held screenshots can be reused only when they are complete and have a checksum; others, such
    // as a failed one, match nothing and are deleted below. Checksums are compared in lower case
    // on both sides.
    for (const ListingScreenshot& s : existing)
        if (s.deliveryState == deliveryComplete && s.checksum) candidates[s.checksum->toLower()].append(s.id);
    QList<std::optional<QString>> slots;
    QSet<QString> kept;
    for (const ScreenshotFile& file : row.files) {
        // Each id is taken at most once, so duplicates are counted. With files A, A, B and a set
        // of A and C, the first A keeps its id, positions 1 and 2 go to `toSend`, and C becomes
        // unwanted.
        QStringList& ids = candidates[file.checksum.toLower()];
        if (ids.isEmpty()) {
            slots.append(std::nullopt);
        } else {
            kept.insert(ids.first());
            slots.append(ids.takeFirst());
        }
    }
    QList<int> toSend;
    for (int i = 0; i < slots.size(); ++i)
        if (!slots[i]) toSend.append(i);
    QList<ListingScreenshot> unwanted;
    for (const ListingScreenshot& s : existing)
        if (!kept.contains(s.id)) unwanted.append(s);

    // A stop asked for before anything is deleted leaves the set as it was.
    if ((!unwanted.isEmpty() || !toSend.isEmpty()) && isStopping()) {
        log(row, QStringLiteral("Apple has %1; stopped before any change").arg(describe(existing)));
        outcome.stopped = true;
        return outcome;
    }
    QMap<int, QString> uploads;  // plan position -> new screenshot id
    // Serves a full run, a stop part-way and a failed upload alike. It reads the slots as they are
    // when called and skips empty ones: [a, empty, c] is ordered as a, c.
    auto finish = [&](bool afterFailure) {
        QStringList order;
        for (const auto& slot : slots)
            if (slot) order.append(*slot);
        if (!order.isEmpty()) {
            try {
                m_interface.reorderScreenshots(setID, order, cancel);
                outcome.didChange = true;
            } catch (...) {
                // After a failed upload the outcome keeps that first failure; a reorder error must
                // not replace it.
                if (!afterFailure) fail(std::current_exception());
            }
        }
        QString now = QStringLiteral("unreadable");
        try {
            const QList<ListingScreenshotSet> sets = m_interface.screenshotSets(localizationID, true, cancel);
            for (const ListingScreenshotSet& s : sets)
                if (s.displayType == row.displayType) {
                    now = describe(s.screenshots);
                    break;
                }
        } catch (...) {
        }
        log(row, QStringLiteral("ordered %1; Apple now has %2").arg(order.size()).arg(now));
    };

    for (const ListingScreenshot& s : unwanted) {
        try {
            m_interface.deleteScreenshot(s.id, cancel);
            outcome.didChange = true;
        } catch (...) {
            fail(std::current_exception());
            return outcome;
        }
    }
    log(row, QStringLiteral("Apple has %1; keeping %2, deleting %3, sending %4")
                 .arg(describe(existing))
                 .arg(kept.size())
                 .arg(existing.size() - kept.size())
                 .arg(toSend.size()));

    for (int position : toSend) {
        // A stop here leaves the loop only: what was already sent is still awaited and put in
        // order.
        if (isStopping()) {
            outcome.stopped = true;
            break;
        }
        // The count is of uploads already finished, so with three files the reports run 0, 1, 2 of
        // 3.
        onStage({Stage::Kind::sending, int(uploads.size()), int(toSend.size())});
        try {
            const QString id = upload(row.files.at(position), setID, cancel);
            slots[position] = id;
            uploads.insert(position, id);
            outcome.didChange = true;
        } catch (...) {
            // What was sent stays: the real count, and the filled slots put in order.
            fail(std::current_exception());
            outcome.sent = int(uploads.size());
            outcome.stopped = false;
            finish(true);
            return outcome;
        }
    }

    if (!uploads.isEmpty()) {
        onStage({Stage::Kind::processing});
        const QSet<QString> ids(uploads.begin(), uploads.end());
        const QMap<QString, ListingScreenshot> processed = waitForProcessing(ids, cancel);
        for (auto it = uploads.constBegin(); it != uploads.constEnd(); ++it) {
            const auto found = processed.constFind(it.value());
            log(row, QStringLiteral("sent #%1: %2")
                         .arg(it.key() + 1)
                         .arg(found == processed.constEnd() ? QStringLiteral("still processing")
                                                            : describe({found.value()})));
            // Missing from the result means the poll ended first, by time or cancel. The slot
            // stays filled, so the screenshot is still placed in the order.
            if (found == processed.constEnd()) {
                ++outcome.stillProcessing;
            } else if (found->deliveryState == deliveryFailed) {
                outcome.rejected.append(
                    {row.files.at(it.key()).fileName(), found->deliveryErrors.isEmpty()
                                                            ? QStringLiteral("Apple couldn’t process it.")
                                                            : found->deliveryErrors.join(u' ')});
                // Emptied so that finish() does not name a screenshot that is about to be deleted.
                slots[it.key()].reset();
                try {
                    m_interface.deleteScreenshot(it.value(), cancel);
                } catch (...) {
                }
            }
        }
    }
    outcome.sent = int(uploads.size());
    finish(false);
    return outcome;
}

}  // namespace orv
