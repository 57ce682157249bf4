// The insight review at a real app's size: one generated app with 1,096 days of metrics, its analytics
// database with every report's breakdowns (the review reads those the registry needs), sales and
// reviews, a listing of 39 locales on two platforms and an insights file of 400 cards. Twenty full
// reviews with the registry as built and a public lookup that answers at once, then twenty listing
// reviews of the same listing, each timed. In the same run a reference decodes the same metrics,
// breakdowns, listing and insights file and encodes the file once. Medians per review. The last line
// is
//   insight-review review_ms=<x> listing_ms=<l> reference_ms=<y>
// Goals: x <= 3 y, l <= y.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdio>

#include "Model/Insights/InsightsFile.h"
#include "Model/Listing/ListingSnapshot.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Services/Analytics/BreakdownSource.h"
#include "Services/Insights/InsightReview.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ListingStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "agent/InsightReviewer.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "support/fixture/FixtureWriter.h"

using namespace orv;

namespace {

// All three timed loops run this many rounds, so the printed medians rest on equally many samples.
constexpr int kRounds = 20;
// The position of a locale in this list picks its texts in listingOf, so reordering or inserting
// entries changes which locale gets which keywords, description and subtitle.
const QStringList kLocales{"en-US", "en-GB", "en-AU", "en-CA", "de-DE",   "fr-FR",   "fr-CA", "es-ES",
                           "es-MX", "it",    "ja",    "ko",    "zh-Hans", "zh-Hant", "pt-BR", "pt-PT",
                           "nl-NL", "sv",    "da",    "fi",    "no",      "pl",      "ru",    "tr",
                           "ar-SA", "he",    "hi",    "id",    "ms",      "th",      "vi",    "cs",
                           "sk",    "hu",    "ro",    "el",    "uk",      "hr",      "ca"};

// A listing whose texts raise every kind of listing finding somewhere.
ListingSnapshot listingOf(const QString& appID, const QDateTime& now) {
    // One timestamp serves the snapshot, its version list and each version's texts, so no part of
    // the listing is older than another.
    ListingSnapshot listing;
    listing.appID = appID;
    listing.primaryLocale = "en-US";
    listing.fetchedAt = now;
    listing.versionListFetchedAt = now;
    // The version ids come out as "ios-2" and "mac_os-2". They must differ because the texts are
    // stored by version id; with a shared id the second platform's texts would replace the
    // first's.
    for (const QString& platform : {QStringLiteral("IOS"), QStringLiteral("MAC_OS")}) {
        ListingVersion version;
        version.id = platform.toLower() + "-2";
        version.versionString = "2.4";
        version.platform = platform;
        version.state = "READY_FOR_SALE";
        listing.versions.append(version);
        ListingVersionText text{now, {}};
        for (int i = 0; i < kLocales.size(); ++i) {
            ListingLocalization l;
            l.locale = kLocales[i];
            // Indexes 0, 3, 6 and so on up to 36 get the first list, 13 of the 39 locales, en-US
            // among them. It has a space after a comma and phrases of two words; the other 26
            // locales share a plain list of single words.
            l.keywords = i % 3 == 0
                             ? QStringLiteral("photo editor, filters,photos,the app,collage maker")
                             : QStringLiteral("bake,bread,recipes,sourdough,timer,kitchen,oven,pastry");
            // One to four copies of the 56-character sentence: index 0 gets 56 characters, index 3
            // gets 224, and index 4 starts over at 56.
            l.description =
                QString("Bake better bread with step-by-step recipes and timers. ").repeated(i % 4 + 1);
            text.localizations.append(l);
        }
        listing.texts.insert(version.id, text);
    }
    for (int i = 0; i < kLocales.size(); ++i) {
        ListingLocalization l;
        l.locale = kLocales[i];
        // The name is the same in every locale, while the subtitle alternates: 35 characters at
        // even indexes, 13 at odd ones.
        l.name = "Levenry: Bread Baking";
        l.subtitle =
            i % 2 ? QStringLiteral("Bread recipes") : QStringLiteral("Recipes, timers and tips for bakers");
        listing.appInfo.append(l);
    }
    return listing;
}

// Builds the stored cards by cycling through kinds, severities and days. Eight kinds over 400
// cards make 50 of each, and since 4 divides 8 a kind always comes with the same severity. The
// subjects S0 to S399 keep the cards distinct.
InsightsFile insightsOf(const QDateTime& now) {
    InsightsFile file;
    static const char* kinds[] = {"newTerritory",       "downloadsDropped",    "bestDownloadDayInMonths",
                                  "pressCoverage",      "impressionsDropped",  "appReferralSurge",
                                  "territoryWentQuiet", "firstCountryDownload"};
    for (int i = 0; i < 400; ++i) {
        Insight insight;
        insight.rawKind = kinds[i % 8];
        insight.severity = Insight::Severity(Insight::Severity::Value(i % 4));
        // The day and createdAt below go back by the same i % 170 days, so a card's two dates
        // agree. Cards 5, 175 and 345, for example, all lie five days back.
        insight.day = DayMath::dayString(DayMath::dayNumber(InsightReviewInput::dayOf(now)) - i % 170);
        insight.subject = QStringLiteral("S%1").arg(i);
        insight.title = QStringLiteral("Card %1").arg(i);
        insight.detail = QString("A card's detail text of a sentence or two. ").repeated(3);
        insight.createdAt = now.addDays(-(i % 170));
        file.insights.append(insight);
    }
    return file;
}

// Sorts its own copy, so the caller's samples keep their order. For an even count it takes the
// upper of the two middle values: with 20 samples, index 10, the eleventh smallest. The list must
// not be empty.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // On Unix the QCoreApplication constructor adopts the user's locale, so this has to come after
    // it; otherwise printf could write a decimal comma into the result line.
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir folder;
    orvfixture::FixtureWriter::Options options;
    options.apps = 1;
    options.days = 1096;
    options.analytics = options.breakdowns = true;
    options.sales = true;
    options.salesDays = 1096;
    options.reviews = 200;
    const auto written = orvfixture::FixtureWriter::write(folder.path(), options);
    const TrackedApp app = written.apps.first();
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // Declared before the store that is given a reference to it, so it is destroyed after the
    // store.
    NotificationCenter notifications;
    DataStore store(DataStore::Program::agent, folder.path(), notifications);
    store.storedInsights().setWriter(true, &notifications);
    const ListingSnapshot listing = listingOf(app.id, now);
    ListingStore(store.paths()).save(listing, app.id);
    store.storedInsights().save(insightsOf(now), app.id);
    store.storedInsights().invalidate(app.id);

