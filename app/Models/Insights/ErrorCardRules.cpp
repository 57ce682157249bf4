/*
 * Turns agent state, sync state, sales import state, database availability and report statuses
 * into error cards. A rule typically adds its card while the condition holds and removes it once
 * the condition is gone, so it can be run again at any time. evaluate covers one app and ends with
 * the sales and database rules, while evaluateAgent and evaluateReports work across apps. The
 * store must be set; the function sources may be empty and then have fallbacks. The static helpers
 * only build text, with ICU supplying the local form of the retry time.
 */
#include "app/Models/Insights/ErrorCardRules.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QLocale>
#include <memory>

#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataStore.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

using Kind = Insight::Kind;

// evaluateDatabase leaves at most one of these per app. A database kind missing from this list
// would stay on screen after the database recovers.
const QList<Kind> kDatabaseKinds = {Kind::errorAnalyticsDatabaseCorrupt,
                                    Kind::errorAnalyticsDatabaseUnreadable, Kind::errorAnalyticsDatabaseBusy,
                                    Kind::errorAnalyticsDatabaseTooNew};

QString fromIcu(const icu::UnicodeString& text) {
    // Both string types hold UTF-16, so the code units are copied as they are; the explicit length
    // means no terminator is needed.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString utcDay(const QDateTime& moment) {
    const qint64 ms = moment.toMSecsSinceEpoch();
    constexpr qint64 day = 86400000;
    // Integer division cuts toward zero, so moments before 1970 are rounded down by hand: -1 ms
    // gives -((1 + 86399999) / 86400000) = -1, the day before the epoch, not day 0.
    return DayMath::dayString(ms >= 0 ? ms / day : -((-ms + day - 1) / day));
}

}  // namespace

ErrorCardRules::ErrorCardRules(Sources sources) : m_sources(std::move(sources)) {}

QDateTime ErrorCardRules::now() const {
    return m_sources.now ? m_sources.now() : QDateTime::currentDateTimeUtc();
}

void ErrorCardRules::evaluateAgent(ErrorCardEditor& cards) {
    const AgentState state = m_sources.agent ? m_sources.agent() : AgentState{};
    switch (state.kind) {
        case AgentState::Kind::connected:
            cards.removeAll(Kind::errorBackgroundAgentUnavailable);
            return;
        case AgentState::Kind::connecting:
            // While connecting, it is not yet known whether the agent runs, so existing cards stay
            // and no new one appears. The default state without an agent source ends here too.
            return;
        case AgentState::Kind::unavailable:
            break;
    }
    const QString message = QStringLiteral("The background agent isn\u2019t running (") + state.reason +
                            QStringLiteral("). Quit and reopen Orvenna to restart it.");
    // An app whose isDemo is unset counts as a real app and gets the card.
    for (const TrackedApp& app : m_sources.store->storedApps())
        if (!app.isDemo.value_or(false))
            cards.add(Kind::errorBackgroundAgentUnavailable, app.id,
                      QStringLiteral("Background agent unavailable"), message, now());
}

