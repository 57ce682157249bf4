/*
 * Builds and edits the ordered highlight cards of a timeline section. Reading takes the first
 * source present: the app's stored list, the migrated older highlights, or the section's defaults;
 * cards() then filters that result through sanitized(). The editing functions leave their argument
 * alone and return a changed copy, so a caller must keep what comes back.
 */
#include "app/Models/Dashboard/HighlightCardList.h"

#include <QHash>
#include <array>

#include "Model/Accounts/TrackedApp.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"

namespace orv {

namespace {

// Takes the bytes in the order a UUID's text shows them, so a first byte of 0xA7 gives an id
// starting "a7". The casts before the shifts keep a high first byte out of an int's sign bit.
QUuid uuidFromBytes(const std::array<quint8, 16>& b) {
    return QUuid(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3],
                 quint16(b[4] << 8 | b[5]), quint16(b[6] << 8 | b[7]), b[8], b[9], b[10], b[11], b[12], b[13],
                 b[14], b[15]);
}

quint64 fnv1a(const QByteArray& bytes, quint64 start) {
    quint64 h = start;
    for (char c : bytes) {
        // Without the cast, a non-ASCII byte would be negative where char is signed, and its sign
        // extension would change the upper bits of the hash.
        h ^= quint8(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

HighlightCard card(QUuid id, const QString& columnID, HighlightCard::Span span, qint64 colorIndex) {
    HighlightCard c;
    c.id = id;
    c.columnID = columnID;
    c.span = span;
    c.comparison = HighlightCard::Comparison::previousPeriod;
    c.chart = HighlightCard::ChartStyle::bars;
    c.colorIndex = colorIndex;
    return c;
}

}  // namespace

const QStringList& HighlightCardList::paletteNames() {
    static const QStringList names = {"Purple", "Pink",  "Yellow", "Orange", "Teal",
                                      "Indigo", "Green", "Blue",   "Cyan",   "Mint"};
    return names;
}

int HighlightCardList::paletteIndex(qint64 colorIndex) {
    // The remainder takes the sign of the dividend: with ten colours, -1 leaves -1 and becomes 9,
    // while 12 becomes 2.
    const qint64 r = colorIndex % paletteSize;
    return int(r < 0 ? r + paletteSize : r);
}

bool HighlightCardList::isCatalogued(const QString& columnID) {
    return TimelineColumnSpec::spec(columnID) != nullptr;
}

QList<HighlightCard> HighlightCardList::storedCards(
    const TrackedApp& app, TimelineSection section,
    const std::optional<QList<HeaderHighlightPreference>>& fallback) {
    if (app.highlightCards) {
        const auto it = app.highlightCards->constFind(section.rawValue());
        // A stored list wins even when it is empty, so a section whose cards were all removed
        // doesn't get the defaults back.
        if (it != app.highlightCards->constEnd()) return *it;
    }
    if (fallback) return migrated(*fallback);
    return defaultCards(section);
}

QList<HighlightCard> HighlightCardList::cards(
    const TrackedApp& app, TimelineSection section,
    const std::optional<QList<HeaderHighlightPreference>>& fallback) {
    return sanitized(storedCards(app, section, fallback));
}

QList<HighlightCard> HighlightCardList::migrated(const QList<HeaderHighlightPreference>& highlights) {
    QList<HighlightCard> out;
    for (const HeaderHighlightPreference& h : highlights) {
        if (!isCatalogued(h.id)) continue;
        const auto span =
            h.id == QLatin1String("revenue") ? HighlightCard::Span::allTime : HighlightCard::Span::last30;
        // The id depends on the column alone, so each migration of the same highlights gives the
        // same ids. Two highlights of one column share an id, and sanitized() keeps the first.
        out.append(card(legacyID(h.id), h.id, span, h.colorIndex));
    }
    return out;
}

QList<HighlightCard> HighlightCardList::defaultCards(TimelineSection section) {
    static const std::array<std::array<const char*, 4>, 3> columns = {{
        {"uniqueImpressions", "pageViews", "firstTimeDownloads", "pageViewToDownload"},
        {"revenue", "activeSubs", "retentionRate", "revenuePerDownload"},
        {"appStoreSessions", "installations", "deletions", "crashRate"},
    }};
    QList<HighlightCard> out;
    // The section's integer value picks the row, so the table's order must follow the enum's
    // values, 0 to 2.
    const auto& ofSection = columns[size_t(int(section))];
    for (size_t i = 0; i < ofSection.size(); ++i) {
        // Fixed ids let a default card be found again on a later call. The last two bytes hold
        // section and position: section 1, third card ends in "0102".
        const std::array<quint8, 16> bytes = {
            0xA7, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, quint8(int(section)), quint8(i)};
        out.append(
            card(uuidFromBytes(bytes), QString::fromLatin1(ofSection[i]), HighlightCard::Span::last30, 7));
    }
    return out;
}

QUuid HighlightCardList::legacyID(const QString& columnID) {
    const QByteArray utf8 = columnID.toUtf8();
    const quint64 h1 = fnv1a(utf8, 0xcbf29ce484222325ULL);
    const quint64 h2 = fnv1a(utf8, 0x84222325cbf29ce4ULL);
    std::array<quint8, 16> b{};
    b[0] = 0xA8;
    b[1] = 0x01;
    // Two marker bytes, all eight bytes of the first hash and the top six of the second fill the
    // 16. Changing a marker, a start value or this layout changes the id of every migrated card.
    for (int i = 0; i < 8; ++i) b[size_t(2 + i)] = quint8(h1 >> (56 - 8 * i));
    for (int i = 0; i < 6; ++i) b[size_t(10 + i)] = quint8(h2 >> (56 - 8 * i));
    return uuidFromBytes(b);
}

QList<HighlightCard> HighlightCardList::sanitized(const QList<HighlightCard>& cards) {
    QList<HighlightCard> out;
    QSet<QUuid> seen;
    for (const HighlightCard& c : cards) {
        if (!isCatalogued(c.columnID) || seen.contains(c.id)) continue;
        seen.insert(c.id);
        out.append(c);
    }
    return out;
}

QList<HighlightCard> HighlightCardList::appending(const QString& columnID,
                                                  const QList<HighlightCard>& cards) {
    if (!isCatalogued(columnID)) return cards;
    // The new card takes the colour after the last card's, wrapping round: with ten colours, 9 is
    // followed by 0.
    const qint64 colour = cards.isEmpty() ? 0 : paletteIndex(cards.last().colorIndex + 1);
    QList<HighlightCard> out = cards;
    out.append(card(QUuid::createUuid(), columnID, HighlightCard::Span::last30, colour));
    return out;
}

QList<HighlightCard> HighlightCardList::replacing(const HighlightCard& replacement,
                                                  const QList<HighlightCard>& cards) {
    QList<HighlightCard> out = cards;
    for (HighlightCard& c : out)
        if (c.id == replacement.id) c = replacement;
    return out;
}

QList<HighlightCard> HighlightCardList::duplicating(const QUuid& id, const QList<HighlightCard>& cards) {
    QList<HighlightCard> out = cards;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].id != id) continue;
        HighlightCard copy = out[i];
        // The copy needs its own id, or sanitized() would drop it as a duplicate.
        copy.id = QUuid::createUuid();
        out.insert(i + 1, copy);
        // One copy is enough; an id not in the list leaves the list as it was.
        break;
    }
    return out;
}

QList<HighlightCard> HighlightCardList::removing(const QUuid& id, const QList<HighlightCard>& cards) {
    QList<HighlightCard> out;
    for (const HighlightCard& c : cards)
        if (c.id != id) out.append(c);
    return out;
}

QList<HighlightCard> HighlightCardList::reordered(const QList<HighlightCard>& cards,
                                                  const QList<QUuid>& ids) {
    QHash<QUuid, qsizetype> firstOf;
    for (qsizetype i = 0; i < cards.size(); ++i)
        if (!firstOf.contains(cards[i].id)) firstOf.insert(cards[i].id, i);
    QList<HighlightCard> out;
    const QSet<QUuid> named(ids.cbegin(), ids.cend());
    for (const QUuid& id : ids) {
        const auto it = firstOf.constFind(id);
        if (it != firstOf.constEnd()) out.append(cards[*it]);
    }
    // Cards that the ids don't name keep their order at the end, so a partial list loses none of
    // them: A, B, C with ids C, A gives C, A, B.
    for (const HighlightCard& c : cards)
        if (!named.contains(c.id)) out.append(c);
    return out;
}

}  // namespace orv
