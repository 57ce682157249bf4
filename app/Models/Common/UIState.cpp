/*
 * Reads and changes the persisted state as whole records. Setters load a copy, alter one field of
 * it and save the copy; getters load and pick a value out, answering an empty or absent result
 * when the field or entry is missing. load() goes through decode() and save() through encode(), so
 * both must use the same keys and the same date form, or a value is lost between them. Several
 * setters compare first and skip the write when nothing would change.
 */
#include "app/Models/Common/UIState.h"

#include <QJsonDocument>
#include <algorithm>
#include <cmath>

#include "app/Models/Common/UIStateChanges.h"
#include "platform/JsonCoding.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

constexpr json::DateForm kDateForm = json::DateForm::referenceSeconds;
constexpr qint64 kConfettiSeconds = 3600;

// An absent field gives nullopt, while an empty object gives an empty map. The path handed to
// decodeDate() combines the field's path with the app's key, so it points at the single entry
// being decoded.
std::optional<UIState::Dates> decodeDates(const json::Object& object, const QString& key) {
    const auto raw = object.getOptional<QJsonObject>(key);
    if (!raw) return std::nullopt;
    UIState::Dates dates;
    for (auto it = raw->begin(); it != raw->end(); ++it)
        dates.emplace(it.key(),
                      json::decodeDate(it.value(), kDateForm, json::joinPath(object.pathOf(key), it.key())));
    return dates;
}

void encodeDates(json::ObjectBuilder& builder, const QString& key,
                 const std::optional<UIState::Dates>& dates) {
    if (!dates) return;
    QJsonObject object;
    for (const auto& [appID, date] : *dates) {
        const QJsonValue value = json::encodeDate(date, kDateForm);
        // JSON has no infinity or NaN, so such a date must not reach the builder. The exception
        // makes encode() answer nothing, and save() then leaves the stored text as it was.
        if (!std::isfinite(value.toDouble()))
            throw json::EncodingError(key, QStringLiteral("Date out of range"));
        object.insert(appID, value);
    }
    builder.setRaw(key, object);
}

