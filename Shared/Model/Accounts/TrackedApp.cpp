/*
 * Lists a tracked app's fields three times: for reading, for writing and for hashing. The caller
 * passes the date form, which must be the same for reading and writing a given file. A field added
 * to the struct has to be added to fromJson and toJson by hand, or its value is lost on a round
 * trip; left out of the hash, it only makes collisions likelier.
 */
#include "Model/Accounts/TrackedApp.h"

#include "platform/RecordHashing.h"

namespace orv {

TrackedApp TrackedApp::fromJson(const json::Object& object, json::DateForm dates) {
    TrackedApp app;
    app.id = object.get<QString>(QStringLiteral("id"));
    app.accountID = object.get<QUuid>(QStringLiteral("accountID"));
    app.name = object.get<QString>(QStringLiteral("name"));
    app.bundleID = object.getOptional<QString>(QStringLiteral("bundleID"));
    app.currency = object.get<QString>(QStringLiteral("currency"));
    // A missing list fails the read instead of passing for an app without events.
    app.events = object.get<QList<AppEvent>>(QStringLiteral("events"));
    app.ongoingRequestID = object.getOptional<QString>(QStringLiteral("ongoingRequestID"));
    // Both request dates use the caller's form; reading with another form than the file was
    // written in would misread or refuse them.
    app.reportsRequestedAt = object.getOptionalDate(QStringLiteral("reportsRequestedAt"), dates);
    app.backfillRequestedAt = object.getOptionalDate(QStringLiteral("backfillRequestedAt"), dates);
    app.timelineColumns = object.getOptional<QStringList>(QStringLiteral("timelineColumns"));
    app.iconSourceURL = object.getOptional<QString>(QStringLiteral("iconSourceURL"));
    // Stays optional instead of falling back to false: the two compare unequal, so a fallback
    // would make an app differ from itself after being written and read again.
    app.isDemo = object.getOptional<bool>(QStringLiteral("isDemo"));
    app.dismissedNotices = object.getOptional<QStringList>(QStringLiteral("dismissedNotices"));
    app.highlightCards =
        object.getOptional<QMap<QString, QList<HighlightCard>>>(QStringLiteral("highlightCards"));
    return app;
}

QJsonObject TrackedApp::toJson(json::DateForm dates) const {
    // Optional fields are handed over as they are, so that absence survives: an empty list of
    // timeline columns is written as an empty list, while an absent one leaves no key.
    return json::ObjectBuilder()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("accountID"), accountID)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("bundleID"), bundleID)
        .set(QStringLiteral("currency"), currency)
        .set(QStringLiteral("events"), events)
        .set(QStringLiteral("ongoingRequestID"), ongoingRequestID)
        .setDate(QStringLiteral("reportsRequestedAt"), reportsRequestedAt, dates)
        .setDate(QStringLiteral("backfillRequestedAt"), backfillRequestedAt, dates)
        .set(QStringLiteral("timelineColumns"), timelineColumns)
        .set(QStringLiteral("iconSourceURL"), iconSourceURL)
        .set(QStringLiteral("isDemo"), isDemo)
        .set(QStringLiteral("dismissedNotices"), dismissedNotices)
        .set(QStringLiteral("highlightCards"), highlightCards);
}

size_t qHash(const TrackedApp& app, size_t seed) {
    using namespace hashing;
    // The card map's values are lists, so they need a hash of their own; it follows list order,
    // because two lists with the same cards in another order are unequal.
    auto hashCards = [seed](const QList<HighlightCard>& cards) { return hashList(cards, seed); };
    size_t h = combine(seed, qHash(app.id, seed));
    h = combine(h, qHash(app.accountID, seed));
    h = combine(h, qHash(app.name, seed));
    h = combine(h, hashOptional(app.bundleID, seed));
    h = combine(h, qHash(app.currency, seed));
    h = combine(h, hashList(app.events, seed));
    h = combine(h, hashOptional(app.ongoingRequestID, seed));
    h = combine(h, hashOptional(app.reportsRequestedAt, seed));
    h = combine(h, hashOptional(app.backfillRequestedAt, seed));
    // The extra combine with 1 sets a present list apart from an absent one, which contributes 0.
    // An empty list thus still goes through combine(1, ...), in keeping with operator==, which
    // holds empty and absent to be different.
    h = combine(h, app.timelineColumns ? combine(1, hashList(*app.timelineColumns, seed)) : 0);
    h = combine(h, hashOptional(app.iconSourceURL, seed));
    h = combine(h, hashOptional(app.isDemo, seed));
    h = combine(h, app.dismissedNotices ? combine(1, hashList(*app.dismissedNotices, seed)) : 0);
    return combine(
        h, app.highlightCards ? combine(1, hashUnorderedMap(*app.highlightCards, hashCards, seed)) : 0);
}

}  // namespace orv
