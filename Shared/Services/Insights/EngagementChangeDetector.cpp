/*
 * Looks for releases after which people spent clearly more or less time in the app per device and
 * day, and writes one insight for each. detect turns the metrics into per-day readings, with a
 * second set split by app version, and takes releases old enough to judge. It first compares
 * devices on the new version with devices on others; when the split can't answer, it compares the
 * whole app before and after the release. Both routes sum a baseline into a seven-slot weekday
 * profile, let compare scale it to the later user counts, and use the baseline's own weeks as
 * placebos that show the normal noise. Both end in changeInsight, which words the card.
 */
#include "Services/Insights/EngagementChangeDetector.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "Services/Insights/DetectorText.h"
#include "utils/StringExtras.h"

namespace orv {

const QString EngagementChangeDetector::sessionsReport = QStringLiteral("App Sessions Standard");

// The order matters: versionReadings picks these needs by index, devices first, then sessions,
// then duration. Moving an entry here without changing it there would silently swap the metrics.
QList<BreakdownNeed> EngagementChangeDetector::breakdownNeeds() const {
    QList<BreakdownNeed> needs;
    for (const char* metric : {"uniqueDevices", "appStoreSessions", "totalSessionDuration"})
        needs.append(
            BreakdownNeed(sessionsReport, BreakdownDimension::appVersion, {QString::fromLatin1(metric)}));
    return needs;
}

namespace {

using Reading = EngagementChangeDetector::Reading;
using Comparison = EngagementChangeDetector::Comparison;
using Profile = EngagementChangeDetector::Profile;

// About a fifth, and about a seventh, written a hair under so that a ratio computed as 1.2 passes.
constexpr double kHalfChange = 0.199999999;
constexpr double kDayChange = 0.149999999;

// True for "0", "00" or "+0"; false for an empty piece, a lone sign or a piece with any other
// character. normalizedVersion relies on this to drop only trailing parts that add nothing to a
// version.
bool readsAsZero(const QString& piece) {
    QString digits = piece;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) digits.remove(0, 1);
    if (digits.isEmpty()) return false;
    for (const QChar c : digits)
        if (c != u'0') return false;
    return true;
}

// Like QString::trimmed, but stops at a line feed, carriage return or line separator, so a version
// text that starts or ends with one of these keeps it and stays distinct from the plain one.
QString versionTrimmed(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto isSpace = [](QChar c) {
        return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028);
    };
    while (from < to && isSpace(text[from])) ++from;
    while (to > from && isSpace(text[to - 1])) --to;
    return text.mid(from, to - from);
}

// Gives the size of the change without its sign: 0.75 and 1.25 both read "25". The caller has to
// add "less" or "more" itself.
QString changePercentText(double ratio) {
    return qsw::cFormatted("%.0f", std::abs(ratio - 1) * 100);
}

bool startsWithNumber(const QString& text) {
    return !text.isEmpty() && text[0].isDigit();
}

// What differs between the two routes into changeInsight. The from and through days are both part
// of their range, and versions stays empty for the app-wide comparison, whose text doesn't use it.
struct InsightWording {
    bool perVersion = false;
    QString afterFrom, afterThrough, baselineFrom, baselineThrough;
    QString versions;  // per version: "version 2.0 or 2.0.1"
};

