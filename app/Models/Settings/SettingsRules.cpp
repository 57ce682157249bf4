/*
 * Turns stored settings and accounts into the rows and sentences a settings window shows, and
 * carries older user-defaults values over into the data store. The choice lists are built on first
 * use and then shared by the lookups and the search, so a row index means the same thing
 * everywhere. Texts are worked out from the arguments on each call, and a missing optional means
 * there is nothing to show. Only the migration changes anything: it sets its flags in the user
 * defaults and hands one complete settings value to the store.
 */
#include "app/Models/Settings/SettingsRules.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

#include "Model/Insights/Insight.h"
#include "Model/Insights/ListingText.h"
#include "Services/Storage/DataStore.h"
#include "utils/UserDefaults.h"

namespace orv {

// The position in this list is the row number that refreshIntervalIndex returns, and
// fallbackIntervalIndex points into it, so inserting or reordering rows means checking that
// constant too.
const QList<SettingsRules::RefreshInterval>& SettingsRules::refreshIntervals() {
    static const QList<RefreshInterval> intervals{
        {QStringLiteral("Every hour"), 3600},     {QStringLiteral("Every 2 hours"), 7200},
        {QStringLiteral("Every 4 hours"), 14400}, {QStringLiteral("Every 8 hours"), 28800},
        {QStringLiteral("Once a day"), 86400},    {QStringLiteral("Manually only"), 0},
    };
    return intervals;
}

// Exact comparison of doubles works here because the listed values are whole numbers: 7200 gives
// row 1 and 0 gives row 5, while 5000 matches nothing and falls back to row 2.
int SettingsRules::refreshIntervalIndex(double seconds) {
    const QList<RefreshInterval>& intervals = refreshIntervals();
    for (int index = 0; index < intervals.size(); ++index)
        if (intervals.at(index).seconds == seconds) return index;
    return fallbackIntervalIndex;
}

// Walks the known kinds rather than the stored names, so a stored name that matches no kind, or
// one whose kind has no title, does not raise the count above what the user can see in the list.
int SettingsRules::hiddenTitledKindCount(const SyncSettings& settings) {
    int count = 0;
    for (int value = 0; value < Insight::Kind::count; ++value) {
        const Insight::Kind kind(static_cast<Insight::Kind::Value>(value));
        if (kind.title() && settings.hiddenInsightKinds.contains(kind.rawValue())) ++count;
    }
    return count;
}

std::optional<QString> SettingsRules::hiddenKindsNote(const SyncSettings& settings) {
    const int count = hiddenTitledKindCount(settings);
    if (count == 0) return std::nullopt;
    if (count == 1) return QStringLiteral("1 kind is hidden.");
    return QString::number(count) + QStringLiteral(" kinds are hidden.");
}

// The loop relies on the kind values running from 0 to count - 1 without gaps. Callers get a
// reference to the one shared list.
const QList<SettingsRules::KindRow>& SettingsRules::hideableKinds() {
    static const QList<KindRow> rows = [] {
        QList<KindRow> list;
        for (int value = 0; value < Insight::Kind::count; ++value) {
            const Insight::Kind kind(static_cast<Insight::Kind::Value>(value));
            if (const std::optional<QString> title = kind.title()) list.append({kind, *title});
        }
        // The locale is fixed, so the order does not vary with the user's language settings.
        // Numeric mode puts a title with 2 before the same title with 10, and the stable sort
        // leaves titles that compare equal in the order of their kind values.
        QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(list.begin(), list.end(), [&collator](const KindRow& a, const KindRow& b) {
            return collator.compare(a.title, b.title) < 0;
        });
        return list;
    }();
    return rows;
}

// Trims the ends by hand, spaces and tabs only; blanks inside the search stay and must match. For
// " ab " start ends at 1 and end at 3, so the needle is made from "ab".
QList<SettingsRules::KindRow> SettingsRules::filteredKinds(const QString& search) {
    qsizetype start = 0;
    qsizetype end = search.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(search.at(start))) ++start;
    while (end > start && blank(search.at(end - 1))) --end;
    if (start == end) return hideableKinds();
    // The needle and the titles go through the same folding; folding only one side would make
    // matches fail.
    const QString needle = ListingText::folded(search.mid(start, end - start));
    QList<KindRow> rows;
    for (const KindRow& row : hideableKinds()) {
        const std::optional<Insight::Category> category = row.kind.category();
        if (ListingText::folded(row.title).contains(needle) ||
            (category && ListingText::folded(category->title()).contains(needle)))
            rows.append(row);
    }
    return rows;
}

