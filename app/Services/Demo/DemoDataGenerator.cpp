// The demo app's record and daily metrics. Built with -ffp-contract=off: every formula below is
// written in the exact order of its floating-point operations, and no multiply-add may be fused,
// or the values would differ in the last bit between machines.
#include <array>
#include <cmath>

#include "app/Models/Common/SplitMix64.h"
#include "app/Services/Demo/DemoData.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

// Monday = 0 to Sunday = 6.
constexpr std::array<double, 7> weekdayFactors{0.85, 0.82, 0.88, 0.97, 1.17, 1.27, 1.04};

struct DemoEvent {
    int offset;
    EventType type;
    // Held as UTF-8 bytes because the labels contain long dashes, curly quotes and an arrow;
    // makeDemoApp decodes them with fromUtf8.
    const char* label;
};

// Offsets in days from the first day of the range; they become the app's timeline and shape the
// metrics.
const std::array<DemoEvent, 16> demoEvents{{
    {0, EventType::version, "1.0 — App Store Launch"},
    {24, EventType::version, "1.1 — Sourdough Schedules"},
    {45, EventType::version, "1.1.1 — Timer fixes"},
    {70, EventType::campaign, "Seven-Day Starter Challenge"},
    {96, EventType::metadata, "Subtitle: “Master sourdough at home”"},
    {118, EventType::version, "2.0 — Oven Widgets"},
    {140, EventType::feature, "Featured in “Apps We Love”"},
    {152, EventType::version, "2.0.1 — Widget fixes"},
    {175, EventType::priceChange, "Pro $3.99 → $4.99"},
    {200, EventType::metadata, "French localization"},
    {222, EventType::version, "3.0 — Levenry Pro"},
    {236, EventType::campaign, "Weekend Baking Challenge"},
    {264, EventType::version, "3.0.2 — Bug fixes"},
    {290, EventType::version, "4.0 — Baking Journal"},
    {316, EventType::version, "4.1 — Recipe Collections"},
    {345, EventType::version, "4.2 — Recipe Scaling"},
}};

// The position from which purchases cost 4.99 instead of 3.99 (the price change's offset).
constexpr int priceChangePosition = 175;

// Traffic, downloads and purchases multipliers of the events active at a position.
struct EventFactors {
    double traffic = 1;
    double downloads = 1;
    double purchases = 1;
};

// Runs through the whole table and multiplies in the effect of each event still active at `pos`,
// so overlapping events compound. At position 222 the lasting price change (0.88) and the first
// day of 3.0 (1.18) give a purchases factor of about 1.038.
EventFactors eventFactors(int pos) {
    EventFactors f;
    for (const DemoEvent& event : demoEvents) {
        const int age = pos - event.offset;
        if (age < 0) continue;
        const double g = age;
        switch (event.type) {
            case EventType::version:
                if (age <= 3) {
                    // The lift fades over four days, by age 0 to 3: 1.18, 1.135, 1.09, 1.045.
                    f.purchases = f.purchases * ((g * -0.045) + 1.18);
                    f.downloads = f.downloads * 1.08;
                }
                break;
            case EventType::metadata:
                if (age <= 13) f.downloads = f.downloads * 1.08;
                break;
            case EventType::campaign:
                if (age <= 6) {
                    // Downloads are computed from traffic, so a campaign's net effect on them is
                    // 2.1 × 0.92, about 1.93. Purchases do not follow traffic and get only their
                    // own 1.15.
                    f.traffic = f.traffic * 2.1;
                    f.purchases = f.purchases * 1.15;
                    f.downloads = f.downloads * 0.92;
                }
                break;
            case EventType::priceChange:
                // No age limit here: the drop lasts from the price change to the end of the range.
                f.purchases = f.purchases * 0.88;
                break;
            case EventType::feature:
                if (age <= 6) {
                    // Falls in a straight line from 1 on the first day to 1/7 on the seventh,
                    // taking the traffic factor from 5.5 down to about 1.64.
                    const double c = (g / -7.0) + 1;
                    f.traffic = f.traffic * ((c * 4.5) + 1);
                    f.purchases = f.purchases * ((c * 0.9) + 1);
                    f.downloads = f.downloads * 0.85;
                }
                break;
            case EventType::blog:
            case EventType::other:
                break;
        }
    }
    return f;
}

double roundHalfAway(double x) {
    return std::round(x);
}
double roundCents(double x) {
    return std::round(x * 100) / 100;
}