void ErrorCardRules::evaluate(const TrackedApp& app, ErrorCardEditor& cards) {
    // Demo apps keep none of these cards. Any left over are removed, and the return comes before
    // the sync state, sales archive or database is looked at.
    if (app.isDemo.value_or(false)) {
        for (Kind kind : {Kind::errorBackgroundAgentUnavailable, Kind::errorHistoricalBackfillFailed,
                          Kind::errorAnalyticsRefreshFailed, Kind::errorReportGeneration,
                          Kind::errorRatingsCollection, Kind::errorSalesReports})
            cards.remove(kind, app.id);
        for (Kind kind : kDatabaseKinds) cards.remove(kind, app.id);
        return;
    }
    DataStore& store = *m_sources.store;
    const AppSyncState state = store.syncState().state(app.id, &app);
    // Taken once, so the cards added below and the retry wording agree on the same moment.
    const QDateTime at = now();

    if (state.snapshotRequestError)
        cards.add(
            Kind::errorHistoricalBackfillFailed, app.id, QStringLiteral("Historical data request failed"),
            *state.snapshotRequestError +
                QStringLiteral(" Check the account\u2019s API key in Settings. Orvenna will ask again on the "
                               "next refresh."),
            at);
    else
        cards.remove(Kind::errorHistoricalBackfillFailed, app.id);

    if (state.lastError) {
        // The retry sentence is worked out afresh at each evaluation, so it can change while the
        // error stays the same. A refresh interval of zero or less counts as automatic refresh
        // being off.
        const QString retry =
            retryWording(state.nextSyncAttemptAt, store.settings().refreshIntervalSeconds > 0, at,
                         m_sources.zone ? m_sources.zone() : QTimeZone::systemTimeZone(),
                         m_sources.localeName ? m_sources.localeName() : QLocale::system().name());
        cards.add(Kind::errorAnalyticsRefreshFailed, app.id, QStringLiteral("Analytics refresh failed"),
                  refreshMessage(*state.lastError, state.lastErrorCode, retry), at);
    } else if (!(m_sources.syncingAppIDs && m_sources.syncingAppIDs().contains(app.id))) {
        // Reached only with no error and the app not syncing. Without a syncing source no app
        // counts as syncing, so the card goes at once.
        cards.remove(Kind::errorAnalyticsRefreshFailed, app.id);
    }

    if (state.ratingsError)
        cards.add(Kind::errorRatingsCollection, app.id, QStringLiteral("Ratings collection failed"),
                  *state.ratingsError + QStringLiteral(" Try Refresh Ratings again later."), at);
    else
        cards.remove(Kind::errorRatingsCollection, app.id);

    evaluateSales(app, cards);
    evaluateDatabase(app.id, cards);
}

void ErrorCardRules::evaluateSales(const TrackedApp& app, ErrorCardEditor& cards) {
    DataStore& store = *m_sources.store;
    // The import state belongs to the account, not the app, so apps that share an account reach
    // the same verdict. With no account or no vendor number it stays empty and the card is
    // removed.
    std::optional<SalesReportImportState> state;
    const std::optional<Account> account = store.account(app.accountID);
    const std::optional<QString> vendor = account ? account->effectiveVendorNumber() : std::nullopt;
    if (account && vendor) {
        try {
            state = SalesReportArchive(store.paths()).state(account->id);
        } catch (const std::exception&) {
            // An import state that can't be read counts as none, so it clears the sales card and
            // the remaining rules still run.
            state.reset();
        }
        // A state recorded under another vendor number says nothing about downloads for the
        // current one, so its error is dropped.
        if (state && state->vendorNumber != *vendor) state.reset();
    }
    // The failure must span at least 300 seconds between its start and the latest error: 12:00:00
    // to 12:04:59 is 299 and shows nothing, 12:05:00 shows the card. The span ends at the last
    // error and not at the current time, so one failed attempt doesn't become lasting just by
    // ageing. An error with no recorded start shows at once.
    const bool lasting = state && state->lastError &&
                         (!state->failingSince ||
                          (state->lastErrorAt && state->failingSince->secsTo(*state->lastErrorAt) >= 300));
    if (lasting)
        cards.add(Kind::errorSalesReports, app.id, QStringLiteral("Sales report download failed"),
                  *state->lastError + QStringLiteral(" Orvenna will try again within the hour."), now());
    else
        cards.remove(Kind::errorSalesReports, app.id);
}