// Words the card for a change that has already passed the tests; nothing is tested again here. The
// threshold only decides when sessions and session length are described as about the same: with
// 0.1, a sessions ratio of 1.08 reads "about as often" and 1.12 reads "12% more often". A release
// with a blank label gives no card, as the title needs a name.
std::optional<Insight> changeInsight(const AppEvent& release, const Comparison& full, double threshold,
                                     double direction, const InsightWording& wording, const QDateTime& now) {
    const QString label = release.label.trimmed();
    if (label.isEmpty()) return std::nullopt;
    const bool falling = direction < 0;
    const double s = full.sessionsRatio();
    const double l = full.sessionLengthRatio();
    const QString who = wording.perVersion ? QStringLiteral("They") : QStringLiteral("People");
    const QString sessions =
        std::abs(s - 1) < threshold
            ? who + QStringLiteral(" opened it about as often")
            : who + QStringLiteral(" opened it %1% %2 often")
                        .arg(changePercentText(s), s < 1 ? QStringLiteral("less") : QStringLiteral("more"));
    const QString length =
        std::abs(l - 1) < threshold
            ? QStringLiteral("each session was about the same length")
            : QStringLiteral("each session was %1% %2")
                  .arg(changePercentText(l), l < 1 ? QStringLiteral("shorter") : QStringLiteral("longer"));
    const QString percent = changePercentText(full.durationRatio());
    const QString afterRange = dayRangeWithYear(wording.afterFrom, wording.afterThrough);
    const QString baselineRange = dayRangeWithYear(wording.baselineFrom, wording.baselineThrough);

    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::engagementChangedAfterVersion).rawValue();
    card.severity = falling ? Insight::Severity::problem : Insight::Severity::info;
    card.day = release.date;
    card.title = QStringLiteral("Time in app %1 after %2")
                     .arg(falling ? QStringLiteral("fell") : QStringLiteral("rose"), versionName(label));
    // All texts go into a single arg call, which fills the places in one pass. With chained calls,
    // a version label containing something like "%2" would be taken for a placeholder.
    if (wording.perVersion)
        card.detail =
            QStringLiteral(
                "People on %1 spent %2% %3 time in the app per device each day from %4 than people "
                "on earlier versions from %5. %6, and %7. Apple only counts people who share "
                "analytics with developers.")
                .arg(wording.versions, percent, falling ? QStringLiteral("less") : QStringLiteral("more"),
                     afterRange, baselineRange, sessions, length);
    else
        card.detail =
            QStringLiteral(
                "Time spent in the app per device each day was %1% %2 from %3 than in the four weeks "
                "before the release. %4, and %5. The first week after release is skipped to allow "
                "for rollout. This includes people still on older versions. Apple only counts "
                "people who share analytics with developers.")
                .arg(percent, falling ? QStringLiteral("lower") : QStringLiteral("higher"), afterRange,
                     sessions, length);
    InsightPresentation presentation;
    presentation.summary =
        falling ? QStringLiteral("Time spent in your app fell after this release. Review what changed.")
                : QStringLiteral(
                      "Time spent in your app rose after this release. More time isn\u2019t always better, "
                      "so check it matches what the release was meant to do.");
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Time in app per device, per day");
    chart.unit = InsightChart::Unit::seconds;
    // Both bars are divided by the user-days after the release, so their ratio is exactly observed
    // to expected duration. The first bar is therefore the baseline reweighted to the later
    // weekdays and user counts, not the plain average of the baseline days.
    chart.points = {
        {InsightPresentation::rangeLabel(wording.baselineFrom, wording.baselineThrough),
         full.expectedDuration / full.userDays, std::nullopt},
        {InsightPresentation::rangeLabel(wording.afterFrom, wording.afterThrough),
         full.observedDuration / full.userDays, std::nullopt},
    };
    chart.caption =
        wording.perVersion
            ? QStringLiteral("Apple, %1. Compared with the same weekdays on earlier versions.")
                  .arg(afterRange)
            : QStringLiteral("Apple, %1. Compared with the same weekdays before.").arg(afterRange);
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = now;
    return card;
}

// Adds up the readings by weekday slot. The two lists run in parallel, and each weekday must be 0
// to 6 because it indexes the array directly. The slots hold sums, not averages: compare divides
// by the slot's users, so busy days weigh more. A weekday without readings stays at zero.
Profile profileOf(const QList<Reading>& readings, const QList<int>& weekdays) {
    Profile profile{};
    for (qsizetype i = 0; i < readings.size(); ++i) profile[weekdays[i]] += readings[i];
    return profile;
}

}  // namespace

Reading& EngagementChangeDetector::Reading::operator+=(const Reading& other) {
    users += other.users;
    sessions += other.sessions;
    duration += other.duration;
    return *this;
}

// Brings event labels to one form for the title: "Version 2.1 released" and "v2.1" both become
// "version 2.1". A label that doesn't come down to a leading digit, such as "Aurora released",
// keeps its name as "Aurora".
QString versionName(const QString& fromEventLabel) {
    QString label = fromEventLabel.trimmed();
    if (label.toLower().endsWith(QLatin1String(" released"))) label = label.chopped(9).trimmed();
    const QString lower = label.toLower();
    if (lower.startsWith(QLatin1String("version ")) && label.size() > 8 && label[8].isDigit())
        label = label.mid(8);
    else if (lower.startsWith(u'v') && label.size() > 1 && label[1].isDigit())
        label = label.mid(1);
    if (startsWithNumber(label)) return QStringLiteral("version ") + label;
    return label;
}

// The key under which versions are matched. Trailing zero parts and empty parts go, so "2", "2.0"
// and "2.0.0" all become "2", while "2.0.1" stays whole. One part is kept even when it is zero:
// "0.0" gives "0". Release labels and breakdown versions must both pass through here, or a release
// wouldn't find its own devices.
QString EngagementChangeDetector::normalizedVersion(const QString& version) {
    QStringList pieces = versionTrimmed(version).split(u'.', Qt::SkipEmptyParts);
    while (pieces.size() > 1 && readsAsZero(pieces.last())) pieces.removeLast();
    return pieces.join(u'.');
}

