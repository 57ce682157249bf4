/*
 * Holds the timeline's column table and answers which columns a section offers, shows by default
 * or shows for a given app. The compact literal rows are turned once into the catalogue, where
 * integration columns get their source tag, and the lookups read that catalogue. columns() filters
 * by section and integration availability, defaultColumns() and visibleColumns() narrow its
 * result, and combinedColumns() rebuilds the whole stored list without losing withheld choices.
 * The overloads without a providersAvailable argument ask the provider registry and forward. The
 * last two functions edit plain id lists and do not consult the catalogue.
 */
#include "app/Models/Dashboard/TimelineColumnSpec.h"

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Model/Accounts/TrackedApp.h"

namespace orv {

namespace {

using C = GraphableColumn::Case;
using S = TimelineSection;

// The literal form of one catalogue entry. Rows are filled by position, so a new or moved field
// must be matched in every row of the table and in the conversion in catalogue().
struct Row {
    // This text is saved in apps' stored choices and named by the launch migrations. Changing it
    // makes visibleColumns() skip the old id, so the column vanishes for users who had chosen it.
    const char16_t* id;
    // Integration columns: the base text that the source tag completes.
    const char16_t* title;
    // The metric behind a column need not share the id's name: payingUsers reads
    // payingUsersPerDay, and newUserOptIn reads newUserOptInRate.
    GraphableColumn column;
    TimelineSection::Value section;
    const char16_t* headerToolTip;
    const char16_t* info;
    // Matters only for apps without a stored choice; once a choice is stored, its ids decide among
    // the offered columns. A hidden column is still offered by columns().
    bool hiddenByDefault;
    double minWidth;
    double defaultWidth;
};

// The order of the rows is the order of the catalogue, and so of the offered and default columns.
// A row added here appears for apps without a stored choice, unless it is hidden by default or
// withheld; apps with a stored list keep that list as it is, which is why a new column also needs
// a launch migration to reach them.
const QList<Row>& rows() {
    // Integration titles must keep their trailing space, since the source tag is joined on
    // directly: "DAU " plus "[GA]". Trimming it would give "DAU[GA]". The tag also tells
    // timePerSession from appStoreTimePerSession, whose title is "Time / session" as well.
    static const QList<Row> list = {
        {u"uniqueImpressions", u"Unique impressions", GraphableColumn(MetricKey::uniqueImpressions),
         S::appStore, nullptr,
         u"Devices your app icon appeared on in the App Store: in search results, on product pages, in "
         u"features, and in the Games app.",
         false, 96, 152},
        {u"impressions", u"Impressions", GraphableColumn(MetricKey::impressions), S::appStore, nullptr,
         u"Every time your app icon was seen on the App Store. Includes search results, product pages, "
         u"features, and Games app.",
         true, 64, 120},
        {u"pageViews", u"Unique page views", GraphableColumn(MetricKey::pageViews), S::appStore, nullptr,
         u"Devices that viewed your product page in the App Store or as a store sheet inside another app. A "
         u"device is deduplicated within each reported segment.",
         false, 64, 98},
        {u"imprToPageView", u"TTR", GraphableColumn(MetricKey::imprToPageView), S::appStore, nullptr,
         u"Tap-through rate: unique product page views divided by unique impressions.", false, 60, 72},
        {u"totalDownloads", u"Total downloads", GraphableColumn(MetricKey::totalDownloads), S::appStore,
         nullptr, u"First-time downloads plus redownloads. Updates and restores aren’t counted.", false, 88,
         128},
        {u"firstTimeDownloads", u"First-time downloads", GraphableColumn(MetricKey::firstTimeDownloads),
         S::appStore, nullptr,
         u"Downloads by an Apple ID that had never downloaded the app before, counted once per Apple ID. "
         u"Redownloads, updates and restores aren’t counted.",
         false, 96, 152},
        {u"redownloads", u"Redownloads", GraphableColumn(MetricKey::redownloads), S::appStore, nullptr,
         u"Downloads by an Apple ID that had the app before. Restores and updates aren’t counted.", true, 84,
         112},
        {u"pageViewToDownload", u"Page CR", GraphableColumn(MetricKey::pageViewToDownload), S::appStore,
         nullptr,
         u"Page conversion rate: total downloads divided by unique product page views, store sheets "
         u"included. Measures how well your page converts the people who reach it.",
         false, 64, 92},
        {u"conversionRate", u"CR", GraphableColumn(MetricKey::conversionRate), S::appStore, nullptr,
         u"Conversion rate: total downloads and pre-orders divided by unique impressions.", false, 60, 72},
        {u"activationRate", u"Activation ", GraphableColumn::derived(C::activationRate), S::appStore,
         u"First opens per install",
         u"What share of the period’s installs turned into someone opening the app — Apple’s installs, your "
         u"analytics provider’s first opens. Installs here means every way the app reached a device: "
         u"first-time downloads, redownloads and restores. That’s wider than Apple’s “total downloads” on "
         u"purpose, because your provider counts a new user per device, while Apple counts a first-time "
         u"download once per Apple ID — so someone installing on an iPhone and later an iPad is two users "
         u"but only one first-time download. Both sides are counted over the same days, so periods of "
         u"different lengths compare directly. It can still read above 100% over a short span, since an "
         u"install is often first opened the following day, and it can read high for a while after "
         u"connecting an integration to an app that already has users — everyone returning registers as new "
         u"the first time they run a version with the integration.",
         false, 72, 122},
        {u"ratingCount", u"Ratings", GraphableColumn::derived(C::ratingCount), S::appStore, nullptr,
         u"Total App Store ratings across all storefronts, as of the end of the period. Refreshed once a "
         u"day. Orvenna only shows ratings counts for days that it fetched on.",
         false, 64, 78},
        {u"ratingsPerThousand", u"Ratings velocity", GraphableColumn::derived(C::ratingsPerThousand),
         S::appStore, u"New ratings per 1,000 first-time downloads",
         u"Ratings earned over the period for every thousand first-time downloads — whether the prompt is "
         u"keeping up with your volume, which the running total can’t say: it climbs either way. On the "
         u"Daily tab each row reads the week ending on its day, since one day’s gain over one day’s "
         u"downloads is the sampling interval rather than a rate. Shows “—” with no earlier ratings reading "
         u"to measure against, and 0.00 for a period that lost more than it earned — New ratings keeps the "
         u"sign.",
         false, 76, 124},
        {u"newRatings", u"New ratings", GraphableColumn::derived(C::newRatings), S::appStore, nullptr,
         u"Ratings gained over the period: the count at its end, less the last count taken before it began. "
         u"The count used to calculate Ratings velocity, shown separately so you can check an unusual rate. "
         u"Shows “—” until there’s a reading on each side of the period, and can go below zero — a new "
         u"version can reset ratings, and people can delete theirs.",
         true, 72, 100},
        {u"revenue", u"Sales", GraphableColumn(MetricKey::revenue), S::sales, nullptr,
         u"Gross sales, before Apple’s commission.", false, 64, 92},
        {u"proceeds", u"Proceeds", GraphableColumn(MetricKey::proceeds), S::sales, nullptr,
         u"Your share of sales after Apple’s commission and taxes.", false, 64, 92},
        {u"refunds", u"Refunds", GraphableColumn(MetricKey::refunds), S::sales, nullptr,
         u"Number of purchases refunded during the period.", false, 64, 84},
        {u"refundedSales", u"Refunded sales", GraphableColumn(MetricKey::refundedSales), S::sales, nullptr,
         u"What the period’s refunded purchases had sold for, before Apple’s commission. Already subtracted "
         u"from Sales.",
         true, 80, 116},
        {u"revenuePerDownload", u"Sales / DL", GraphableColumn::derived(C::revenuePerDownload), S::sales,
         u"Sales per first-time download",
         u"Gross sales for the period divided by its first-time downloads — what an install was worth on "
         u"average, counting the people who never paid. Unlike the other per-user figures this needs no "
         u"scaling, since both sides come from the same period. Read it over a long period rather than a "
         u"short one: when download volume falls, sales from earlier installs are divided by fewer "
         u"downloads, so the figure rises without anything having improved.",
         false, 64, 104},
        {u"activeSubs", u"Active subs", GraphableColumn::derived(C::activeSubs), S::sales, nullptr,
         u"Subscriptions still entitled at the end of the period.", false, 72, 92},
        {u"paidSubs", u"Paid subs", GraphableColumn::derived(C::paidSubs), S::sales, nullptr,
         u"Subscriptions being paid for at the end of the period: Active subs minus free trials.", true, 72,
         92},
        {u"freeTrials", u"Free trials", GraphableColumn::derived(C::freeTrials), S::sales, nullptr,
         u"Subscriptions still inside a free trial at the end of the period. Counted as active by Apple even "
         u"though nothing has been paid yet, so this plus Paid subs is Active subs. Worth watching "
         u"separately: a group of free trials starting or ending changes the active count without changing "
         u"revenue.",
         true, 72, 96},
        {u"retentionRate", u"Retention", GraphableColumn::derived(C::retentionRate), S::sales,
         u"Subscriptions that renewed",
         u"Subscriptions that renewed, divided by subscriptions that were up for renewal during the period.",
         false, 72, 96},
        {u"introConversionRate", u"Intro conversion", GraphableColumn::derived(C::introConversionRate),
         S::sales, u"Free trials and intro offers that turned paid",
         u"Free trials and introductory offers that turned into a paid subscription, divided by all the ones "
         u"that ended during the period.",
         false, 80, 124},
        {u"payingUsers", u"Paying users / day", GraphableColumn::derived(C::payingUsersPerDay), S::sales,
         nullptr,
         u"People who bought something on an average day of the period. Apple counts each buyer once a day, "
         u"so days can’t be added together into a total for the period.",
         false, 80, 140},
        {u"arpu", u"ARPU ", GraphableColumn::derived(C::arpu), S::sales, nullptr,
         u"Average revenue per monthly active user: the period’s gross sales scaled to 28 days, divided by "
         u"monthly active users at the period’s end. Scaling is what lets periods of different lengths be "
         u"compared — every row reads as revenue per user per 28 days. Apple’s sales, your analytics "
         u"provider’s users.",
         false, 72, 108},
        {u"appStoreSessions", u"Sessions", GraphableColumn::derived(C::appStoreSessions), S::usage, nullptr,
         u"How many times people opened and used the app. Apple includes only people who agreed to share "
         u"diagnostics and usage data. Its export omits a row when its data comes from fewer than five users "
         u"or five unique devices.",
         false, 72, 96},
        {u"appStoreTimePerSession", u"Time / session", GraphableColumn::derived(C::appStoreTimePerSession),
         S::usage, nullptr,
         u"Average time spent in the app per session: Apple’s total reported session duration divided by its "
         u"sessions over the same period. It covers only people who agreed to share diagnostics and usage "
         u"data, and can be unavailable for a low-volume period.",
         false, 80, 118},
        {u"appStoreSessionsPerActiveDevice", u"Sessions / active device",
         GraphableColumn::derived(C::appStoreSessionsPerActiveDevice), S::usage, nullptr,
         u"Average sessions per active device on a day. Apple supplies sessions and unique devices "
         u"separately; Orvenna divides their totals over the same reported days. It uses devices rather than "
         u"people because Apple does not identify users in this report.",
         false, 100, 164},
        {u"uniqueDevices", u"Unique devices / day", GraphableColumn::derived(C::uniqueDevicesPerDay),
         S::usage, nullptr,
         u"Devices that used the app on an average day of the period. Apple deduplicates within each report "
         u"row, so a device that appears in more than one source or page-type row can still be counted more "
         u"than once. Its export omits a row when its data comes from fewer than five users or five unique "
         u"devices. Days are averaged, not added together.",
         false, 96, 148},
        {u"installations", u"Installations", GraphableColumn::derived(C::installations), S::usage, nullptr,
         u"Times the app was installed on a device, including reinstalls. This is different from App Store "
         u"downloads: one Apple Account download can lead to installations on more than one device. Apple "
         u"reports this only for people who agreed to share diagnostics and usage data.",
         false, 76, 104},
        {u"deletions", u"Deletions", GraphableColumn::derived(C::deletions), S::usage, nullptr,
         u"Times the app was deleted from a device. It is an event count, not a count of distinct people, "
         u"and covers only people who agreed to share diagnostics and usage data.",
         false, 72, 96},
        {u"newUserOptIn", u"New-user opt-in", GraphableColumn::derived(C::newUserOptInRate), S::usage,
         u"First-time downloading users who opted to share diagnostics",
         u"For this app, the share of first-time downloading users who chose to share diagnostics and usage "
         u"data. A period divides all users opting in by all downloading users, rather than averaging daily "
         u"percentages. This helps explain how much of Apple’s usage data is visible; it should not be used "
         u"to scale the reported counts up to an estimated total.",
         false, 90, 130},
        {u"activeUsers", u"DAU ", GraphableColumn::derived(C::activeUsers), S::usage, nullptr,
         u"Daily active users: distinct people who used the app on the period’s last day, from a connected "
         u"analytics integration. A reading at a date, not a total — it isn’t added up across the period.",
         false, 72, 100},
        {u"activeUsers7Day", u"WAU ", GraphableColumn::derived(C::activeUsers7Day), S::usage, nullptr,
         u"Weekly active users: distinct people who used the app in the 7 days ending on the period’s last "
         u"day. Your analytics provider counts each person once across that whole window, so this can’t be "
         u"worked out from daily figures and is never summed.",
         false, 72, 100},
        {u"activeUsers28Day", u"MAU ", GraphableColumn::derived(C::activeUsers28Day), S::usage, nullptr,
         u"Monthly active users: distinct people who used the app in the 28 days ending on the period’s last "
         u"day. Your analytics provider counts each person once across that whole window, so this can’t be "
         u"worked out from daily figures and is never summed.",
         false, 72, 100},
        {u"sessionsPerUser", u"Sessions / user ", GraphableColumn::derived(C::sessionsPerUser), S::usage,
         u"Sessions per active user per day",
         u"How many times an active user opened the app on a day they used it — the period’s sessions "
         u"divided by its active-user days. Both sides cover the same days, so it reads as a "
         u"per-user-per-day average and periods of different lengths compare directly.",
         false, 80, 150},
        {u"timePerSession", u"Time / session ", GraphableColumn::derived(C::timePerSession), S::usage,
         nullptr,
         u"Average time in the app per session over the period. Your analytics provider reports engagement "
         u"as a total across all users, so this divides it by sessions rather than by users — it’s the "
         u"length of a visit, not time per person per day.",
         false, 80, 146},
        {u"stickiness", u"Stickiness ", GraphableColumn::derived(C::stickiness), S::usage,
         u"Daily active users over monthly active users",
         u"What share of the last 28 days’ users came back on the period’s final day — daily active users "
         u"divided by monthly active users. The usual measure of how habitual an app is: roughly 20% is "
         u"healthy for a consumer app, and the trend matters more than the level, since it turns down before "
         u"the user count does. Both sides are read at a date rather than summed, so periods of different "
         u"lengths compare directly.",
         false, 72, 124},
        {u"crashingDevices", u"Crashing devices / day", GraphableColumn::derived(C::crashingDevicesPerDay),
         S::usage, nullptr,
         u"Devices that contributed at least one reported crash on an average day covered by Apple’s "
         u"Sessions report. A crash report omitted because fewer than five users contributed is treated as "
         u"zero, so this can understate low-volume crashes. Read this beside Crashes: when crashes rise much "
         u"faster than crashing devices, fewer devices may be crashing repeatedly. Apple deduplicates within "
         u"each report row, so a device appearing under more than one app or OS version can still be counted "
         u"more than once. Apple covers only people who agreed to share diagnostics and usage data.",
         false, 96, 154},
        {u"crashes", u"Crashes", GraphableColumn::derived(C::crashes), S::usage, nullptr,
         u"Crashes reported by Apple for people who agreed to share diagnostics and usage data. Shows “—” "
         u"when Apple withholds a count from fewer than five users or devices.",
         false, 64, 82},
        {u"crashRate", u"Crash Rate", GraphableColumn::derived(C::crashRate), S::usage, nullptr,
         u"Orvenna’s estimate: Apple-reported crashes divided by Apple-reported sessions across days covered "
         u"by the Sessions report. A crash report omitted because fewer than five users contributed is "
         u"treated as zero, so this can understate low-volume crashes. It covers only people who agreed to "
         u"share diagnostics and usage data.",
         false, 72, 96},
    };
    return list;
}

QString text(const char16_t* value) {
    return QString::fromUtf16(value);
}

// Asked anew on every call and not cached here, so the answer follows the registry if the list of
// available providers changes.
bool providersOffered() {
    return !IntegrationProviderDescriptor::available().isEmpty();
}

}  // namespace

// Decides three things: which ids columns() can withhold, which titles get the source tag, and
// whose widths resetColumnWidthsForSourceTagsOnce() passes on to be forgotten. An id spelled
// differently here and in the table would make its column behave like an ordinary one.
const QSet<QString>& TimelineColumnSpec::integrationColumnIDs() {
    // arpu and activationRate sit in the sales and App Store sections but belong here, because
    // they combine Apple's figures with the analytics provider's users. appStoreSessions and its
    // like stay out, as they are worked out from Apple's data.
    static const QSet<QString> ids = {
        QStringLiteral("activeUsers"),      QStringLiteral("activeUsers7Day"),
        QStringLiteral("activeUsers28Day"), QStringLiteral("arpu"),
        QStringLiteral("stickiness"),       QStringLiteral("activationRate"),
        QStringLiteral("sessionsPerUser"),  QStringLiteral("timePerSession"),
    };
    return ids;
}

const QString& TimelineColumnSpec::integrationSourceTag() {
    static const QString tag = u'[' + IntegrationProviderDescriptor::googleAnalytics().shortName + u']';
    return tag;
}

// The list is built on the first call and then stays unchanged, so references and entry pointers
// taken from it remain valid until the program's statics are destroyed. The functions used while
// building, such as rows() and integrationSourceTag(), must not call catalogue() or spec()
// themselves: entering the initialisation of a static again from within it is undefined behaviour.
const QList<TimelineColumnSpec>& TimelineColumnSpec::catalogue() {
    static const QList<TimelineColumnSpec> list = [] {
        QList<TimelineColumnSpec> out;
        for (const Row& row : rows()) {
            // Filled by position in the order of the struct's members. The first nullopt is
            // headerToolTip, set below where the row has one; the last is maxWidth, which stays
            // empty.
            TimelineColumnSpec spec{text(row.id),     text(row.title), row.column,          row.section,
                                    std::nullopt,     text(row.info),  row.hiddenByDefault, row.minWidth,
                                    row.defaultWidth, std::nullopt};
            if (row.headerToolTip) spec.headerToolTip = text(row.headerToolTip);
            if (integrationColumnIDs().contains(spec.id)) spec.title += integrationSourceTag();
            out.append(spec);
        }
        return out;
    }();
    return list;
}

// Walks the list from the start, at most 41 comparisons. The pointer refers into the static
// catalogue, so callers must not delete it, and they must handle null for ids taken from stored
// lists, which may name columns the catalogue does not have.
const TimelineColumnSpec* TimelineColumnSpec::spec(const QString& id) {
    for (const TimelineColumnSpec& entry : catalogue())
        if (entry.id == id) return &entry;
    return nullptr;
}

QStringList TimelineColumnSpec::columns(TimelineSection section, bool includeIntegrationColumns) {
    return columns(section, includeIntegrationColumns, providersOffered());
}

QStringList TimelineColumnSpec::columns(TimelineSection section, bool includeIntegrationColumns,
                                        bool providersAvailable) {
    // Both conditions are needed: data without an available provider, or a provider without data
    // for this app, withholds the integration columns. Of the 16 usage columns, 10 are then left.
    const bool offerIntegrations = includeIntegrationColumns && providersAvailable;
    QStringList out;
    for (const TimelineColumnSpec& entry : catalogue()) {
        if (entry.section != section) continue;
        if (!offerIntegrations && integrationColumnIDs().contains(entry.id)) continue;
        out.append(entry.id);
    }
    return out;
}

QStringList TimelineColumnSpec::defaultColumns(TimelineSection section, bool includeIntegrationColumns) {
    return defaultColumns(section, includeIntegrationColumns, providersOffered());
}

// Filters the result of columns(), so the catalogue order and the integration rule carry over. For
// sales with integrations offered, 12 columns less refundedSales, paidSubs and freeTrials leave 9;
// without integrations arpu goes too and 8 remain.
QStringList TimelineColumnSpec::defaultColumns(TimelineSection section, bool includeIntegrationColumns,
                                               bool providersAvailable) {
    QStringList out;
    for (const QString& id : columns(section, includeIntegrationColumns, providersAvailable))
        if (!spec(id)->hiddenByDefault) out.append(id);
    return out;
}

QStringList TimelineColumnSpec::visibleColumns(const TrackedApp& app, TimelineSection section,
                                               bool includeIntegrationColumns) {
    return visibleColumns(app, section, includeIntegrationColumns, providersOffered());
}

// The stored list mixes ids of all sections, and this picks out one section's share. With
// [revenue, crashes, activeUsers, uniqueDevices] stored and integrations withheld, the usage
// section shows [crashes, uniqueDevices].
QStringList TimelineColumnSpec::visibleColumns(const TrackedApp& app, TimelineSection section,
                                               bool includeIntegrationColumns, bool providersAvailable) {
    // Only a missing choice means defaults. A stored list that is empty, or has nothing from this
    // section, shows no columns here.
    if (!app.timelineColumns) return defaultColumns(section, includeIntegrationColumns, providersAvailable);
    const QStringList offered = columns(section, includeIntegrationColumns, providersAvailable);
    QStringList out;
    // Going through the stored list and not the offered one keeps the user's order. Ids of other
    // sections, withheld columns and unknown texts drop out of the result, while the stored list
    // itself is left untouched.
    for (const QString& id : *app.timelineColumns)
        if (offered.contains(id)) out.append(id);
    return out;
}

QStringList TimelineColumnSpec::combinedColumns(const TrackedApp& app, TimelineSection section,
                                                const QStringList& sectionColumns,
                                                bool includeIntegrationColumns) {
    return combinedColumns(app, section, sectionColumns, includeIntegrationColumns, providersOffered());
}

// Covers every section, since an app has one stored list and saving only the edited section would
// drop the others. For an app without a stored choice, the defaults of the other sections are
// written out too, and once saved they no longer follow the catalogue. With integrations withheld
// and sales set to [revenue], such an app gets 10 App Store ids, then revenue and arpu, and 16
// usage ids, 28 in all.
QStringList TimelineColumnSpec::combinedColumns(const TrackedApp& app, TimelineSection section,
                                                const QStringList& sectionColumns,
                                                bool includeIntegrationColumns, bool providersAvailable) {
    QStringList out;
    for (TimelineSection s : TimelineSection::allCases()) {
        // The edited section takes the caller's list as given, without checking its ids, so
        // callers must pass ids of this section. The others keep what they show now.
        out += s == section ? sectionColumns
                            : visibleColumns(app, s, includeIntegrationColumns, providersAvailable);
        // Worked out afresh for each section; whatever the catalogue holds for the section beyond
        // this is an integration column being withheld. With integrations offered, nothing is
        // withheld and the loop below adds nothing.
        const QStringList offered = columns(s, includeIntegrationColumns, providersAvailable);
        for (const TimelineColumnSpec& entry : catalogue()) {
            if (entry.section != s || offered.contains(entry.id)) continue;
            // A withheld column is not among those offered for the section, so its absence from
            // sectionColumns does not count as a removal. The old choice decides, or the default
            // if none was stored. With integrations withheld, [activeUsers, crashes] stored and
            // usage set to [crashes, deletions], the result is [crashes, deletions, activeUsers].
            const bool kept =
                app.timelineColumns ? app.timelineColumns->contains(entry.id) : !entry.hiddenByDefault;
            // Kept ids go after the visible ones in catalogue order, so a withheld column does not
            // hold its former place among its neighbours.
            if (kept) out.append(entry.id);
        }
    }
    return out;
}

// The list is taken by value, so the caller's own stays as it was and the edited copy is returned.
// Inserting proceeds before revenuePerDownload in [revenue, revenuePerDownload] finds index 1 and
// gives [revenue, proceeds, revenuePerDownload].
QStringList TimelineColumnSpec::insertColumn(const QString& column, const std::optional<QString>& before,
                                             QStringList in) {
    // Keeps a column where the user put it and makes a repeated call change nothing; without this
    // the list would hold the id twice.
    if (in.contains(column)) return in;
    // Here -1 stands for both cases without a position, no anchor given and anchor not in the
    // list, so one test covers them.
    const qsizetype at = before ? in.indexOf(*before) : -1;
    if (at >= 0) {
        in.insert(at, column);
    } else {
        in.append(column);
    }
    return in;
}

// Sets the position even for a column that is already in the list, unlike insertColumn().
// [ratingsPerThousand, ratingCount, revenue] is first cut to [ratingCount, revenue], the anchor is
// found at 0, and the result is [ratingCount, ratingsPerThousand, revenue]. A list already in that
// order comes back equal, which lets the launch migration skip the save.
QStringList TimelineColumnSpec::insertRatingsColumn(const QString& column, const QString& after,
                                                    QStringList in) {
    // Has to come before the search: removing an entry ahead of the anchor afterwards would shift
    // the anchor, and the index would be too high.
    in.removeAll(column);
    const qsizetype at = in.indexOf(after);
    if (at >= 0) {
        // When the anchor is the last entry, at + 1 equals the list's size, which insert() accepts
        // as an append.
        in.insert(at + 1, column);
    } else {
        in.append(column);
    }
    return in;
}

}  // namespace orv