void ErrorCardRules::evaluateDatabase(const QString& appID, ErrorCardEditor& cards) {
    BreakdownSource::Availability availability = BreakdownSource::Availability::ready;
    try {
        availability =
            m_sources.databaseAvailability
                ? m_sources.databaseAvailability(appID)
                : BreakdownSource::availability(m_sources.store->paths().instanceCache().child(appID));
    } catch (const std::exception&) {
        // A check that throws counts as ready, which clears the database cards instead of raising
        // one.
        availability = BreakdownSource::Availability::ready;
    }
    std::optional<Kind> chosen;
    QString title;
    QString message;
    switch (availability) {
        case BreakdownSource::Availability::unreadable:
            chosen = Kind::errorAnalyticsDatabaseUnreadable;
            title = QStringLiteral("Analytics database can\u2019t be read");
            message = QStringLiteral(
                "Check that Orvenna can access its Application Support folder. If this continues, choose "
                "Help "
                "\u203a Send Orvenna Feedback.");
            // Only the unreadable and busy states ask for a re-check; the damaged and too-new
            // cards wait for the next evaluation.
            cards.scheduleUnreadableRetry();
            break;
        case BreakdownSource::Availability::unsupportedVersion:
            chosen = Kind::errorAnalyticsDatabaseTooNew;
            title = QStringLiteral("Analytics database needs a newer Orvenna");
            message =
                QStringLiteral("This data was written by a newer app version. Update Orvenna to read it.");
            break;
        case BreakdownSource::Availability::busy:
            chosen = Kind::errorAnalyticsDatabaseBusy;
            title = QStringLiteral("Analytics database is busy");
            message = QStringLiteral(
                "Orvenna is writing this app\u2019s analytics. The card will clear when the database is "
                "available "
                "again.");
            cards.scheduleBusyRetry();
            break;
        case BreakdownSource::Availability::corrupt:
            chosen = Kind::errorAnalyticsDatabaseCorrupt;
            title = QStringLiteral("Analytics database is damaged");
            message = QStringLiteral(
                "Some analytics can\u2019t be read, and refreshing won\u2019t repair them. Choose Help "
                "\u203a Send "
                "Orvenna Feedback for help.");
            break;
        case BreakdownSource::Availability::ready:
        // An app that has no analytics store yet is not in error: nothing is chosen, and the loop
        // below removes all four kinds.
        case BreakdownSource::Availability::noStoreYet:
            break;
    }
    // Clears the other kinds before adding the chosen one, so a database that goes from busy to
    // damaged swaps its card and never shows both.
    for (Kind kind : kDatabaseKinds)
        if (!chosen || kind != *chosen) cards.remove(kind, appID);
    if (chosen) cards.add(*chosen, appID, title, message, now());
}

void ErrorCardRules::evaluateReports(ErrorCardEditor& cards) {
    DataStore& store = *m_sources.store;
    const QList<ReportStore::Status> statuses = store.reports().statuses();
    QSet<QString> appIDs;
    for (const ReportStore::Status& status : statuses)
        if (status.appID) appIDs.insert(*status.appID);
    // Apps without any report status are settled here, since the last loop visits only apps that
    // have one. Otherwise a failure card would outlive the statuses it came from.
    for (const TrackedApp& app : store.storedApps())
        if (!appIDs.contains(app.id)) cards.remove(Kind::errorReportGeneration, app.id);
    for (const ReportStore::Status& status : statuses) {
        // A status with no app, or for an app the store no longer has, neither raises nor resolves
        // the sign-in card.
        if (!status.appID || !store.app(*status.appID)) continue;
        if (!status.error) {
            // A report without an error shows that the sign-in worked. The time of the attempt is
            // passed instead of now() because old statuses are read again at every evaluation and
            // would otherwise look like fresh successes.
            cards.resolveAuth(status.attemptedAt);
            continue;
        }
        if (!status.isAuthFailure) continue;
        const bool openRouter = status.backend == QLatin1String("OpenRouter");
        // The card has no app ID because a sign-in belongs to the report back end and affects
        // every app that uses it.
        cards.add(
            Kind::errorAICredentialsExpired, std::nullopt, expiredSignInTitle(status.backend),
            openRouter
                ? QStringLiteral("Add or change the API key in Settings \u203a Agents to restore Chat and "
                                 "reports.")
                : QStringLiteral("Sign in again in Settings \u203a Agents to restore Chat and reports."),
            status.attemptedAt);
    }
    // Keyed by app ID. The current day is given as a UTC day, whatever the system's time zone.
    const QMap<QString, ReportStore::Status> failures =
        ReportStore::latestFailures(statuses, utcDay(now()), store.settings());
    for (const QString& appID : appIDs) {
        if (!store.app(appID)) continue;
        const auto failure = failures.constFind(appID);
        // An app missing from the failures, or whose entry has no error text, loses its card.
        if (failure != failures.constEnd() && failure->error)
            cards.add(Kind::errorReportGeneration, appID, failure->cadence + QStringLiteral(" report failed"),
                      *failure->error + QStringLiteral(" Check Settings \u203a Agents, then try again."),
                      failure->attemptedAt);
        else
            cards.remove(Kind::errorReportGeneration, appID);
    }
}

