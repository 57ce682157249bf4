/*
 * Gives tests reviews of known age and lets them decide when asynchronous work ends. Dates count
 * back from the fixed kClock, so a test can put a review on an exact second. ManualDelays and
 * FakeTranslator both store the callback they are handed: advance() runs the delays that have come
 * due, answer() completes one recorded translation. Until then the code under test stays in its
 * waiting state, which the test can inspect.
 */
#pragma once
// Small builders for the Reviews tab's model tests: reviews, snapshots, a Translator whose answers
// the test gives, and delays that run when the test moves time.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "Model/Reviews/ReviewsSnapshot.h"
#include "app/Models/Common/Translator.h"

namespace orvtest {

inline const QDateTime kClock = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

struct ReviewBuilder {
    orv::CustomerReview review;
    explicit ReviewBuilder(const QString& id, int rating = 5, qint64 secondsAgo = 3600) {
        review.id = id;
        review.rating = rating;
        review.createdDate = kClock.addSecs(-secondsAgo);
    }
    ReviewBuilder& title(const QString& text) { return review.title = text, *this; }
    ReviewBuilder& body(const QString& text) { return review.body = text, *this; }
    ReviewBuilder& version(const QString& id, const QString& string) {
        review.versionID = id;
        review.versionString = string;
        return *this;
    }
    ReviewBuilder& platform(const QString& code) { return review.platform = code, *this; }
    ReviewBuilder& territory(const QString& code) { return review.territory = code, *this; }
    ReviewBuilder& response(const QString& body, const QString& id = QStringLiteral("resp"),
                            std::optional<QDateTime> modified = std::nullopt) {
        review.response = orv::CustomerReview::Response{id, body, modified, QStringLiteral("PUBLISHED")};
        return *this;
    }
    operator orv::CustomerReview() const { return review; }
};

inline orv::ReviewsSnapshot snapshotOf(const QString& appID, const QList<orv::CustomerReview>& reviews) {
    orv::ReviewsSnapshot snapshot;
    snapshot.appID = appID;
    snapshot.fetchedAt = kClock;
    snapshot.reviews = reviews;
    return snapshot;
}

// Delays that run only when the test calls advance().
class ManualDelays {
public:
    struct Entry {
        qint64 fireAt;
        std::function<void()> work;
    };
    // The returned function captures `this`, so the ManualDelays must outlive whoever holds it.
    // The handle it gives back is the sole owner of the entry, since m_entries holds weak
    // pointers: dropping the handle cancels the delay.
    std::function<std::shared_ptr<void>(std::chrono::milliseconds, std::function<void()>)> after() {
        return [this](std::chrono::milliseconds delay, std::function<void()> work) {
            auto entry = std::make_shared<Entry>(Entry{m_now + delay.count(), std::move(work)});
            m_entries.push_back(entry);
            return std::static_pointer_cast<void>(entry);
        };
    }
    void advance(qint64 ms) {
        m_now += ms;
        // Works on a copy with m_entries already emptied, because work may schedule another delay
        // and so push into m_entries during the loop. Such a new delay waits for the next
        // advance(), even when its time has already come.
        std::vector<std::weak_ptr<Entry>> entries = m_entries;
        m_entries.clear();
        for (const auto& weak : entries) {
            auto entry = weak.lock();
            if (!entry) continue;
            if (entry->fireAt <= m_now) {
                auto work = std::move(entry->work);
                if (work) work();
            } else {
                m_entries.push_back(entry);
            }
        }
    }

private:
    qint64 m_now = 0;
    std::vector<std::weak_ptr<Entry>> m_entries;
};

// A Translator whose answers the test hands out: every call is recorded, answered only by answer().
class FakeTranslator : public orv::Translator {
public:
    struct Call {
        QList<Request> requests;
        QString from;
        QString to;
        QPointer<QObject> context;
        std::function<void(std::optional<QList<Response>>)> done;
    };
    Availability pairs = Availability::supported;
    QList<Call> calls;
    int availabilityCalls = 0;

    void availability(const QString&, const QString&, QObject* context,
                      std::function<void(Availability)> done) override {
        ++availabilityCalls;
        // Queued, so the answer arrives after this call has returned, and not at all once
        // `context` is destroyed. The answer is the value `pairs` has now, not when it is
        // delivered.
        QMetaObject::invokeMethod(
            context, [done, answer = pairs] { done(answer); }, Qt::QueuedConnection);
    }
    void translate(const QList<Request>& requests, const QString& from, const QString& to, QObject* context,
                   std::function<void(std::optional<QList<Response>>)> done) override {
        calls.append({requests, from, to, context, std::move(done)});
    }
    // Answers call `index`: each request's text upper-cased, or a failure.
    void answer(int index, bool fail = false) {
        // Copied, because done() may call translate() again, and appending to `calls` could move
        // the entry in use. `index` must be that of a recorded call.
        Call call = calls.at(index);
        if (!call.context) return;
        if (fail) return call.done(std::nullopt);
        QList<Response> responses;
        for (const Request& request : call.requests)
            responses.append({request.clientIdentifier, request.text.toUpper()});
        call.done(responses);
    }
};

}  // namespace orvtest