// Keeps only days on which all three metrics are settled, present and finite, with users and
// sessions above 0, so later code can divide by users. A duration of 0 is allowed. Dropped days
// are absent from the map rather than zero, which the callers treat as missing data.
EngagementChangeDetector::DailyReadings EngagementChangeDetector::dailyReadings(
    const DailyMetricsByDay& daily) {
    DailyReadings readings;
    for (const auto& [day, metrics] : daily) {
        if (!metrics.hasReportData) continue;
        if (!metrics.isSettled(QStringLiteral("uniqueDevices")) ||
            !metrics.isSettled(QStringLiteral("appStoreSessions")) ||
            !metrics.isSettled(QStringLiteral("totalSessionDuration")))
            continue;
        const auto& users = metrics.uniqueDevices;
        const auto& sessions = metrics.appStoreSessions;
        const auto& duration = metrics.totalSessionDuration;
        if (!users || !sessions || !duration || !std::isfinite(*users) || !std::isfinite(*sessions) ||
            !std::isfinite(*duration))
            continue;
        if (!(*users > 0 && *sessions > 0 && *duration >= 0)) continue;
        readings.emplace_hint(readings.end(), day, Reading{*users, *sessions, *duration});
    }
    return readings;
}

// Splits each usable day by normalized version. If one of the three breakdowns is missing the
// result is empty, which leads judgeByVersion to say it can't tell and detect to use the app-wide
// comparison.
EngagementChangeDetector::VersionReadings EngagementChangeDetector::versionReadings(
    const InsightReviewInput& input, const DailyReadings& daily) {
    VersionReadings result;
    const QList<BreakdownNeed> needs = EngagementChangeDetector().breakdownNeeds();
    const auto deviceSplits = input.dailySplits(needs[0]);
    const auto sessionSplits = input.dailySplits(needs[1]);
    const auto timeSplits = input.dailySplits(needs[2]);
    if (!deviceSplits || !sessionSplits || !timeSplits) return result;
    const auto devices = deviceSplits->byDay();
    const auto sessions = sessionSplits->byDay();
    const auto time = timeSplits->byDay();
    for (const auto& [day, byVersion] : devices) {
        const auto reading = daily.find(day);
        const auto daySessions = sessions.find(day);
        const auto dayTime = time.find(day);
        if (reading == daily.end() || daySessions == sessions.end() || dayTime == time.end()) continue;
        std::map<QString, Reading> entries;
        double users = 0;
        // Devices lead: a version with devices but no sessions or time that day counts with 0 for
        // those, while one that has only sessions or time is left out. Raw versions with the same
        // normalized form are added together.
        for (const auto& [raw, count] : byVersion) {
            const auto s = daySessions->second.find(raw);
            const auto t = dayTime->second.find(raw);
            entries[normalizedVersion(raw)] += Reading{count, s == daySessions->second.end() ? 0 : s->second,
                                                       t == dayTime->second.end() ? 0 : t->second};
            users += count;
        }
        // The split is used only when its devices add up to the day's total. The allowance is half
        // a device, or a millionth of larger totals: 0.5 for 1,000 users, 2 for 2,000,000. Written
        // as a negated comparison so that a NaN sum drops the day too.
        if (!(std::abs(users - reading->second.users) <= std::max(0.5, 0.000001 * reading->second.users)))
            continue;
        result.emplace_hint(result.end(), day, std::move(entries));
    }
    return result;
}

int EngagementChangeDetector::weekday(const QString& day) {
    return static_cast<int>(DayMath::daysSinceMonday(DayMath::dayNumber(day)));
}

// Compares the readings with what the profile's weekdays would predict for the same number of
// users, so changes in audience size or weekday mix don't count as a change in engagement. If a
// weekday had 100 users and 6,000 seconds, a later day with 50 users is expected to reach 50 *
// 6,000 / 100 = 3,000 seconds; 2,400 observed gives a ratio of 0.8. Days without users are
// skipped.
std::optional<Comparison> EngagementChangeDetector::compare(const QList<Reading>& readings,
                                                            const QList<int>& weekdays,
                                                            const Profile& profile) {
    Comparison c;
    for (qsizetype i = 0; i < readings.size() && i < weekdays.size(); ++i) {
        const Reading& r = readings[i];
        if (!(r.users > 0)) continue;
        const Reading& p = profile[static_cast<size_t>(weekdays[i]) % 7];
        c.observedSessions += r.sessions;
        c.observedDuration += r.duration;
        c.expectedSessions += r.users * p.sessions / p.users;
        c.expectedDuration += r.users * p.duration / p.users;
        c.userDays += r.users;
    }
    // A slot whose sums are all zero makes the expectation 0/0 above. The negated comparisons
    // catch that NaN as well as zero, so a gap in the profile voids the whole comparison instead
    // of skewing it.
    if (!(c.userDays > 0) || !(c.expectedDuration > 0) || !(c.expectedSessions > 0)) return std::nullopt;
    // Checked after multiplying by 100 because the ratios are later shown as percentages, and
    // those must be finite too.
    if (!std::isfinite(100 * c.durationRatio()) || !std::isfinite(100 * c.sessionsRatio()) ||
        !std::isfinite(100 * c.sessionLengthRatio()))
        return std::nullopt;
    return c;
}

