/*
 * Turns a tool call, given as a name and a JSON object, into one answer map, and holds the
 * argument checks that the handlers share. Construction fills in whichever hooks the caller left
 * empty, so the outside reads can be replaced one by one. A call enters through dispatchTool,
 * which reloads the configuration, answers the public store tools first, and empties the store's
 * caches before a tool over tracked apps runs. Handlers then resolve their app and days through
 * the helpers here, which refuse bad input by throwing ToolError and return only checked values.
 * Calls share the data store, the hooks and the kept breakdown results.
 */
#include "mcp/MCPQueries.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "Catalog/ReportSpec.h"
#include "Services/Analytics/BreakdownKeeper.h"
#include "Services/Analytics/BreakdownSource.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DataStore.h"
#include "mcp/BreakdownPresence.h"
#include "mcp/MCPToolError.h"
#include "platform/DayMath.h"

namespace orv::mcp {

MCPQueries::MCPQueries(DataStore& store) : MCPQueries(store, Hooks()) {}

// The object holds a reference to the store and hands a pointer to its cache budget to the keeper,
// so the store must outlive it. Each hook is filled only where it is empty: a test can replace one
// and leave the rest at their defaults.
MCPQueries::MCPQueries(DataStore& store, Hooks hooks) : m_store(store), m_hooks(std::move(hooks)) {
    // What the server keeps between calls, of all apps (decoded files, kept breakdowns), shares one
    // bound; the least recently used goes first.
    m_store.cacheBudget().setLimit(keptBytesLimit);
    m_breakdowns = std::make_unique<BreakdownKeeper>(&m_store.cacheBudget());
    if (!m_hooks.now) m_hooks.now = [] { return QDateTime::currentDateTimeUtc(); };
    AgentReads& reads = m_hooks.agentReads;
    // One reader serves all the defaults filled in here, and none is made when the caller gave all
    // three hooks. Each lambda holds a share of it, so the reader lives as long as the last hook
    // that uses it, including hooks copied elsewhere.
    if (!reads.refreshListing || !reads.fetchListingVersion || !reads.fetchScreenshots) {
        auto reader = std::make_shared<AgentListingReader>(AgentListingReader::agentOfThisBundle());
        if (!reads.refreshListing)
            reads.refreshListing = [reader](const QString& appID) { return reader->refreshListing(appID); };
        if (!reads.fetchListingVersion)
            reads.fetchListingVersion = [reader](const QString& appID, const QString& versionID) {
                return reader->fetchListingVersion(appID, versionID);
            };
        if (!reads.fetchScreenshots)
            reads.fetchScreenshots = [reader](const QString& appID, const QString& versionID,
                                              const std::optional<QString>& locale) {
                return reader->fetchScreenshots(appID, versionID, locale);
            };
    }
    if (!reads.fetchImage) reads.fetchImage = &MCPQueries::fetchImage;
    if (!m_hooks.publicGet) m_hooks.publicGet = &PublicAppStore::cachedGet;
    if (!m_hooks.publicRemember) m_hooks.publicRemember = &PublicAppStore::remember;
    if (!m_hooks.hasBreakdowns) {
        // Made only for the default hook; with a hook from the caller this pointer stays null, so
        // nothing outside the lambda below may rely on it.
        m_breakdownPresence =
            std::make_unique<BreakdownPresence>(m_store.cacheBudget(), [](const DataPath& cacheDir) {
                // One opening of the database for every report.
                return BreakdownSource::read<bool>(cacheDir, [](AnalyticsStore& store) {
                    // Reports without daily metric keys are passed over, and the first report with
                    // data ends the search, so the full list is walked only when the answer is no.
                    for (const ReportSpec& report : ReportSpec::all())
                        if (!report.dailyMetricKeys.isEmpty() && store.hasData(report.name)) return true;
                    return false;
                });
            });
        // The lambda keeps a bare pointer to this object. That holds because the class can be
        // neither copied nor moved, so the address stays the same for the hook's whole life.
        m_hooks.hasBreakdowns = [this](const QString& appID) {
            return m_breakdownPresence->has(instanceCacheFolder(appID));
        };
    }
}

// The same three names that dispatchTool answers before it empties the store's caches; the two
// places have to be changed together.
const QSet<QString>& MCPQueries::publicToolNames() {
    static const QSet<QString> names = {QStringLiteral("app_store_search"), QStringLiteral("app_store_app"),
                                        QStringLiteral("app_store_reviews")};
    return names;
}

// Demo apps are left out, and an app without the flag counts as a real one. The result follows the
// configuration as last loaded, which is why dispatchTool reloads before it asks for these ids.
QSet<QString> MCPQueries::trackedAppIDs() const {
    QSet<QString> ids;
    for (const TrackedApp& app : m_store.storedApps())
        if (!app.isDemo.value_or(false)) ids.insert(app.id);
    return ids;
}

// A JSON answer as the map the server writes: each member's value as it is (QJsonValue), so a large
// answer (hundreds of rows) is not converted member by member into variants and back.
QVariantMap MCPQueries::answerMap(const QJsonObject& answer) {
    QVariantMap map;
    // The explicit QJsonValue matters: in Qt 6 the iterator gives a reference proxy, and fromValue
    // would wrap that proxy type instead of the value.
    for (auto it = answer.constBegin(); it != answer.constEnd(); ++it)
        map.insert(it.key(), QVariant::fromValue(QJsonValue(it.value())));
    return map;
}

QVariantMap MCPQueries::dispatchTool(const QString& name, const QJsonObject& arguments) {
    m_store.reloadConfig();
    if (name == QLatin1String("app_store_search"))
        return answerMap(
            PublicAppStore::search(arguments, trackedAppIDs(), m_hooks.publicGet, m_hooks.publicRemember));
    if (name == QLatin1String("app_store_app"))
        return answerMap(
            PublicAppStore::app(arguments, trackedAppIDs(), m_hooks.publicGet, m_hooks.publicRemember));
    if (name == QLatin1String("app_store_reviews"))
        return answerMap(PublicAppStore::reviews(arguments, m_hooks.publicGet, m_hooks.publicRemember));
    // Public tools have returned by now, so they leave these caches alone. An unknown name does
    // get this far and is refused only at the end.
    m_store.invalidateCaches();
    using Handler = QJsonObject (MCPQueries::*)(const QJsonObject&);
    // Holds just the handlers that take the arguments and return a JSON object. The other three
    // stay outside because their signatures differ: listApps takes nothing, events takes an app
    // already resolved, and screenshots returns a finished map.
    static const QList<std::pair<QString, Handler>> handlers = {
        {QStringLiteral("daily_metrics"), &MCPQueries::dailyMetrics},
        {QStringLiteral("aggregate"), &MCPQueries::aggregate},
        {QStringLiteral("compare"), &MCPQueries::compare},
        {QStringLiteral("breakdown"), &MCPQueries::breakdown},
        {QStringLiteral("listing"), &MCPQueries::listing},
        {QStringLiteral("reviews"), &MCPQueries::reviews},
        {QStringLiteral("sync_status"), &MCPQueries::syncStatus},
        {QStringLiteral("subscription_events"), &MCPQueries::subscriptionEvents},
    };
    if (name == QLatin1String("list_apps")) return listApps();
    if (name == QLatin1String("events")) return answerMap(events(resolveApp(arguments)));
    for (const auto& [tool, handler] : handlers)
        if (name == tool) return answerMap((this->*handler)(arguments));
    if (name == QLatin1String("screenshots")) return screenshots(arguments);
    throw ToolError::badRequest(QStringLiteral("No such tool: ") + name);
}

QString MCPQueries::requiredString(const QJsonObject& arguments, const QString& key) {
    // A missing key gives an undefined value, so absent, null, a number and "" all end in the same
    // refusal. The text is not trimmed: " " passes and is returned as it is.
    const QJsonValue value = arguments.value(key);
    if (value.isString() && !value.toString().isEmpty()) return value.toString();
    throw ToolError::badRequest(QStringLiteral("Missing required argument ") + quoted(key) +
                                QStringLiteral("."));
}

QString MCPQueries::dayArgument(const QJsonObject& arguments, const QString& key) {
    const QString s = requiredString(arguments, key);
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // \d in the pattern matches any Unicode digit; the day reader takes ASCII digits only, so the
    // round trip below refuses the rest.
    const bool shaped = pattern.match(s).hasMatch();
    // The shape is tested first, so the day reader sees only text that looks like a day. The round
    // trip then refuses days that don't exist: 2025-02-30 has the right shape, but no day number
    // is written back that way. It also catches a trailing line break, which $ in the pattern lets
    // through.
    if (!shaped || DayMath::dayString(DayMath::dayNumber(s)) != s)
        throw ToolError::badRequest(quoted(key) +
                                    QStringLiteral(" must be a real date as yyyy-MM-dd (UTC); got ") +
                                    quoted(s) + QStringLiteral("."));
    return s;
}

std::pair<QString, QString> MCPQueries::dateRange(const QJsonObject& arguments, const QString& startKey,
                                                  const QString& endKey) {
    const QString start = dayArgument(arguments, startKey);
    const QString end = dayArgument(arguments, endKey);
    // Comparing the text is enough: both values have passed dayArgument, and zero-padded
    // yyyy-MM-dd sorts as the days do. Equal days are a valid range of one day.
    if (end < start)
        throw ToolError::badRequest(quoted(startKey) + QStringLiteral(" (") + start +
                                    QStringLiteral(") is after ") + quoted(endKey) + QStringLiteral(" (") +
                                    end + QStringLiteral(")."));
    // The day lists behind every tool stop at this span; a longer range would read as no data.
    const qint64 span = DayMath::dayNumber(end) - DayMath::dayNumber(start) + 1;
    // Both ends count, hence the 1 added above: 2025-03-01 to 2025-03-31 is 30 + 1 = 31 days. A
    // range of exactly the limit is accepted.
    if (span > DayMath::maxSpanDays) {
        // A fixed locale keeps the digit grouping in the message the same on each machine: 1234
        // reads as 1,234.
        const QLocale enUS(QLocale::English, QLocale::UnitedStates);
        throw ToolError::badRequest(
            QStringLiteral("The range from %1 to %2 is %3 days, over the limit of %4 days. Ask for a "
                           "shorter range.")
                .arg(start, end, enUS.toString(span), enUS.toString(DayMath::maxSpanDays)));
    }
    return {start, end};
}

TrackedApp MCPQueries::resolveApp(const QJsonObject& arguments) const {
    const QString q = requiredString(arguments, QStringLiteral("appId"));
    // The id is tried before the names, so an app that happens to be named like another app's id
    // can't take its place.
    if (const auto app = m_store.app(q)) return *app;
    const QList<TrackedApp>& apps = m_store.storedApps();
    QList<TrackedApp> matches;
    for (const TrackedApp& app : apps)
        if (app.name.compare(q, Qt::CaseInsensitive) == 0) matches.append(app);
    // The match comes from the stored list, so it is looked up again by id to return what the id
    // path above would return. The stored entry stands in when that lookup finds nothing.
    if (matches.size() == 1) return m_store.app(matches.first().id).value_or(matches.first());
    QStringList known;
    for (const TrackedApp& app : apps)
        known.append(app.name + QStringLiteral(" (") + app.id + QStringLiteral(")"));
    const QString list = known.join(QStringLiteral(", "));
    // Names are compared without regard to case, so apps called "Notes" and "notes" both match
    // "NOTES". The caller is told to use an id rather than being given one of them by chance.
    if (matches.size() > 1)
        throw ToolError::badRequest(QStringLiteral("More than one app is called ") + quoted(q) +
                                    QStringLiteral(". Use its App Store ID: ") + list);
    throw ToolError::badRequest(QStringLiteral("No tracked app matches ") + quoted(q) +
                                QStringLiteral(". Known apps: ") + list);
}

TrackedApp MCPQueries::resolveAppBehindTheStore(const QJsonObject& arguments,
                                                const QString& demoReason) const {
    TrackedApp app = resolveApp(arguments);
    // The reason is appended straight after the closing quotation mark, so callers must begin it
    // with a space.
    if (app.isDemo.value_or(false)) throw ToolError::badRequest(quoted(app.name) + demoReason);
    return app;
}

// Defined here and not in the header, where BreakdownKeeper and BreakdownPresence are only
// declared: destroying the unique_ptr members needs the complete types.
MCPQueries::~MCPQueries() = default;

DataPath MCPQueries::instanceCacheFolder(const QString& appID) const {
    return m_store.paths().instanceCache().child(appID);
}

bool MCPQueries::hasBreakdowns(const QString& appID) const {
    return m_hooks.hasBreakdowns && m_hooks.hasBreakdowns(appID);
}

QVariantMap MCPQueries::listApps() {
    QVariantList entries;
    QStringList leftOut;
    for (const TrackedApp& stored : m_store.storedApps()) {
        QVariantMap entry;
        try {
            // Only DataPathError is caught around this call; any other exception ends the whole
            // tool call. The entry is appended after the try block, so a failed app leaves no
            // half-filled entry behind.
            entry = listEntry(stored);
        } catch (const DataPathError&) {
            // An id no file of the data folder can be named after: the other apps still answer.
            leftOut.append(quoted(stored.name) + QStringLiteral(" (") + quoted(stored.id) +
                           QStringLiteral(")"));
            continue;
        }
        entries.append(entry);
    }
    QVariantMap answer{{QStringLiteral("today"), today()}, {QStringLiteral("apps"), entries}};
    if (!leftOut.isEmpty())
        answer.insert(QStringLiteral("note"),
                      QStringLiteral("Left out: ") + leftOut.join(QStringLiteral(", ")) +
                          QStringLiteral(". Orvenna's configuration gives these apps no valid App Store ID, "
                                         "so none of their data can be read; removing such an app in "
                                         "Orvenna and adding it again fixes that."));
    return answer;
}

QVariantMap MCPQueries::listEntry(const TrackedApp& stored) {
    const TrackedApp app = m_store.app(stored.id).value_or(stored);
    // The first and last day of the app's day map, from the figures its files' compact copies hold.
    const DayExtent extent = m_store.dailyMetricsExtent(app.id);
    QVariantMap entry;
    entry.insert(QStringLiteral("appId"), app.id);
    entry.insert(QStringLiteral("name"), app.name);
    entry.insert(QStringLiteral("currency"), app.currency);
    entry.insert(QStringLiteral("eventCount"), static_cast<qlonglong>(app.events.size()));
    entry.insert(QStringLiteral("hasBreakdowns"), hasBreakdowns(app.id));
    // An absent bundle id, first day or last day stays in the entry as an invalid QVariant, so the
    // key is there for each app. "isDemo" works the other way: it is present only when true.
    entry.insert(QStringLiteral("bundleId"), app.bundleID ? QVariant(*app.bundleID) : QVariant());
    entry.insert(QStringLiteral("dataStart"), extent.first ? QVariant(*extent.first) : QVariant());
    entry.insert(QStringLiteral("dataEnd"), extent.last ? QVariant(*extent.last) : QVariant());
    if (app.isDemo.value_or(false)) entry.insert(QStringLiteral("isDemo"), true);
    return entry;
}

}  // namespace orv::mcp