    InsightReviewer::Environment environment;
    // Answers every URL with an empty body and status 404, so no network wait enters the review
    // figure.
    environment.lookup = [](const QUrl& url) {
        return std::pair<QByteArray, qsw::HTTPURLResponse>{QByteArray(), qsw::HTTPURLResponse(url, 404, {})};
    };
    InsightReviewer reviewer(store, std::move(environment));
    QObject context;

    QList<double> reviews;
    for (int round = 0; round < kRounds; ++round) {
        // Done before the timer starts, so the invalidation itself is not counted.
        store.storedInsights().invalidate(app.id);
        QElapsedTimer timer;
        timer.start();
        // The callback sets this flag by reference, so the round must not end before it has run.
        // The wait below sleeps between events instead of spinning, and is skipped if the callback
        // has already run by the time review returns.
        bool done = false;
        reviewer.review(*store.app(app.id), &context, [&] { done = true; });
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        reviews.append(double(timer.nsecsElapsed()) / 1e6);
    }
    QList<double> listings;
    for (int round = 0; round < kRounds; ++round) {
        store.storedInsights().invalidate(app.id);
        QElapsedTimer timer;
        timer.start();
        // Timed as a plain call with no event loop behind it: the figure ends when the call
        // returns. It gets the listing from memory, the same one saved to the store above.
        reviewer.reviewListing(*store.app(app.id), listing);
        listings.append(double(timer.nsecsElapsed()) / 1e6);
    }

    const DataPath cacheDir = store.paths().instanceCache().child(app.id);
    const QString root = folder.path();
    QList<double> references;
    // The reference runs after both review loops, so it decodes the insights file as they left it.
    // Its file reads lie inside the timer and count towards the figure.
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const auto readFile = [&](const QString& relative) {
            QFile file(root + "/" + relative);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        };
        const auto metrics = json::decodeDocument<AppMetricsFile>(readFile("metrics/" + app.id + ".json"));
        qsizetype cells = 0;
        // A report without a breakdown adds nothing to the count and does not stop the round.
        for (const QString& report : InsightReview::requiredReports())
            if (const auto breakdown = BreakdownSource::reportBreakdown(cacheDir, report))
                cells += qsizetype(breakdown->rows.size());
        const auto stored = json::decodeDocument<ListingSnapshot>(readFile("listing/" + app.id + ".json"));
        const auto insights = json::decodeDocument<InsightsFile>(readFile("insights/" + app.id + ".json"));
        const QByteArray encoded = json::writeDocument(insights.toJson(), true);
        references.append(double(timer.nsecsElapsed()) / 1e6);
        // Empty daily metrics, a listing without versions or an empty encoding ends the run with
        // exit code 1 before the result line is printed, so a reference that decoded nothing
        // yields no figure.
        if (metrics.daily.empty() || stored.versions.isEmpty() || encoded.isEmpty() || cells < 0) return 1;
    }
    // The goals are not checked here: the exit code is 0 whatever the ratios, and whoever reads
    // the line has to compare the figures.
    std::printf("insight-review review_ms=%.2f listing_ms=%.2f reference_ms=%.2f\n", median(reviews),
                median(listings), median(references));
    return 0;
}