// Builds one day from its place in the range: `p` runs from 0 to 1 and drives growth, `pos`
// selects events, price and the sine phases, and `dayNumber` picks the weekday. `random` moves on
// with each call, so days must be generated in order.
DailyMetrics generateDay(int pos, double p, qint64 dayNumber, SplitMix64& random) {
    // u[1] ... u[17]: every day takes all seventeen draws, used or not.
    std::array<double, 18> u{};
    // Slot 0 stays unused so that k matches the draw number. Adding or removing a draw would
    // change the values of every later day.
    for (int k = 1; k <= 17; ++k) u[k] = random.nextUniform();
    // Turns draw k into a factor between 1 − a and 1 + a: a draw of 0.75 with a = 0.12 gives 1.06.
    const auto n = [&](int k, double a) { return (((2 * u[k]) - 1) * a) + 1; };

    const double t = (p * 0.85) + 1;
    // Day 0 (1 January 1970) was a Thursday, index 3, hence the + 3. The second modulo keeps days
    // before 1970 within 0 to 6: day −4 gives 6, a Sunday.
    const double wd = weekdayFactors[((dayNumber + 3) % 7 + 7) % 7];
    const EventFactors f = eventFactors(pos);

    DailyMetrics d;
    // Impressions other than page views. With neutral noise, weekday and events, the first day has
    // a base of 7500, 540 page views, 8040 impressions and 6030 unique ones.
    const double base = f.traffic * (n(1, 0.12) * ((t * 7500) * wd));
    const double pv = (base * 0.072) * n(2, 0.08);
    d.pageViews = roundHalfAway(pv);
    d.impressions = roundHalfAway(pv + base);
    d.uniqueImpressions = roundHalfAway(((pv + base) * 0.75) * n(4, 0.04));
    const double dl = ((pv * 0.34) * n(3, 0.08)) * f.downloads;
    // Redownloads are cut out of the total rather than added to it, and at most 29.5% of it, so
    // first-time downloads cannot go negative.
    const double rd = n(5, 0.18) * (dl * 0.25);
    d.firstTimeDownloads = roundHalfAway(dl - rd);
    d.redownloads = roundHalfAway(rd);
    d.restores = roundHalfAway((rd * 0.3) * n(6, 0.25));
    d.units = roundHalfAway((n(7, 0.14) * ((t * 27) * wd)) * f.purchases);
    const double price = pos < priceChangePosition ? 3.99 : 4.99;
    // Uses the rounded unit count, so sales match whole purchases: 27 units at 3.99 give 107.73,
    // and proceeds of 77.57.
    d.sales = roundCents(price * d.units);
    d.proceeds = roundCents(d.sales * 0.72);
    d.payingUsers = roundHalfAway(d.units * 0.88);

    const double ud = n(8, 0.09) * ((t * 920) * wd);
    d.uniqueDevices = roundHalfAway(ud);
    const double sessions = roundHalfAway((ud * 2.35) * n(9, 0.08));
    d.appStoreSessions = sessions;
    d.totalSessionDuration = roundHalfAway(n(10, 0.12) * (sessions * 210));
    const double installations =
        roundHalfAway(n(11, 0.1) * ((d.restores + (d.firstTimeDownloads + d.redownloads)) * 0.31));
    d.installations = installations;
    d.deletions = roundHalfAway(n(12, 0.18) * (installations * 0.17));
    const double optIn = roundHalfAway(d.firstTimeDownloads * 0.94);
    d.optInDownloadingUsers = optIn;
    d.usersOptingIn = roundHalfAway(n(13, 0.08) * (optIn * 0.29));
    const double crashes = roundHalfAway(n(14, 0.22) * (sessions * 0.0045));
    d.crashes = crashes;
    // Keeps the number of crashing devices from exceeding the number of crashes, whatever the
    // noise and rounding give.
    d.crashingDevices = std::min(roundHalfAway(n(15, 0.15) * (crashes * 0.72)), crashes);

    const double active = roundHalfAway(((std::pow(p, 1.08) * 560) + 320) + (((u[16] * 2) - 1) * 8));
    const double trials = roundHalfAway(n(17, 0.5) * (active * 0.03));
    // Taken as the remainder so that trials and paid always add up to the active count: 320 active
    // with 10 trials leaves 310 paid.
    const double paid = active - trials;
    const double renewalsDue = roundHalfAway(paid / 30);
    const double offersEnded = roundHalfAway(trials / 7);
    d.activeSubscriptions = active;
    d.freeTrials = trials;
    d.paidSubscriptions = paid;
    d.subscriptionRenewalsDue = renewalsDue;
    // The renewal rate swings slowly between 0.81 and 0.89 with the position and uses no draw; the
    // conversion rate below does the same between 0.32 and 0.48.
    d.subscriptionRenewals = roundHalfAway(((std::sin(pos / 9.0) * 0.04) + 0.85) * renewalsDue);
    d.introOffersEnded = offersEnded;
    d.introOfferConversions = roundHalfAway(((std::sin(pos / 13.0) * 0.08) + 0.4) * offersEnded);
    d.ratingCount = roundHalfAway((std::pow(p, 1.05) * 1180) + 40);

    // The fixed fields: zero sums stay at their defaults, the columns the demo has no reading for
    // stay absent, and every day counts as covered by reports.
    d.hasReportData = true;
    return d;
}

}  // namespace

DemoData::Generated DemoData::makeDemoApp(const QUuid& accountID, const QString& today, quint64 seed) {
    const qint64 yesterday = DayMath::dayNumber(today) - 1;
    // With today as day N, the range runs from N − 365 to N − 1, so today itself is left out.
    const qint64 first = yesterday - (dayCount - 1);

    Generated result;
    SplitMix64 random(seed);
    for (int pos = 0; pos < dayCount; ++pos) {
        // Divides by 364, not 365, so that the last day reaches exactly 1.
        const double p = static_cast<double>(pos) / static_cast<double>(dayCount - 1);
        result.daily.emplace(DayMath::dayString(first + pos), generateDay(pos, p, first + pos, random));
    }

    TrackedApp& app = result.app;
    app.id = appID;
    app.accountID = accountID;
    app.name = appName;
    app.bundleID = QString(bundleID);
    app.currency = currency;
    app.isDemo = true;
    // The same offsets shaped the metrics above, so each event's date falls on the day its effect
    // starts.
    for (const DemoEvent& row : demoEvents) {
        AppEvent event;
        event.date = DayMath::dayString(first + row.offset);
        event.label = QString::fromUtf8(row.label);
        event.type = row.type;
        event.origin = EventOrigin::manual;
        app.events.append(event);
    }
    return result;
}

}  // namespace orv
