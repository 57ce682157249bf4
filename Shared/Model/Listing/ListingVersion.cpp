/*
 * Orders the versions of an app and derives from that order which one to show first and which
 * number to suggest next. Version strings are normalized, split at dots and compared piece by
 * piece; creation date and then identifier settle equal numbers. Sorting, the newest live version
 * per platform and the default choice all go through isNewer, so a change to that rule reaches
 * each of them. Pieces are read by a strict integer parser that reports failure instead of
 * wrapping around. JSON conversion and the state wording stand apart from the ordering.
 */
#include "Model/Listing/ListingVersion.h"

#include <algorithm>
#include <limits>

#include "platform/JsonRecord.h"

namespace orv {

namespace {

constexpr auto kDates = json::DateForm::iso8601;

constexpr json::RecordCodec listingVersionCodec{
    json::field("id", &ListingVersion::id),
    json::field("versionString", &ListingVersion::versionString),
    json::field("state", &ListingVersion::state),
    json::field("platform", &ListingVersion::platform),
    json::dateField("createdDate", &ListingVersion::createdDate, kDates),
    json::field("downloadable", &ListingVersion::downloadable)};

// Removes spaces and tabs only, so a line break at either end stays, unlike with QString::trimmed.
QString trimSpacesAndTabs(const QString& text) {
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start))) ++start;
    while (end > start && isBlank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

// The code point that starts at `index`.
char32_t codePointAt(const QString& text, qsizetype index) {
    const QChar c = text.at(index);
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(index + 1));
    // A surrogate without its partner is returned as its own value.
    return c.unicode();
}

bool isVersionPrefix(QChar c) {
    return c == QLatin1Char('v') || c == QLatin1Char('V');
}

// A signed decimal 64-bit integer: optional "+" or "-", then ASCII digits only, no overflow.
std::optional<qint64> parseInteger(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Rejects empty text as well as a lone sign.
    if (i == text.size()) return std::nullopt;
    // Accumulated as a negative number so that the smallest value fits.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Digits of other scripts are refused, so a piece written with them is compared as text.
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // The first test guards the multiplication, the second the subtraction. After
        // 922337203685477580, a further 8 still fits, as it reaches the minimum exactly, while a 9
        // is refused.
        if (value < kMin / 10 || value * 10 < kMin + digit) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The minimum has no positive counterpart, so 9223372036854775808 without a minus sign is
    // refused here instead of overflowing when negated.
    if (value == kMin) return std::nullopt;
    return -value;
}

// Empty pieces vanish, so "1..2" splits like "1.2", and a text of dots alone gives an empty list.
QStringList nonEmptyParts(const QString& text) {
    return text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

// Character by character in code point order.
int compareText(const QString& a, const QString& b) {
    // Comparing UTF-16 units directly would place characters beyond U+FFFF, stored as surrogates,
    // before those from U+E000 to U+FFFF.
    const QList<uint> ca = a.toUcs4();
    const QList<uint> cb = b.toUcs4();
    if (std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end())) return -1;
    if (std::lexicographical_compare(cb.begin(), cb.end(), ca.begin(), ca.end())) return 1;
    return 0;
}

}  // namespace

ListingVersion ListingVersion::fromJson(const json::Object& object) {
    return listingVersionCodec.decode(object);
}

QJsonObject ListingVersion::toJson() const {
    return listingVersionCodec.encode(*this);
}

const QSet<QString>& ListingVersion::liveStates() {
    static const QSet<QString> states{QStringLiteral("READY_FOR_SALE"),
                                      QStringLiteral("READY_FOR_DISTRIBUTION")};
    return states;
}

// Wider than liveStates: it adds pre-orders and versions since replaced or removed from sale.
const QSet<QString>& ListingVersion::releasedStates() {
    static const QSet<QString> states{
        QStringLiteral("READY_FOR_SALE"),          QStringLiteral("READY_FOR_DISTRIBUTION"),
        QStringLiteral("PREORDER_READY_FOR_SALE"), QStringLiteral("REPLACED_WITH_NEW_VERSION"),
        QStringLiteral("REPLACED_WITH_NEW_INFO"),  QStringLiteral("DEVELOPER_REMOVED_FROM_SALE"),
        QStringLiteral("REMOVED_FROM_SALE"),
    };
    return states;
}