std::optional<Comparison> EngagementChangeDetector::compare(const QList<Reading>& readings,
                                                            const QStringList& days, const Profile& profile) {
    QList<int> weekdays;
    for (const QString& day : days) weekdays.append(weekday(day));
    return compare(readings, weekdays, profile);
}

// Uses positions instead of dates: slot 0 is whatever weekday the first reading falls on. This
// works only when the readings are consecutive days and start a whole number of weeks from the
// profile's first day.
std::optional<Comparison> EngagementChangeDetector::compareByPosition(const QList<Reading>& readings,
                                                                      const Profile& profile) {
    QList<int> weekdays;
    for (qsizetype i = 0; i < readings.size(); ++i) weekdays.append(static_cast<int>(i % 7));
    return compare(readings, weekdays, profile);
}

// Estimates the day-to-day noise from the baseline weeks: the root of the summed user-days times
// squared log ratio, over the number of weeks less one. Two weeks of 10,000 user-days at ratios
// 1.05 and 0.95 give about 7.1; with 1,000 user-days each they would give about 2.2, which the
// floor lifts to 3. With fewer than two weeks there is no spread to measure, so the floor is used.
// Dividing the result by the root of a user-day count gives an error on the log scale.
double EngagementChangeDetector::dispersion(const QList<Comparison>& placebos) {
    static const double floor = 3;
    if (placebos.size() < 2) return floor;
    double sum = 0;
    for (const Comparison& c : placebos) {
        const double log = std::log(c.observedDuration / c.expectedDuration);
        if (std::isfinite(log)) sum += c.userDays * log * log;
    }
    const double result = std::sqrt(sum / static_cast<double>(placebos.size() - 1));
    return std::isnan(result) ? floor : std::max(floor, result);
}

