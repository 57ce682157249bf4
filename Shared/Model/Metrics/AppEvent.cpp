/*
 * Converts timeline events to and from JSON and derives their identity, display text and hash. The
 * strings from rawValue are the one source of the stored form: eventType and eventOrigin find a
 * value by comparing against them, toJson writes them and qHash hashes them. Reading is lenient
 * about an unknown type but throws on an unknown origin.
 */
#include "Model/Metrics/AppEvent.h"

#include <QRegularExpression>

#include "Catalog/AppStorePlatform.h"
#include "platform/JsonCoding.h"
#include "platform/RecordHashing.h"

namespace orv {

namespace {

const QString kDate = QStringLiteral("date");
const QString kLabel = QStringLiteral("label");
const QString kType = QStringLiteral("type");
const QString kOrigin = QStringLiteral("origin");
const QString kPlatform = QStringLiteral("platform");

bool isVersionPunctuation(QChar c) {
    return c == u'.' || c == u'_' || c == u'-';
}
// Letters, marks and numbers: what a version word may hold besides its punctuation.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || isVersionPunctuation(c);
}

// Drops characters from each end until one that `keep` accepts; those in between stay whatever
// they are. When none is accepted, begin reaches end and the result is empty. The result is a view
// into the caller's text, so it must not outlive it.
template <class Keep>
QStringView trimmed(QStringView text, Keep keep) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && !keep(text[begin])) ++begin;
    while (end > begin && !keep(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

}  // namespace

QString AppEvent::displayName(EventType type) {
    switch (type) {
        case EventType::version:
            return QStringLiteral("Version");
        case EventType::metadata:
            return QStringLiteral("Metadata");
        case EventType::campaign:
            return QStringLiteral("Campaign");
        case EventType::priceChange:
            return QStringLiteral("Price Change");
        case EventType::feature:
            return QStringLiteral("Store Feature");
        case EventType::blog:
            return QStringLiteral("Content");
        case EventType::other:
            break;
    }
    return QStringLiteral("Other");
}

// These strings are what files hold, and some differ from the enumerator, such as "price-change"
// for priceChange. Changing one would make events already stored under it read as `other`.
QString AppEvent::rawValue(EventType type) {
    switch (type) {
        case EventType::version:
            return QStringLiteral("version");
        case EventType::metadata:
            return QStringLiteral("metadata");
        case EventType::campaign:
            return QStringLiteral("campaign");
        case EventType::priceChange:
            return QStringLiteral("price-change");
        case EventType::feature:
            return QStringLiteral("app-store-feature");
        case EventType::blog:
            return QStringLiteral("blog");
        case EventType::other:
            return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

QString AppEvent::rawValue(EventOrigin origin) {
    return origin == EventOrigin::versionHistory ? QStringLiteral("version-history")
                                                 : QStringLiteral("manual");
}

// eventType searches this list, so a type missing here would read back as `other` even if rawValue
// has a string for it.
const QList<EventType>& AppEvent::allTypes() {
    static const QList<EventType> types = {EventType::version,     EventType::metadata, EventType::campaign,
                                           EventType::priceChange, EventType::feature,  EventType::blog,
                                           EventType::other};
    return types;
}

std::optional<EventType> AppEvent::eventType(const QString& raw) {
    for (EventType type : allTypes())
        if (rawValue(type) == raw) return type;
    return std::nullopt;
}

std::optional<EventOrigin> AppEvent::eventOrigin(const QString& raw) {
    for (EventOrigin origin : {EventOrigin::manual, EventOrigin::versionHistory})
        if (rawValue(origin) == raw) return origin;
    return std::nullopt;
}

// A release of 2.1 might give "2024-05-01|2.1|IOS". Type and origin take no part, so a manual and
// an imported event can share an identity while operator== still tells them apart.
QString AppEvent::id() const {
    QString text = date + u'|' + label;
    if (platform) text += u'|' + *platform;
    return text;
}

QString AppEvent::displayLabel() const {
    if (type == EventType::version && platform)
        return AppStorePlatform::presentation(*platform).displayName + QStringLiteral(": ") + label;
    return label;
}

// Takes the words in order and returns from the first that fits. "Version" loses its "V", leaves
// "ersion" and is passed over; "(v4)" is trimmed to "v4", then to "4".
QString AppEvent::versionNumber(const QString& inLabel) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    for (const QString& word : inLabel.split(whiteSpace, Qt::SkipEmptyParts)) {
        QStringView rest = trimmed(word, isWordCharacter);
        while (!rest.isEmpty() && rest.front().toLower() == u'v') rest = rest.mid(1);
        // The first trimming keeps dots, underscores and hyphens, so "2.1." still has its last dot
        // here. The front is already a number, so this second trimming can only shorten the end,
        // giving "2.1".
        if (!rest.isEmpty() && rest.front().isNumber())
            return trimmed(rest, [](QChar c) { return !isVersionPunctuation(c); }).toString();
    }
    return inLabel;
}

AppEvent AppEvent::fromJson(const json::Object& o) {
    AppEvent event;
    event.date = o.get<QString>(kDate);
    event.label = o.get<QString>(kLabel);
    // A type a later version added reads as "other" rather than losing the event.
    event.type = eventType(o.get<QString>(kType)).value_or(EventType::other);
    // Without the key, origin keeps its default of manual, which is what lets toJson leave it out
    // for manual events.
    if (const auto origin = o.getOptional<QString>(kOrigin)) {
        const auto known = eventOrigin(*origin);
        if (!known)
            throw json::DecodingError(
                json::DecodingError::dataCorrupted, o.pathOf(kOrigin),
                QStringLiteral("Cannot initialize EventOrigin from invalid String value ") + *origin);
        event.origin = *known;
    }
    event.platform = o.getOptional<QString>(kPlatform);
    return event;
}

QJsonObject AppEvent::toJson() const {
    json::ObjectBuilder b;
    b.set(kDate, date).set(kLabel, label).set(kType, rawValue(type)).set(kPlatform, platform);
    if (origin == EventOrigin::versionHistory) b.set(kOrigin, rawValue(origin));
    return b;
}

// Covers the same five fields operator== compares, so equal events hash equally. A field taken out
// of the comparison must be taken out here too.
size_t qHash(const AppEvent& e, size_t seed) {
    using namespace hashing;
    size_t h = combine(seed, qHash(e.date, seed));
    h = combine(h, qHash(e.label, seed));
    h = combine(h, qHash(AppEvent::rawValue(e.type), seed));
    h = combine(h, qHash(AppEvent::rawValue(e.origin), seed));
    return combine(h, hashOptional(e.platform, seed));
}

}  // namespace orv