QString ListingVersion::normalizedVersionString(const QString& text) {
    const QString trimmed = trimSpacesAndTabs(text);
    // The prefix goes only when a number character follows: "v1.2" becomes "1.2", while "version",
    // "v 1.2" and a lone "v" stay. The size test keeps the look at the second character in range.
    if (trimmed.size() >= 2 && isVersionPrefix(trimmed.at(0)) && QChar::isNumber(codePointAt(trimmed, 1)))
        return trimmed.mid(1);
    return trimmed;
}

// Integer pieces compare by value, so "1.10" is above "1.9" and "1.02" equals "1.2".
int ListingVersion::compareVersionStrings(const QString& a, const QString& b) {
    const QStringList pa = nonEmptyParts(normalizedVersionString(a));
    const QStringList pb = nonEmptyParts(normalizedVersionString(b));
    const qsizetype count = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Missing pieces are not read as zero: when all shared pieces are equal, the longer
        // version ranks higher, so "1.0" is above "1".
        if (i >= pb.size()) return 1;
        if (i >= pa.size()) return -1;
        const auto na = parseInteger(pa.at(i));
        const auto nb = parseInteger(pb.at(i));
        if (na && nb) {
            if (*na != *nb) return *na < *nb ? -1 : 1;
            continue;
        }
        if (const int c = compareText(pa.at(i), pb.at(i)); c != 0) return c;
    }
    return 0;
}

bool ListingVersion::isInitialVersionString(const QString& text) {
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1Char('v'), Qt::CaseInsensitive)) rest.remove(0, 1);
    const QStringList pieces = rest.split(QLatin1Char('.'));
    if (pieces.size() < 2 || pieces.size() > 3) return false;
    QList<qulonglong> numbers;
    for (const QString& piece : pieces) {
        // Empty pieces were kept by the split so that "1..0" is rejected here, not read as "1.0".
        if (piece.isEmpty()) return false;
        for (QChar c : piece)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        bool ok = false;
        numbers.append(piece.toULongLong(&ok));
        // A piece too large for 64 bits fails here.
        if (!ok) return false;
    }
    return numbers[0] == 1 && numbers[1] == 0 && (numbers.size() == 2 || numbers[2] == 0);
}

// Gives a canonical list: "V1.02.0" becomes "1", "2". Trailing zeros go, so "1.0" and "1" give the
// same list although compareVersionStrings tells them apart. One piece is kept, so "0.0" gives
// "0"; empty text gives an empty list.
QStringList ListingVersion::versionComponents(const QString& text) {
    QStringList parts = nonEmptyParts(normalizedVersionString(text).toLower());
    for (QString& part : parts)
        if (const auto n = parseInteger(part)) part = QString::number(*n);
    while (parts.size() > 1 && parts.last() == QLatin1String("0")) parts.removeLast();
    return parts;
}

bool ListingVersion::isNewer(const ListingVersion& than) const {
    // A missing version string counts as empty text, which has no pieces and so ranks below any
    // version that has one.
    const int byNumber =
        compareVersionStrings(versionString.value_or(QString()), than.versionString.value_or(QString()));
    if (byNumber != 0) return byNumber > 0;
    // With equal numbers, a dated version is newer than an undated one, and of two dated ones the
    // later wins.
    if (createdDate != than.createdDate) {
        if (!createdDate) return false;
        if (!than.createdDate) return true;
        return *createdDate > *than.createdDate;
    }
    // The identifier settles what is left, so two versions with different identifiers do not tie
    // here.
    return compareText(id, than.id) > 0;
}

// The list is taken by value, so the caller's own order is untouched.
QList<ListingVersion> ListingVersion::sortedNewestFirst(QList<ListingVersion> versions) {
    std::stable_sort(versions.begin(), versions.end(),
                     [](const ListingVersion& a, const ListingVersion& b) { return a.isNewer(b); });
    return versions;
}

QSet<QString> ListingVersion::newestByPlatform(const QList<ListingVersion>& versions) {
    // The pointers refer to elements of the caller's list, which stays unchanged while they are in
    // use. Versions without a platform share the empty key, and a platform with no live version
    // gets no entry.
    QHash<QString, const ListingVersion*> newest;
    for (const ListingVersion& v : versions) {
        if (!v.isLive()) continue;
        const QString key = v.platform.value_or(QString());
        const auto it = newest.find(key);
        if (it == newest.end())
            newest.insert(key, &v);
        else if (v.isNewer(**it))
            *it = &v;
    }
    QSet<QString> ids;
    for (const ListingVersion* v : std::as_const(newest)) ids.insert(v->id);
    return ids;
}