// The statistical test shared by both routes, in three steps: the change must be at least three
// standard errors, the baseline weeks must be steady, and the change must survive without its
// strongest days. The direction is -1 for a fall and 1 for a rise, so that each test reads the
// same both ways. The halves are index ranges into the after list, with the end excluded.
bool EngagementChangeDetector::isConvincing(const QList<Reading>& after, const QList<int>& weekdays,
                                            const std::array<std::pair<int, int>, 2>& halves,
                                            const Profile& profile, const QList<Comparison>& placebos,
                                            double baselineUserDays, double observed, double expected,
                                            double userDays, double sigma, double direction) {
    // With sigma 3, 2,800 baseline user-days and 1,400 after, the error is 3 * sqrt(1/2,800 +
    // 1/1,400), about 0.098. The log ratio must then reach about 0.295, a fall of some 26% or a
    // rise of some 34%.
    const double se = sigma * std::sqrt(1 / baselineUserDays + 1 / userDays);
    if (!(direction * std::log(observed / expected) / se >= 3)) return false;
    for (const Comparison& placebo : placebos) {
        // Small weeks may stray further: with sigma 3, a week of 400 user-days may be off by 2.5 *
        // 3 / 20 = 0.375, while one of 10,000 is held to the minimum of 0.1. A single unsteady
        // week, in time, sessions or session length, ends the test.
        const double h = std::max(0.1, 2.5 * sigma / std::sqrt(placebo.userDays));
        if (!(std::abs(placebo.durationRatio() - 1) <= h && std::abs(placebo.sessionsRatio() - 1) <= h &&
              std::abs(placebo.sessionLengthRatio() - 1) <= h))
            return false;
    }
    QList<Reading> kept;
    QList<int> keptWeekdays;
    for (const auto& [from, to] : halves) {
        std::vector<std::pair<double, int>> residuals;
        for (int i = std::max(from, 0); i < to && i < after.size(); ++i) {
            const Reading& p = profile[static_cast<size_t>(weekdays[i]) % 7];
            // How many seconds the day lies beyond its expectation in the direction of the change.
            // It is a total, not a rate, so a day with many users weighs more.
            residuals.emplace_back(direction * (after[i].duration - p.duration / p.users * after[i].users),
                                   i);
        }
        std::stable_sort(residuals.begin(), residuals.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<int> days;
        // Starts at 2 to leave out the two days of this half that speak most for the change. A
        // half of seven days keeps five; a half of two or fewer keeps none.
        for (size_t k = 2; k < residuals.size(); ++k) days.push_back(residuals[k].second);
        std::sort(days.begin(), days.end());
        for (const int i : days) {
            kept.append(after[i]);
            keptWeekdays.append(weekdays[i]);
        }
    }
    const auto robust = compare(kept, keptWeekdays, profile);
    if (!robust) return false;
    const double r = robust->durationRatio();
    // The remaining days must still show a change of about a tenth, and below at least two
    // standard errors, so that one or two unusual days in each half can't carry the result.
    if (!(direction * (r - 1) >= 0.099999999)) return false;
    return direction * std::log(r) / (sigma * std::sqrt(1 / robust->userDays + 1 / baselineUserDays)) >= 2;
}

// Tells whether the move had already begun before the release. Each of the last three baseline
// days is measured against the same weekday in the three weeks before it, so day 25 against days
// 18, 11 and 4. Two days at least 15% off in the direction of the later change make a trend. The
// list must hold consecutive days; with fewer than 28 the answer is false.
bool EngagementChangeDetector::hasPreTrend(const QList<Reading>& baseline, double direction) {
    if (baseline.size() < 28) return false;
    int count = 0;
    for (int i = 25; i <= 27; ++i) {
        double duration = 0;
        double users = 0;
        for (const int back : {7, 14, 21}) {
            duration += baseline[i - back].duration;
            users += baseline[i - back].users;
        }
        const double usual = duration / users;
        const double ratio = baseline[i].duration / baseline[i].users / usual;
        if (direction * (ratio - 1) >= 0.15) ++count;
    }
    return count >= 2;
}

// Numbered versions match by normalized number whatever their dates, so "2.0" and "2.0.0" logged
// on different days are one release. Labels without a leading number must agree in both text and
// date.
bool EngagementChangeDetector::isSameRelease(const AppEvent& a, const AppEvent& b) {
    if (a.type != EventType::version || b.type != EventType::version) return false;
    const QString va = AppEvent::versionNumber(a.label);
    const QString vb = AppEvent::versionNumber(b.label);
    if (startsWithNumber(va) && startsWithNumber(vb)) return normalizedVersion(va) == normalizedVersion(vb);
    return a.label == b.label && a.date == b.date;
}

// Reduces the events to one per release, keeping the earliest, with the smaller id deciding
// between equal dates. Exact duplicates have to go first: the search for an earlier entry ignores
// events equal to the one at hand, so two copies would otherwise both stay. The result is sorted
// by id, which also sets the order of the insights.
QList<AppEvent> EngagementChangeDetector::releases(const QList<AppEvent>& events) {
    QList<AppEvent> distinct;
    for (const AppEvent& event : events)
        if (event.type == EventType::version && !distinct.contains(event)) distinct.append(event);
    QList<AppEvent> kept;
    for (const AppEvent& event : distinct) {
        const bool first = std::none_of(distinct.begin(), distinct.end(), [&](const AppEvent& other) {
            return !(other == event) && isSameRelease(other, event) &&
                   (other.date < event.date || (other.date == event.date && other.id() < event.id()));
        });
        if (first) kept.append(event);
    }
    std::sort(kept.begin(), kept.end(), [](const AppEvent& a, const AppEvent& b) { return a.id() < b.id(); });
    return kept;
}

// Chooses the days for the by-version comparison, away from neighbouring releases. With the
// release on day 100, the baseline is 72 to 99 and the after range 107 to 120. A release on day 80
// moves the baseline start to 87, and one on day 115 ends the after range at 114. Gives nothing
// when either range falls below seven days.
std::optional<EngagementChangeDetector::VersionPlan> EngagementChangeDetector::plan(
    const AppEvent& release, const QList<AppEvent>& releases) {
    const qint64 day = DayMath::dayNumber(release.date);
    QList<AppEvent> others;
    for (const AppEvent& other : releases)
        if (!isSameRelease(other, release) && !(other == release)) others.append(other);
    // A release that follows another within six days gets no plan of its own; the earlier one
    // takes it into its family below.
    for (const AppEvent& other : others)
        if (other.date < release.date && day - DayMath::dayNumber(other.date) <= 6) return std::nullopt;
    VersionPlan plan;
    plan.release = release;
    plan.family.append(release);
    std::optional<qint64> latestEarlier;
    std::optional<qint64> nextLater;
    for (const AppEvent& other : others) {
        const qint64 otherDay = DayMath::dayNumber(other.date);
        // Releases from the same day up to six days later join the family, so a quick follow-up
        // version counts as new and not as part of the comparison group.
        if (!(other.date < release.date) && otherDay - day < 7) plan.family.append(other);
        // Seeds with the first match and then keeps the latest release before this one; the next
        // line likewise finds the nearest release a week or more after it. These two limit the
        // ranges below.
        if (other.date < release.date) latestEarlier = std::max(latestEarlier.value_or(otherDay), otherDay);
        if (otherDay - day > 6) nextLater = std::min(nextLater.value_or(otherDay), otherDay);
    }
    const qint64 baselineFrom = latestEarlier ? std::max(day - 28, *latestEarlier + 7) : day - 28;
    const qint64 afterThrough = nextLater ? std::min(day + 20, *nextLater - 1) : day + 20;
    plan.baseline = DayMath::days(DayMath::dayString(baselineFrom), DayMath::dayString(day - 1));
    plan.after = DayMath::days(DayMath::dayString(day + 7), DayMath::dayString(afterThrough));
    if (plan.baseline.size() < 7 || plan.after.size() < 7) return std::nullopt;
    return plan;
}

// Adds up one day's versions, either those in the family or all the others. A day without a split
// yields zeros, the same as a day without such devices, so callers that need to know the
// difference check for the day first.
Reading EngagementChangeDetector::reading(const QString& day, const VersionReadings& versionReadings,
                                          const QSet<QString>& family, bool inFamily) {
    Reading sum;
    const auto it = versionReadings.find(day);
    if (it == versionReadings.end()) return sum;
    for (const auto& [version, r] : it->second)
        if (family.contains(version) == inFamily) sum += r;
    return sum;
}

// Has two kinds of empty answer. cannotTell means the split is too thin to decide, and detect goes
// on to the app-wide comparison. nothing means the split was good enough and shows no reportable
// change, which also stops the app-wide comparison. Picking the wrong one changes whether a
// release is looked at a second time.
EngagementChangeDetector::VersionAnswer EngagementChangeDetector::judgeByVersion(
    const VersionPlan& plan, const VersionReadings& versionReadings, const QList<AppEvent>& events,
    const QDateTime& now) {
    const VersionAnswer cannotTell{false, std::nullopt};
    const VersionAnswer nothing{true, std::nullopt};
    QStringList baselineDays;
    QStringList afterDays;
    for (const QString& day : plan.baseline)
        if (versionReadings.contains(day)) baselineDays.append(day);
    for (const QString& day : plan.after)
        if (versionReadings.contains(day)) afterDays.append(day);
    // Three quarters of each range must have a usable split: 21 of 28 baseline days, and 11 of 14
    // after days since 10.5 isn't enough.
    if (baselineDays.size() < 0.75 * plan.baseline.size() || afterDays.size() < 0.75 * plan.after.size())
        return cannotTell;
    QSet<int> weekdays;
    for (const QString& day : baselineDays) weekdays.insert(weekday(day));
    // The profile needs every weekday, or compare would have nothing to predict from. Two after
    // days are the least that leave neither half below empty.
    if (weekdays.size() < 7 || afterDays.size() < 2) return cannotTell;
    QSet<QString> family;
    for (const AppEvent& member : plan.family)
        family.insert(normalizedVersion(AppEvent::versionNumber(member.label)));
    QList<Reading> afterReadings;
    for (const QString& day : afterDays) afterReadings.append(reading(day, versionReadings, family, true));
    // No devices on the new version at all means the split doesn't show this release, so the
    // question stays open instead of being answered with no change.
    if (std::none_of(afterReadings.begin(), afterReadings.end(),
                     [](const Reading& r) { return r.users > 0; }))
        return cannotTell;
    QList<Reading> baselineReadings;
    QList<int> baselineWeekdays;
    for (const QString& day : baselineDays) {
        baselineReadings.append(reading(day, versionReadings, family, false));
        baselineWeekdays.append(weekday(day));
    }
    const QString windowFrom = plan.baseline.first();
    const QString windowThrough = plan.after.last();
    // Any other kind of event from the first baseline day to the last after day, the skipped first
    // week included, could explain the change as well. Versions are exempt because plan has
    // already kept the ranges clear of them.
    for (const AppEvent& event : events)
        if (event.type != EventType::version && event.date >= windowFrom && event.date <= windowThrough)
            return nothing;
    const Profile profile = profileOf(baselineReadings, baselineWeekdays);
    for (const Reading& entry : profile)
        if (!(entry.users > 0 && entry.duration > 0 && entry.sessions > 0)) return nothing;
    // Rounds down, so 11 days split into 5 and 6. The change must reach a fifth in both halves and
    // in the same direction, which rules out a short spike that fades.
    const qsizetype half = afterDays.size() / 2;
    const auto full = compare(afterReadings, afterDays, profile);
    const auto first = compare(afterReadings.mid(0, half), afterDays.mid(0, half), profile);
    const auto second = compare(afterReadings.mid(half), afterDays.mid(half), profile);
    if (!full || !first || !second) return nothing;
    const double direction = full->durationRatio() < 1 ? -1 : 1;
    if (!(direction * (first->durationRatio() - 1) >= kHalfChange &&
          direction * (second->durationRatio() - 1) >= kHalfChange))
        return nothing;
    QList<Comparison> placebos;
    // Only whole weeks with all seven days serve as placebos; a baseline of 13 days gives at most
    // one, and then dispersion falls back to its floor. Each week is measured against the profile
    // it is itself part of.
    for (qsizetype start = 0; start + 7 <= plan.baseline.size(); start += 7) {
        const QStringList week = plan.baseline.mid(start, 7);
        if (!std::all_of(week.begin(), week.end(),
                         [&](const QString& d) { return versionReadings.contains(d); }))
            continue;
        QList<Reading> readings;
        for (const QString& day : week) readings.append(reading(day, versionReadings, family, false));
        if (const auto c = compare(readings, week, profile)) placebos.append(*c);
    }
    const double sigma = dispersion(placebos);
    double baselineUserDays = 0;
    for (const Reading& r : baselineReadings) baselineUserDays += r.users;
    QList<int> afterWeekdays;
    for (const QString& day : afterDays) afterWeekdays.append(weekday(day));
    if (!isConvincing(
            afterReadings, afterWeekdays,
            {{{0, static_cast<int>(half)}, {static_cast<int>(half), static_cast<int>(afterDays.size())}}},
            profile, placebos, baselineUserDays, full->observedDuration, full->expectedDuration,
            full->userDays, sigma, direction))
        return nothing;
    // The same question as hasPreTrend, for a baseline that may be short or have gaps: the last
    // three days are set against the whole profile instead of the three earlier weeks. At least
    // two of them must be known, otherwise a trend can't be ruled out and nothing is reported.
    int recent = 0;
    int trending = 0;
    for (qsizetype k = std::max<qsizetype>(plan.baseline.size() - 3, 0); k < plan.baseline.size(); ++k) {
        const QString& day = plan.baseline[k];
        if (!versionReadings.contains(day)) continue;
        ++recent;
        const Reading r = reading(day, versionReadings, family, false);
        const Reading& p = profile[static_cast<size_t>(weekday(day))];
        if (r.users > 0 && direction * ((r.duration / r.users) / (p.duration / p.users) - 1) >= 0.15)
            ++trending;
    }
    if (recent < 2 || trending >= 2) return nothing;
    return VersionAnswer{true, versionInsight(plan, *full, now, sigma, direction)};
}

// Names all versions of the family, for example "version 2.0, 2.0.1 or 2.1", because their devices
// were counted together.
std::optional<Insight> EngagementChangeDetector::versionInsight(const VersionPlan& plan,
                                                                const Comparison& full, const QDateTime& now,
                                                                double sigma, double direction) {
    QStringList numbers;
    for (const AppEvent& member : plan.family) numbers.append(AppEvent::versionNumber(member.label));
    QString versions = QStringLiteral("version ");
    if (numbers.size() == 1)
        versions += numbers[0];
    else
        versions += QStringList(numbers.mid(0, numbers.size() - 1)).join(QStringLiteral(", ")) +
                    QStringLiteral(" or ") + numbers.last();
    InsightWording wording{
        true, plan.after.first(), plan.after.last(), plan.baseline.first(), plan.baseline.last(), versions};
    // The fewer user-days, the larger a change in sessions or length must be before the text
    // mentions it: sigma 3 gives 0.1 at 3,600 user-days and 0.2 at 900.
    const double threshold = std::max(0.1, 2 * sigma / std::sqrt(full.userDays));
    return changeInsight(plan.release, full, threshold, direction, wording, now);
}

// Compares the whole app in days 7 to 20 after the release with the 28 days before it. All 49 days
// are required, since positions stand in for weekdays here and one gap would shift all later days.
// Large, steady apps pass by fixed limits; the others must pass isConvincing.
std::optional<Insight> EngagementChangeDetector::appWideInsight(const AppEvent& release,
                                                                const DailyReadings& dailyReadings,
                                                                const QDateTime& now) {
    const qint64 r = DayMath::dayNumber(release.date);
    QList<Reading> readings;
    for (qint64 d = r - 28; d <= r + 20; ++d) {
        const auto it = dailyReadings.find(DayMath::dayString(d));
        if (it == dailyReadings.end()) return std::nullopt;
        readings.append(it->second);
    }
    Profile profile{};
    for (int k = 0; k < 28; ++k) profile[k % 7] += readings[k];
    for (const Reading& entry : profile)
        if (!(entry.duration > 0) || !std::isfinite(entry.duration / entry.users) ||
            !std::isfinite(entry.sessions / entry.users))
            return std::nullopt;
    QList<Comparison> placebos;
    for (int week = 0; week < 4; ++week) {
        const auto c = compareByPosition(readings.mid(week * 7, 7), profile);
        if (!c) return std::nullopt;
        placebos.append(*c);
    }
    // Index 35 is day 7 after the release, as index 0 is 28 days before it. 35 is a multiple of 7,
    // so position 0 falls on the same weekday here as in the profile.
    const QList<Reading> after = readings.mid(35, 14);
    const auto week1 = compareByPosition(after.mid(0, 7), profile);
    const auto week2 = compareByPosition(after.mid(7, 7), profile);
    const auto full = compareByPosition(after, profile);
    if (!week1 || !week2 || !full) return std::nullopt;
    const double direction = full->durationRatio() < 1 ? -1 : 1;
    if (!(direction * (week1->durationRatio() - 1) >= kHalfChange &&
          direction * (week2->durationRatio() - 1) >= kHalfChange))
        return std::nullopt;
    const QList<Reading> baseline = readings.mid(0, 28);

    // The fixed limits ask for 350 user-days a week, an average of 50 a day, and 700 sessions.
    // Missing one of these or the following conditions doesn't reject the release; it only sends
    // it to the statistical test further down.
    bool plain = week1->observedSessions >= 700 && week1->userDays >= 350 && week2->observedSessions >= 700 &&
                 week2->userDays >= 350;
    // Covers all 49 days, including the first week after release that the comparison itself skips.
    plain = plain &&
            std::all_of(readings.begin(), readings.end(), [](const Reading& x) { return x.users >= 20; });
    for (const Comparison& p : placebos)
        plain = plain && p.userDays >= 350 && p.observedSessions >= 700 &&
                std::abs(p.durationRatio() - 1) <= 0.1 && std::abs(p.sessionsRatio() - 1) <= 0.1 &&
                std::abs(p.sessionLengthRatio() - 1) <= 0.1;
    // In both weeks at least five of seven days must have moved by about 15% on their own, so the
    // weekly figure doesn't rest on a few days.
    for (int week = 0; plain && week < 2; ++week) {
        int moved = 0;
        for (int k = 0; k < 7; ++k) {
            const Reading& x = after[week * 7 + k];
            const Reading& p = profile[k];
            if (direction * ((x.duration / x.users) / (p.duration / p.users) - 1) >= kDayChange) ++moved;
        }
        plain = moved >= 5;
    }
    plain = plain && !hasPreTrend(baseline, direction);

    double threshold = 0.1;
    // An earlier trend rules the release out here as well, so neither way to a card gets around
    // hasPreTrend. The threshold for the wording grows with the noise only on this path.
    if (!plain) {
        const double sigma = dispersion(placebos);
        double baselineUserDays = 0;
        for (const Reading& x : baseline) baselineUserDays += x.users;
        QList<int> weekdays;
        for (int k = 0; k < 14; ++k) weekdays.append(k % 7);
        if (!isConvincing(after, weekdays, {{{0, 7}, {7, 14}}}, profile, placebos, baselineUserDays,
                          full->observedDuration, full->expectedDuration, full->userDays, sigma, direction) ||
            hasPreTrend(baseline, direction))
            return std::nullopt;
        threshold = std::max(0.1, 2 * sigma / std::sqrt(full->userDays));
    }
    InsightWording wording{false,
                           DayMath::dayString(r + 7),
                           DayMath::dayString(r + 20),
                           DayMath::dayString(r - 28),
                           DayMath::dayString(r - 1),
                           QString()};
    return changeInsight(release, *full, threshold, direction, wording, now);
}

// Judges each release by version first and turns to the app-wide comparison only when there is no
// plan or the split can't tell. Day strings are compared as text, which relies on a format that
// sorts by date.
QList<Insight> EngagementChangeDetector::detect(const InsightReviewInput& input) const {
    const DailyReadings daily = dailyReadings(input.daily);
    const VersionReadings byVersion = versionReadings(input, daily);
    const QList<AppEvent> all = releases(input.events);
    const QString cutoff = offsetDay(input.today, -60);
    const QString judgedBy = offsetDay(input.today, -5);
    QList<Insight> insights;
    for (const AppEvent& candidate : all) {
        if (candidate.date < cutoff) continue;
        // The last after day, 20 days past the release, must lie at least five days back. Together
        // with the cutoff, this leaves releases that are 25 to 60 days old, both ends included.
        if (judgedBy < offsetDay(candidate.date, 20)) continue;
        if (const auto versionPlan = plan(candidate, all)) {
            const VersionAnswer answer = judgeByVersion(*versionPlan, byVersion, input.events, input.now);
            if (answer.judged) {
                if (answer.insight) insights.append(*answer.insight);
                continue;
            }
        }
        const QString from = offsetDay(candidate.date, -28);
        const QString through = offsetDay(candidate.date, 20);
        // The app-wide figures can't separate overlapping causes, so any other event in the 49
        // days rules the release out, other versions included. Further entries of the same release
        // don't count against it.
        const bool confounded =
            std::any_of(input.events.begin(), input.events.end(), [&](const AppEvent& event) {
                return !(event == candidate) && !isSameRelease(event, candidate) && event.date >= from &&
                       event.date <= through;
            });
        if (confounded) continue;
        if (auto insight = appWideInsight(candidate, daily, input.now)) insights.append(std::move(*insight));
    }
    return insights;
}

}  // namespace orv