// The first check that applies wins, so an account without a key gets the one basic message and
// not the more specific ones below it.
std::optional<QString> SettingsRules::accountWarning(const Account& account) {
    if (account.keyId.isEmpty())
        return QStringLiteral("This account has no API key, so nothing refreshes. Choose Edit… to add one.");
    if (account.lacksAnalyticsKey())
        return QStringLiteral(
            "This account has no key that can read analytics, so its analytics won’t "
            "refresh. Choose Edit… to add an analytics key.");
    if (account.lacksListingKey())
        return QStringLiteral(
            "This account has no key that can read the App Store listing, so listing "
            "features are off. Choose Edit… to add a listing key.");
    return std::nullopt;
}

QString SettingsRules::removeAccountMessage(const Account& account) {
    return QStringLiteral("Remove account “%1”?").arg(account.name);
}

// The plural of "key" depends on whether a separate listing key is set, the plural of "app" on the
// count: 1 gives "1 app", 3 gives "3 apps". With no apps the part about cached analytics is left
// out.
QString SettingsRules::removeAccountDetail(const Account& account, int appCount) {
    const QString keys =
        QStringLiteral("Its API ") + (account.listingKeyId ? QStringLiteral("keys") : QStringLiteral("key"));
    if (appCount <= 0) return keys + QStringLiteral(" will be removed from your keyring.");
    // The arg calls bind to this literal before the + joins it to the prefix, so the placeholders
    // are filled in this part alone.
    return keys + QStringLiteral(
                      " will be removed from your keyring and cached analytics for %1 app%2 will be "
                      "deleted.")
                      .arg(appCount)
                      .arg(appCount == 1 ? QString() : QStringLiteral("s"));
}

// A missing server is reported whatever the setting says, since the setting has no bearing until
// the server exists.
QString SettingsRules::mcpServerNote(bool serverPresent, bool allowExternal) {
    if (!serverPresent)
        return QStringLiteral("The read-only analytics server is missing. Reinstall Orvenna to restore it.");
    return allowExternal
               ? QStringLiteral(
                     "Other AI apps you connect can read your analytics, including sales and proceeds.")
               : QStringLiteral("Only Orvenna’s own services can use this server.");
}

// Starts from the stored settings and overwrites single fields, so an old key that is absent
// leaves the stored value alone. A flag is set even when its old keys are absent, so a value that
// turns up under them later is not picked up.
void SettingsRules::migrateSettingsToConfig(qsw::UserDefaults& defaults, DataStore& store) {
    SyncSettings settings = store.settings();
    if (!defaults.boolean(QLatin1String(didMigrateSettingsKey)).value_or(false)) {
        defaults.setValue(QLatin1String(didMigrateSettingsKey), true);
        if (const auto seconds = defaults.number(QStringLiteral("refreshIntervalSeconds")))
            settings.refreshIntervalSeconds = *seconds;
        if (const auto notify = defaults.boolean(QStringLiteral("notifyOnNewData")))
            settings.notifyOnNewData = *notify;
    }
    // Has a flag of its own, as does the block below, so a user-defaults file that already carries
    // the first flag still gets these values moved.
    if (!defaults.boolean(QLatin1String(didMigrateLaunchAtLoginKey)).value_or(false)) {
        defaults.setValue(QLatin1String(didMigrateLaunchAtLoginKey), true);
        if (const auto launch = defaults.boolean(QStringLiteral("launchAgentAtLogin")))
            settings.launchAgentAtLogin = *launch;
    }
    if (!defaults.boolean(QLatin1String(didMigrateAIBackendKey)).value_or(false)) {
        defaults.setValue(QLatin1String(didMigrateAIBackendKey), true);
        if (const auto backend = defaults.string(QStringLiteral("aiBackend"))) settings.aiBackend = *backend;
    }
    store.updateSettings(settings);
}

}  // namespace orv
