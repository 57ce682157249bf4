// bench/listing-tab: the Listing tab offscreen on a large listing. A snapshot file of 39 locales on two
// platforms (a live version and one in preparation each) with 4,000-character descriptions, and ten
// screenshot sets of ten thumbnails (local images, decoded on a worker) for every version and
// language. The page switches to every version and, in each, to every locale; a switch counts until
// the page shows the new selection with its screenshot sets, and every page is painted once after
// it. Then the review sheet opens with 78 rows of 4,000-character description changes, until its
// first paint. The reference decodes the same snapshot file once per switch.
// Last line: listing-tab switch_ms=<x> sheet_ms=<s> reference_ms=<y> max_paint_ms=<p>   (medians, but
// p, the slowest paint)
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchWords.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/ListingStore.h"
#include "app/Models/Listing/ListingFixModel.h"
#include "app/Models/Listing/ListingFixProposal.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Views/Listing/ListingFixView.h"
#include "app/Views/Listing/ListingView.h"
#include "utils/WorkerCall.h"

using namespace orv;

namespace {

constexpr int kLocales = 39;
constexpr int kSets = 10;
// Also the number of thumbnail files: shot i of any set is shown with file i, so both loops must
// use this count.
constexpr int kShots = 10;
const QString kAppID = QStringLiteral("1234567890");
const QStringList kPlatforms{QStringLiteral("IOS"), QStringLiteral("MAC_OS")};

// The one source of locale codes here. Snapshot, localization IDs, proposal and fix source must
// agree on them for their texts to be matched up.
QString locale(int l) {
    return QStringLiteral("l%1-XX").arg(l);
}

ListingLocalization localization(int l) {
    ListingLocalization text;
    text.locale = locale(l);
    text.name = words(l, 28);
    text.subtitle = words(l + 1, 28);
    text.description = words(l * 3, 4000);
    text.keywords = words(l, 95).replace(' ', ',');
    text.promotionalText = words(l + 2, 160);
    text.whatsNew = words(l + 5, 900);
    return text;
}

// Builds four versions, IOS-live, IOS-next, MAC_OS-live and MAC_OS-next, each with the same 39
// texts stored under its ID. fixSource() looks the texts up by these IDs again, so the suffixes
// must stay the same in both.
ListingSnapshot snapshot() {
    ListingSnapshot s;
    s.appID = kAppID;
    s.primaryLocale = locale(0);
    s.fetchedAt = QDateTime::currentDateTimeUtc();
    s.versionListFetchedAt = s.fetchedAt;
    QList<ListingLocalization> texts;
    for (int l = 0; l < kLocales; ++l) texts.append(localization(l));
    for (ListingLocalization& info : texts) {
        // App info gets only the locale, name and subtitle. The copy under each version keeps all
        // the fields.
        ListingLocalization only;
        only.locale = info.locale;
        only.name = info.name;
        only.subtitle = info.subtitle;
        s.appInfo.append(only);
    }
    for (const QString& platform : kPlatforms) {
        for (const bool live : {true, false}) {
            ListingVersion version;
            version.id = platform + (live ? QStringLiteral("-live") : QStringLiteral("-next"));
            version.versionString = live ? QStringLiteral("1.0") : QStringLiteral("2.0");
            version.state =
                live ? QStringLiteral("READY_FOR_SALE") : QStringLiteral("PREPARE_FOR_SUBMISSION");
            version.platform = platform;
            s.versions.append(version);
            s.texts.insert(version.id, {s.fetchedAt, texts});
        }
    }
    return s;
}

QList<ListingScreenshotSet> screenshotSets(const QString& localizationID) {
    static const QStringList types{
        "APP_IPHONE_67",         "APP_IPHONE_65",    "APP_IPHONE_61", "APP_IPHONE_58", "APP_IPHONE_55",
        "APP_IPAD_PRO_3GEN_129", "APP_IPAD_PRO_129", "APP_IPAD_105",  "APP_IPAD_97",   "APP_DESKTOP"};
    QList<ListingScreenshotSet> sets;
    // The index also picks the display type, so kSets must not exceed the ten entries of the list
    // above.
    for (int s = 0; s < kSets; ++s) {
        ListingScreenshotSet set{localizationID + QStringLiteral("-set%1").arg(s), types[s], {}};
        for (int i = 0; i < kShots; ++i) {
            ListingScreenshot shot;
            // IDs are built up from the localization's, so they stay distinct across versions and
            // locales, for example IOS-live-l0-XX-set0-3.
            shot.id = set.id + QStringLiteral("-%1").arg(i);
            shot.fileName = QStringLiteral("shot-%1.png").arg(i);
            shot.width = 1290;
            shot.height = 2796;
            // The first path segment carries the shot's index, which loadThumbnail reads back to
            // choose the local file. The host is never contacted, as that loader replaces any
            // download.
            shot.templateURL = QStringLiteral("https://bench.invalid/%1/{w}x{h}.{f}").arg(i);
            set.screenshots.append(shot);
        }
        sets.append(set);
    }
    return sets;
}

// Makes the source that the review sheet compares the proposal with. It takes only the versions in
// preparation, from the same snapshot the page shows, and gives every localization a resource ID.
ListingFix::Source fixSource(const ListingSnapshot& s) {
    ListingFix::Source source;
    source.appName = QStringLiteral("Bench");
    source.primaryLocale = s.primaryLocale;
    ListingFix::Record info;
    info.editable = true;
    for (const ListingLocalization& text : s.appInfo) {
        ListingFix::Localization l;
        // Assigns through the base class, so all the listing texts are copied in one step. The
        // resource ID is filled in separately afterwards.
        static_cast<ListingLocalization&>(l) = text;
        l.resourceID = QStringLiteral("info-") + text.locale;
        info.localizations.append(l);
    }
    source.appInfo = info;
    for (const QString& platform : kPlatforms) {
        ListingFix::Record record;
        record.editable = true;
        record.versionID = platform + QStringLiteral("-next");
        record.versionString = QStringLiteral("2.0");
        // Must name a version ID that snapshot() created. An unknown one would give an empty entry
        // here, and the record would end up without localizations.
        for (const ListingLocalization& text : s.texts.value(*record.versionID).localizations) {
            ListingFix::Localization l;
            static_cast<ListingLocalization&>(l) = text;
            l.resourceID = platform + QStringLiteral("-") + text.locale;
            record.localizations.append(l);
        }
        source.versions.insert(platform, record);
    }
    return source;
}

double elapsedMs(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Sorts its own copy, so the caller's order is kept. It needs at least one value, and for an even
// count it returns the upper middle one.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One paint of what the scrolling area shows (and the header) into an image.
double paintMs(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is filled first, and before the timer starts so
    // that the fill is not counted.
    image.fill(Qt::white);
    QElapsedTimer timer;
    timer.start();
    widget->render(&image);
    return elapsedMs(timer);
}

// Tests the condition before handling any events, so a condition that already holds costs no pass
// of the event loop. Each pass is limited to about 5 ms, but a single slow handler can run past
// that and past the timeout, which is only checked between passes. Returns false on timeout, and
// callers then end the bench with code 1.
template <typename Done>
bool spinUntil(Done done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Declared before the model and the view, so the directory with the snapshot and thumbnails is
    // removed only after both are destroyed.
    QTemporaryDir root;
    if (!root.isValid()) return 1;
    const DataPaths paths(root.path());
    const ListingSnapshot written = snapshot();
    // Must be saved before setApp(), since the model's loader reads the snapshot from this store
    // under the same app ID.
    ListingStore(paths).save(written, kAppID);

    // The thumbnails: ten local images, decoded on a worker.
    QStringList files;
    for (int i = 0; i < kShots; ++i) {
        QImage image(129, 280, QImage::Format_RGB32);
        // Steps of 36 give ten different hues from 0 to 324, all within the valid range.
        image.fill(QColor::fromHsv(36 * i, 90, 230));
        // The painter is a temporary that ends with this statement, so drawing is finished before
        // the image is saved.
        QPainter(&image).fillRect(20, 40, 89, 120, Qt::white);
        files.append(root.filePath(QStringLiteral("thumb-%1.png").arg(i)));
        if (!image.save(files.last())) return 1;
    }

    ListingModel::Environment environment;
    environment.loadSnapshot = ListingModel::storeSnapshotLoader(paths);
    // Never calls its done callback, so no refresh result can replace the saved snapshot during
    // the measurements.
    environment.refreshListing = [](const QString&, QObject*, ListingModel::ReadDone) {};
    environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    // Returns the work as a function instead of doing it at once. The version ID is captured by
    // value because that function can run after the reference passed here is gone.
    environment.screenshots.readLocalizationIDs = [](const TrackedApp&, const QString& versionID) {
        return [versionID](const qsw::CancelToken&) {
            QMap<QString, QString> ids;
            for (int l = 0; l < kLocales; ++l)
                ids.insert(locale(l), versionID + QStringLiteral("-") + locale(l));
            return ids;
        };
    };
    environment.screenshots.readSets = [](const TrackedApp&, const QString& localizationID) {
        return [localizationID](const qsw::CancelToken&) { return screenshotSets(localizationID); };
    };
    ListingModel model(environment);
    QObject::connect(&model, &ListingModel::editRequested, &model,
                     [](const QString&, const QString&, const QString&) {});
    ListingView view(model);
    // A path such as /3/129x280.png splits at the slashes into an empty part, 3 and the rest, so
    // section 1 is the file's index. The image is decoded in the worker function, and an outcome
    // without a value is passed on as a null image, so the view still gets its callback.
    view.loadThumbnail = [files](const QUrl& url, QObject* context, std::function<void(QImage)> done) {
        const QString file = files.value(url.path().section(QLatin1Char('/'), 1, 1).toInt());
        qsw::runOnWorker<QImage>(
            context, qsw::CancelToken(), [file] { return QImage(file); },
            [done](qsw::WorkerOutcome<QImage> outcome) { done(outcome.value ? *outcome.value : QImage()); });
    };
    view.resize(1200, 900);
    view.show();
    TrackedApp app;
    app.id = kAppID;
    app.name = QStringLiteral("Bench");
    // Comes after the view has its thumbnail loader, so the first page already uses the local
    // images.
    model.setApp(app);
    // The page is current once the model's notice has been handled (the view re-renders first).
    bool rendered = false;
    // Connected after the view was built. Qt runs directly connected slots in the order of
    // connection, so those the view connected in its constructor come before this flag is set.
    QObject::connect(&model, &ListingModel::changed, &model, [&rendered] { rendered = true; });
    // No entry, or one of any kind other than loaded, counts as not shown yet, so a failed read
    // ends in the timeout and not in a short, misleading time.
    const auto showsSets = [&] {
        const auto entry = model.screenshotsEntry();
        return entry && entry->kind == ListingScreenshotsModel::Entry::Kind::loaded;
    };
    // The first load is waited for here and is not part of any measured switch.
    if (!spinUntil([&] { return model.snapshot() && showsSets(); })) return 1;
    QCoreApplication::processEvents();

    std::vector<double> switches, reference;
    double maxPaint = 0;
    // One switch: the change, the page re-rendered for it with its screenshot sets, then one paint;
    // the reference decodes the snapshot file once.
    const auto timeSwitch = [&](const std::function<void()>& change) {
        QElapsedTimer timer;
        timer.start();
        // Cleared before the change, because the notice may arrive while change() is still
        // running. Clearing it afterwards would lose that notice and wait until the timeout.
        rendered = false;
        change();
        // Both conditions are needed: a notice can come while the sets are still loading, and the
        // sets of the old selection can still be in place before the notice.
        if (!spinUntil([&] { return rendered && showsSets(); })) return false;
        switches.push_back(elapsedMs(timer));
        // The switch time is already stored, so the paint counts only towards max_paint_ms.
        maxPaint = std::max(maxPaint, paintMs(&view));
        timer.restart();
        const std::optional<ListingSnapshot> decoded = ListingStore(paths).snapshot(kAppID);
        reference.push_back(elapsedMs(timer));
        // Also checks the decoded file: it must hold texts for as many versions as were written,
        // four here. False makes main() return 1.
        return decoded && decoded->texts.size() == written.texts.size();
    };
    for (const QString& platform : kPlatforms) {
        // A platform, version or locale that is already selected is skipped. timeSwitch() waits
        // for a change notice, so a selection that changed nothing could leave it waiting for the
        // full 20 seconds.
        if (model.selectedPlatform() != platform && !timeSwitch([&] { model.selectPlatform(platform); }))
            return 1;
        for (const ListingVersion& version : model.platformVersions()) {
            if (model.selectedVersionID() != version.id &&
                !timeSwitch([&] { model.selectVersion(version.id); }))
                return 1;
            for (const QString& code : model.localeOptions())
                if (model.selectedLocale() != code && !timeSwitch([&] { model.setSelectedLocale(code); }))
                    return 1;
        }
    }

    // The review sheet of 78 description changes.
    ListingFixProposal proposal;
    proposal.appID = kAppID;
    // Two platforms with 39 locales give the 78 items that the check below expects. Each text is
    // the source's own with one word replaced; a text without that word would equal the source and
    // propose no change.
    for (const QString& platform : kPlatforms)
        for (int l = 0; l < kLocales; ++l)
            proposal.items.append(
                {ListingFix::Field::description, locale(l), platform,
                 words(l * 3, 4000).replace(QStringLiteral("light"), QStringLiteral("lite"))});
    const ListingFix::Source source = fixSource(written);
    ListingFixModel::Environment fixEnvironment;
    // The source is prepared once, outside the timing, and captured by value, so every run reads
    // the same data.
    fixEnvironment.prepareRead = [source] {
        return ListingFixModel::Read([source](const qsw::CancelToken&) { return source; });
    };
    std::vector<double> sheets;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A new model and sheet for each run, so none starts with rows already built. The model is
        // declared first and therefore outlives the sheet that refers to it.
        std::unique_ptr<ListingFixModel> fix(ListingFixModel::forProposal(app, proposal, fixEnvironment));
        ListingFixView sheet(*fix, QImage());
        sheet.resize(640, 620);
        sheet.show();
        fix->load();
        if (!spinUntil([&] { return fix->phase() == ListingFixModel::Phase::ready(); })) return 1;
        // Lets the events still queued once the model is ready be handled before the sheet is
        // painted.
        QCoreApplication::processEvents();
        // A sheet with fewer rows would look faster than it is, so a wrong count stops the bench
        // instead of giving a figure.
        if (fix->changes().size() != 78) {
            std::fprintf(stderr, "listing-tab: %d rows, not 78\n", int(fix->changes().size()));
            return 1;
        }
        const double paint = paintMs(&sheet);
        // Unlike a switch, a sheet's time includes its paint, and runs from creating the model to
        // the end of that paint.
        sheets.push_back(elapsedMs(timer));
        maxPaint = std::max(maxPaint, paint);
    }

    // Every completed switch adds one reference run, so the first two counts should be equal.
    std::printf("switches=%d reference_runs=%d sheets=%d\n", int(switches.size()), int(reference.size()),
                int(sheets.size()));
    std::printf("listing-tab switch_ms=%.1f sheet_ms=%.1f reference_ms=%.1f max_paint_ms=%.1f\n",
                median(switches), median(sheets), median(reference), maxPaint);
    return 0;
}