// Narrows to the newest live version of each platform, takes the iOS one if there is one, and
// otherwise the newest of those.
std::optional<ListingVersion> ListingVersion::defaultVersion(const QList<ListingVersion>& versions) {
    const QSet<QString> newest = newestByPlatform(versions);
    QList<ListingVersion> candidates;
    for (const ListingVersion& v : versions)
        if (newest.contains(v.id)) candidates.append(v);
    for (const ListingVersion& v : candidates)
        if (v.platform == QStringLiteral("IOS")) return v;
    // With nothing live, the newest of all versions is chosen, whatever its state.
    const QList<ListingVersion>& pool = candidates.isEmpty() ? versions : candidates;
    if (pool.isEmpty()) return std::nullopt;
    const ListingVersion* best = &pool.first();
    for (const ListingVersion& v : pool)
        if (v.isNewer(*best)) best = &v;
    return *best;
}

QString ListingVersion::stateText() const {
    static const QHash<QString, QString> texts{
        {QStringLiteral("READY_FOR_DISTRIBUTION"), QStringLiteral("Released")},
        {QStringLiteral("READY_FOR_SALE"), QStringLiteral("Released")},
        {QStringLiteral("PREPARE_FOR_SUBMISSION"), QStringLiteral("In preparation")},
        {QStringLiteral("PREPARING_FOR_REVIEW"), QStringLiteral("In review")},
        {QStringLiteral("WAITING_FOR_REVIEW"), QStringLiteral("In review")},
        {QStringLiteral("IN_REVIEW"), QStringLiteral("In review")},
        {QStringLiteral("READY_FOR_REVIEW"), QStringLiteral("In review")},
        {QStringLiteral("PENDING_DEVELOPER_RELEASE"), QStringLiteral("Waiting to be released")},
        {QStringLiteral("PENDING_APPLE_RELEASE"), QStringLiteral("Being released")},
        {QStringLiteral("PROCESSING_FOR_DISTRIBUTION"), QStringLiteral("Being released")},
        {QStringLiteral("PENDING_RELEASE"), QStringLiteral("Being released")},
        {QStringLiteral("REJECTED"), QStringLiteral("Rejected")},
        {QStringLiteral("METADATA_REJECTED"), QStringLiteral("Rejected")},
        {QStringLiteral("DEVELOPER_REJECTED"), QStringLiteral("Rejected")},
        {QStringLiteral("INVALID_BINARY"), QStringLiteral("Rejected")},
        {QStringLiteral("REPLACED_WITH_NEW_VERSION"), QStringLiteral("Replaced")},
        {QStringLiteral("REPLACED_WITH_NEW_INFO"), QStringLiteral("Replaced")},
        {QStringLiteral("DEVELOPER_REMOVED_FROM_SALE"), QStringLiteral("Removed from sale")},
        {QStringLiteral("REMOVED_FROM_SALE"), QStringLiteral("Removed from sale")},
    };
    // Also the wording for a state code the table does not know, so a new code needs an entry
    // above to read otherwise.
    const QString notLiveYet = QStringLiteral("Not live yet");
    return state ? texts.value(*state, notLiveYet) : notLiveYet;
}

// Raises the last piece of the newest version by one: "v1.2.9" gives "v1.2.10" and "1.09" gives
// "1.10", since the number is written anew without leading zeros.
std::optional<QString> ListingVersion::suggestedNextVersionString(const QList<ListingVersion>& versions) {
    if (versions.isEmpty()) return QStringLiteral("1.0");
    const ListingVersion newest = sortedNewestFirst(versions).first();
    if (!newest.versionString) return std::nullopt;
    QString rest = trimSpacesAndTabs(*newest.versionString);
    if (rest.isEmpty()) return std::nullopt;
    QString prefix;
    // The letter is set aside in its own case and put back at the end.
    if (isVersionPrefix(rest.at(0))) {
        prefix = rest.left(1);
        rest = rest.mid(1);
    }
    QStringList parts = nonEmptyParts(rest);
    if (parts.isEmpty()) return std::nullopt;
    const auto last = parseInteger(parts.last());
    // Refuses a last piece such as "3b", and the largest integer, which adding one would overflow.
    if (!last || *last == std::numeric_limits<qint64>::max()) return std::nullopt;
    parts.last() = QString::number(*last + 1);
    return prefix + parts.join(QLatin1Char('.'));
}

}  // namespace orv