QString ErrorCardRules::expiredSignInTitle(const std::optional<QString>& backend) {
    // OpenRouter works with an API key, so there is no sign-in to expire. An empty back end
    // doesn't match here and reads "AI assistant sign-in expired".
    if (backend == QLatin1String("OpenRouter")) return QStringLiteral("OpenRouter API key needs attention");
    return backend.value_or(QStringLiteral("AI assistant")) + QStringLiteral(" sign-in expired");
}

QString ErrorCardRules::refreshMessage(const QString& lastError, const std::optional<QString>& lastErrorCode,
                                       const QString& retry) {
    QString first = lastError.trimmed();
    // Closes the error as a sentence before more text follows: "Timed out" becomes "Timed out.",
    // while a text ending in a full stop, exclamation mark, question mark or ellipsis stays as it
    // is.
    if (!first.endsWith(u'.') && !first.endsWith(u'!') && !first.endsWith(u'?') &&
        !first.endsWith(QChar(0x2026)))
        first += u'.';
    // Compares the beginning only, so longer codes that start this way get the agreement advice
    // too.
    const QString second =
        lastErrorCode && lastErrorCode->startsWith(QStringLiteral("FORBIDDEN.REQUIRED_AGREEMENTS"))
            ? QStringLiteral("The Account Holder can accept it in App Store Connect \u203a Business.")
            : QStringLiteral("If this continues, check the account in Settings.");
    return first + u' ' + second + u' ' + retry;
}

QString ErrorCardRules::retryWording(const std::optional<QDateTime>& nextAttempt, bool autoRefresh,
                                     const QDateTime& now, const QTimeZone& zone, const QString& localeName) {
    // Checked first, so a recorded next attempt is not promised while automatic refresh is off.
    if (!autoRefresh) return QStringLiteral("Automatic refresh is off, so refresh again once this is fixed.");
    // An attempt that is missing, due now or already past has no useful clock time. Past this line
    // nextAttempt holds a value later than now.
    if (!nextAttempt || !(*nextAttempt > now)) return QStringLiteral("Orvenna will try again automatically.");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toLatin1().constData());
    const QByteArray zoneID = zone.isValid() ? zone.id() : QByteArray("UTC");
    std::unique_ptr<icu::TimeZone> icuZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID.constData())));
    // The calendar takes ownership of the zone it is given, so it gets a clone; icuZone is needed
    // again for the formatter.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuZone->clone(), locale, status));
    bool sameDay = false;
    if (U_SUCCESS(status)) {
        calendar->setTime(UDate(now.toMSecsSinceEpoch()), status);
        // The day of the year alone would match the same day in another year, so era and year are
        // compared as well. Days are those of the given zone: 23:50 and 00:10 are twenty minutes
        // apart but on different days, so the weekday is shown.
        const int era = calendar->get(UCAL_ERA, status);
        const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
        const int dayOfYear = calendar->get(UCAL_DAY_OF_YEAR, status);
        calendar->setTime(UDate(nextAttempt->toMSecsSinceEpoch()), status);
        sameDay = era == calendar->get(UCAL_ERA, status) &&
                  year == calendar->get(UCAL_EXTENDED_YEAR, status) &&
                  dayOfYear == calendar->get(UCAL_DAY_OF_YEAR, status);
    }
    QString time;
    // ICU calls do nothing when handed a failed status, so it is reset here. A calendar failure
    // then only leaves sameDay false, which adds the weekday.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status)) {
        // The "j" stands for the locale's preferred hour form, 12-hour or 24-hour, and "EEEE" adds
        // the full weekday name. The generator puts the parts in the locale's order.
        const icu::UnicodeString pattern =
            generator->getBestPattern(icu::UnicodeString(sameDay ? "jmm" : "EEEEjmm"), status);
        icu::SimpleDateFormat format(pattern, locale, status);
        if (U_SUCCESS(status)) {
            // Without this the formatter would use ICU's default zone, and the time could disagree
            // with the same-day test above.
            format.setTimeZone(*icuZone);
            icu::UnicodeString text;
            format.format(UDate(nextAttempt->toMSecsSinceEpoch()), text);
            time = fromIcu(text);
        }
    }
    // Used when ICU gave no text: a plain 24-hour time, without the weekday even for another day.
    if (time.isEmpty()) time = nextAttempt->toTimeZone(zone).toString(QStringLiteral("HH:mm"));
    return QStringLiteral("Orvenna will try again around ") + time + u'.';
}

}  // namespace orv