// QSet iterates in no defined order; sorting gives equal sets the same stored list.
QStringList sortedList(const QSet<QString>& set) {
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

std::optional<UIState> UIState::decode(const QByteArray& text) {
    try {
        const json::Object o = json::Object::parse(text);
        UIState s;
        s.selectedAppID = o.getOptional<QString>(QStringLiteral("selectedAppID"));
        // Read with get(), unlike the optional fields around it: a record needs its tabs to
        // decode.
        s.tabs = o.get<QList<RestorableTab>>(QStringLiteral("tabs"));
        s.collapsedNavigationGroups = o.getOptional<QStringList>(QStringLiteral("collapsedNavigationGroups"));
        s.sidebarWidth = o.getOptional<double>(QStringLiteral("sidebarWidth"));
        s.listingPlatformByApp =
            o.getOptional<std::map<QString, QString>>(QStringLiteral("listingPlatformByApp"));
        s.ignoredListingFindingsByApp =
            o.getOptional<std::map<QString, QStringList>>(QStringLiteral("ignoredListingFindingsByApp"));
        s.timelineModeByApp =
            o.getOptional<std::map<QString, TimelineMode>>(QStringLiteral("timelineModeByApp"));
        s.timelineColumnWidthsBySection =
            o.getOptional<std::map<QString, Widths>>(QStringLiteral("timelineColumnWidthsBySection"));
        s.hiddenHeaderBadges = o.getOptional<QStringList>(QStringLiteral("hiddenHeaderBadges"));
        s.headerHighlightsBySection = o.getOptional<std::map<QString, QList<HeaderHighlightPreference>>>(
            QStringLiteral("headerHighlightsBySection"));
        s.nextHeaderHighlightColorIndex = o.getOptional<int>(QStringLiteral("nextHeaderHighlightColorIndex"));
        s.insightSort = o.getOptional<QString>(QStringLiteral("insightSort"));
        s.territoryRange = o.getOptional<QString>(QStringLiteral("territoryRange"));
        s.territorySort = o.getOptional<QString>(QStringLiteral("territorySort"));
        s.insightSeenThroughByApp = decodeDates(o, QStringLiteral("insightSeenThroughByApp"));
        s.insightConfettiShownAt = decodeDates(o, QStringLiteral("insightConfettiShownAt"));
        s.helpCardStartByApp = decodeDates(o, QStringLiteral("helpCardStartByApp"));
        return s;
    } catch (const orv::Error&) {
        return std::nullopt;
    }
}

// One value that cannot be encoded gives up the whole record, not just its field, so a save never
// writes part of the state.
std::optional<QByteArray> UIState::encode() const {
    try {
        json::ObjectBuilder b;
        b.set(QStringLiteral("selectedAppID"), selectedAppID);
        b.set(QStringLiteral("tabs"), tabs);
        b.set(QStringLiteral("collapsedNavigationGroups"), collapsedNavigationGroups);
        b.set(QStringLiteral("sidebarWidth"), sidebarWidth);
        b.set(QStringLiteral("listingPlatformByApp"), listingPlatformByApp);
        b.set(QStringLiteral("ignoredListingFindingsByApp"), ignoredListingFindingsByApp);
        b.set(QStringLiteral("timelineModeByApp"), timelineModeByApp);
        b.set(QStringLiteral("timelineColumnWidthsBySection"), timelineColumnWidthsBySection);
        b.set(QStringLiteral("hiddenHeaderBadges"), hiddenHeaderBadges);
        b.set(QStringLiteral("headerHighlightsBySection"), headerHighlightsBySection);
        b.set(QStringLiteral("nextHeaderHighlightColorIndex"), nextHeaderHighlightColorIndex);
        b.set(QStringLiteral("insightSort"), insightSort);
        b.set(QStringLiteral("territoryRange"), territoryRange);
        b.set(QStringLiteral("territorySort"), territorySort);
        encodeDates(b, QStringLiteral("insightSeenThroughByApp"), insightSeenThroughByApp);
        encodeDates(b, QStringLiteral("insightConfettiShownAt"), insightConfettiShownAt);
        encodeDates(b, QStringLiteral("helpCardStartByApp"), helpCardStartByApp);
        return QJsonDocument(b.build()).toJson(QJsonDocument::Compact);
    } catch (const orv::Error&) {
        return std::nullopt;
    }
}

UIState UIState::load(const qsw::UserDefaults& defaults) {
    const auto stored = defaults.value(defaultsKey);
    if (!stored || !stored->isString()) return {};
    // The window's parts each read the state while they are built, some many times over: the text
    // decoded last is kept (per thread) and decoded again only when it has changed.
    struct Decoded {
        QString text;
        UIState state;
    };
    thread_local std::optional<Decoded> last;
    const QString text = stored->toString();
    // The text itself is the cache key, so a save needs no invalidation: the next load sees
    // different text and decodes it. Text that fails to decode is cached as the empty state and is
    // not parsed again on each call.
    if (!last || last->text != text) last = Decoded{text, decode(text.toUtf8()).value_or(UIState{})};
    // Returned by value, so setters can alter their copy without touching the cached state; a
    // change that is never saved is simply dropped.
    return last->state;
}

void UIState::save(qsw::UserDefaults& defaults) const {
    if (const auto bytes = encode()) defaults.setValue(defaultsKey, QString::fromUtf8(*bytes));
}

void UIState::setCollapsedNavigationGroups(const QSet<QString>& groups, qsw::UserDefaults& defaults) {
    UIState s = load(defaults);
    s.collapsedNavigationGroups = sortedList(groups);
    s.save(defaults);
}

void UIState::setSidebarWidth(double width, qsw::UserDefaults& defaults) {
    // Doubling, rounding and halving lands on half points: 210.3 becomes 420.6, then 421, then
    // 210.5.
    const double rounded = std::round(2 * width) / 2;
    UIState s = load(defaults);
    // An empty optional is unequal to any number, so a first width is saved. The comparison uses
    // the rounded value, so drags within the same half point cause no write.
    if (s.sidebarWidth == rounded) return;
    s.sidebarWidth = rounded;
    s.save(defaults);
}

void UIState::setListingPlatform(const QString& platform, const QString& appID, qsw::UserDefaults& defaults) {
    UIState s = load(defaults);
    // value_or() copies the held map into a temporary before emplace() destroys it, so existing
    // entries survive and a missing map becomes an empty one. The reference points into s, so
    // assigning through it below changes the record that is saved.
    auto& map = s.listingPlatformByApp.emplace(s.listingPlatformByApp.value_or(std::map<QString, QString>{}));
    // Returning here drops s, so a map created just above is not stored for its own sake.
    if (const auto it = map.find(appID); it != map.end() && it->second == platform) return;
    map[appID] = platform;
    s.save(defaults);
}

QSet<QString> UIState::ignoredListingFindings(const QString& appID, const qsw::UserDefaults& defaults) {
    const UIState s = load(defaults);
    if (!s.ignoredListingFindingsByApp) return {};
    const auto it = s.ignoredListingFindingsByApp->find(appID);
    if (it == s.ignoredListingFindingsByApp->end()) return {};
    return QSet<QString>(it->second.begin(), it->second.end());
}

void UIState::setIgnoredListingFindings(const QSet<QString>& findings, const QString& appID,
                                        qsw::UserDefaults& defaults) {
    UIState s = load(defaults);
    // A separate copy this time, not a reference into s, so it has to be put back before the save.
    auto map = s.ignoredListingFindingsByApp.value_or(std::map<QString, QStringList>{});
    if (findings.isEmpty())
        map.erase(appID);
    else
        map[appID] = sortedList(findings);
    // With entries for two apps, clearing one keeps the map with the other; clearing that one too
    // resets the field to nullopt.
    s.ignoredListingFindingsByApp = map.empty() ? std::nullopt : std::optional(map);
    s.save(defaults);
}

void UIState::setTimelineMode(TimelineMode mode, const QString& appID, qsw::UserDefaults& defaults) {
    UIState s = load(defaults);
    auto& map = s.timelineModeByApp.emplace(s.timelineModeByApp.value_or(std::map<QString, TimelineMode>{}));
    // find() is used for the check because operator[] would insert a default entry for an app
    // without one, hiding the difference between a missing mode and a stored one.
    if (const auto it = map.find(appID); it != map.end() && it->second == mode) return;
    map[appID] = mode;
    s.save(defaults);
}

UIState::Widths UIState::timelineColumnWidths(TimelineSection section, const qsw::UserDefaults& defaults) {
    const UIState s = load(defaults);
    if (!s.timelineColumnWidthsBySection) return {};
    const auto it = s.timelineColumnWidthsBySection->find(section.rawValue());
    // A section without an entry and one stored with no widths both come back as an empty map.
    return it == s.timelineColumnWidthsBySection->end() ? Widths{} : it->second;
}

void UIState::setTimelineColumnWidths(const Widths& widths, TimelineSection section,
                                      qsw::UserDefaults& defaults) {
    UIState s = load(defaults);
    auto& map = s.timelineColumnWidthsBySection.emplace(
        s.timelineColumnWidthsBySection.value_or(std::map<QString, Widths>{}));
    const QString key = section.rawValue();
    // A section without an entry counts as different, so even an empty map of widths is stored for
    // it the first time.
    if (const auto it = map.find(key); it != map.end() && it->second == widths) return;
    map[key] = widths;
    s.save(defaults);
}

void UIState::resetTimelineColumnWidths(TimelineSection section, qsw::UserDefaults& defaults) {
    UIState s = load(defaults);
    // The test for the field must stay first, as it guards the dereference. erase() answers how
    // many entries went, so 0 means the section had none and there is nothing to write.
    if (!s.timelineColumnWidthsBySection || s.timelineColumnWidthsBySection->erase(section.rawValue()) == 0)
        return;
    s.save(defaults);
}

void UIState::resetColumnWidthsForSourceTags(const QSet<QString>& columnIDs, qsw::UserDefaults& defaults) {
    UIState s = load(defaults);
    if (!s.timelineColumnWidthsBySection) return;
    bool removed = false;
    for (auto& [section, widths] : *s.timelineColumnWidthsBySection)
        for (const QString& id : columnIDs) removed = widths.erase(id) > 0 || removed;
    if (removed) s.save(defaults);
}

// nullopt means that the section has no stored choice, which callers can tell from a stored empty
// list.
std::optional<QList<HeaderHighlightPreference>> UIState::headerHighlights(TimelineSection section,
                                                                          const qsw::UserDefaults& defaults) {
    const UIState s = load(defaults);
    if (!s.headerHighlightsBySection) return std::nullopt;
    const auto it = s.headerHighlightsBySection->find(section.rawValue());
    if (it == s.headerHighlightsBySection->end()) return std::nullopt;
    return it->second;
}

namespace {
// The member pointer picks the field, so the three setters below share one load, compare and save.
// An empty optional differs from any text, so a first value is always written.
void setRawText(std::optional<QString> UIState::*field, const QString& raw, qsw::UserDefaults& defaults) {
    UIState s = UIState::load(defaults);
    if (s.*field == raw) return;
    s.*field = raw;
    s.save(defaults);
}
}  // namespace

void UIState::setInsightSort(InsightSort sort, qsw::UserDefaults& defaults) {
    setRawText(&UIState::insightSort, sort.rawValue(), defaults);
}

void UIState::setTerritoryRange(TerritoryReport::Range range, qsw::UserDefaults& defaults) {
    setRawText(&UIState::territoryRange, range.rawValue(), defaults);
}

void UIState::setTerritorySort(TerritoryReport::Column column, qsw::UserDefaults& defaults) {
    setRawText(&UIState::territorySort, column.rawValue(), defaults);
}

std::optional<QDateTime> UIState::insightSeenThrough(const QString& appID,
                                                     const qsw::UserDefaults& defaults) {
    const UIState s = load(defaults);
    if (!s.insightSeenThroughByApp) return std::nullopt;
    const auto it = s.insightSeenThroughByApp->find(appID);
    if (it == s.insightSeenThroughByApp->end()) return std::nullopt;
    return it->second;
}

bool UIState::markInsightsSeen(const QList<Insight>& insights, const QString& appID, UIStateChanges& changes,
                               qsw::UserDefaults& defaults) {
    UIState s = load(defaults);
    std::optional<QDateTime> stored;
    if (s.insightSeenThroughByApp)
        if (const auto it = s.insightSeenThroughByApp->find(appID); it != s.insightSeenThroughByApp->end())
            stored = it->second;
    // Starting from the stored date means it can only move forward: insights that are all older
    // leave newest equal to stored.
    std::optional<QDateTime> newest = stored;
    for (const Insight& insight : insights)
        if (!newest || insight.createdAt > *newest) newest = insight.createdAt;
    // newest is still empty only when nothing was stored and the list has no insights; there is
    // then no date to save.
    if (!newest || newest == stored) return false;
    s.insightSeenThroughByApp.emplace(s.insightSeenThroughByApp.value_or(Dates{}))[appID] = *newest;
    s.save(defaults);
    // Announced after the save, so a listener that calls insightSeenThrough() in response can read
    // the new date.
    changes.announceInsightSeenState(appID);
    return true;
}

QDateTime UIState::helpCardStart(const QString& appID, const std::optional<QDateTime>& fallback,
                                 const QDateTime& now, qsw::UserDefaults& defaults) {
    UIState s = load(defaults);
    if (s.helpCardStartByApp)
        if (const auto it = s.helpCardStartByApp->find(appID); it != s.helpCardStartByApp->end())
            return it->second;
    // The fallback is not written, so a later call may answer a different one. Once now has been
    // stored below, it wins over any fallback passed afterwards.
    if (fallback) return *fallback;
    s.helpCardStartByApp.emplace(s.helpCardStartByApp.value_or(Dates{}))[appID] = now;
    s.save(defaults);
    return now;
}

bool UIState::claimConfetti(const QString& appID, const QDateTime& now, qsw::UserDefaults& defaults) {
    UIState s = load(defaults);
    Dates kept;
    // The limit is 3600000 milliseconds: an entry 3599999 old is kept and still blocks its app,
    // one exactly 3600000 old is dropped. A date later than now gives a negative distance and is
    // kept as well.
    for (const auto& [id, shownAt] : s.insightConfettiShownAt.value_or(Dates{}))
        if (shownAt.msecsTo(now) < kConfettiSeconds * 1000) kept.emplace(id, shownAt);
    // A refusal returns before the save, so expired entries of other apps stay stored until the
    // next grant replaces the map with kept.
    if (kept.count(appID)) return false;
    kept[appID] = now;
    s.insightConfettiShownAt = kept;
    s.save(defaults);
    return true;
}

}  // namespace orv
