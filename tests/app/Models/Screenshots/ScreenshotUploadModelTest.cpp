// The screenshot upload model and the registry of running uploads, with a read, a scan and row syncs
// that the tests script and release step by step.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <condition_variable>
#include <future>
#include <mutex>

#include "Services/ASC/ListingService.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Screenshots/ScreenshotUploadModel.h"
#include "app/Models/Screenshots/ScreenshotUploads.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;
using Model = ScreenshotUploadModel;
using Phase = Model::Phase;
using RowState = Model::RowState;
using Outcome = ScreenshotSyncOutcome;
using Stage = ScreenshotSyncStage;

namespace {

// The display types that the images in these tests are sorted into by pixel size: 1290 × 2796 goes
// to iPhone, 2048 × 2732 to iPad. A size such as 1000 × 1000 fits neither and is left out of the
// plan.
const QString iPhone = "APP_IPHONE_67";
const QString iPad = "APP_IPAD_PRO_3GEN_129";

// A readable image at `path`: an iPhone 6.7″ portrait size unless given.
ScreenshotFile image(const QString& path, qint64 width = 1290, qint64 height = 2796) {
    // The checksum comes from the path alone, so two images with the same path count as the same
    // picture. Nothing exists at uploadPath; the scripted rows never open it.
    ScreenshotFile file;
    file.relativePath = path;
    file.pixelWidth = width;
    file.pixelHeight = height;
    file.checksum = "sum-" + path;
    file.byteCount = 10;
    file.uploadPath = "/nowhere/" + path;
    return file;
}

// A set on the version that already has these files, with the same checksums and delivery
// complete. The plan then finds nothing to send for them.
ListingScreenshotSet setHolding(const QList<ScreenshotFile>& files, const QString& type = iPhone) {
    ListingScreenshotSet set{"set-" + type, type, {}};
    for (const auto& f : files) {
        ListingScreenshot s;
        s.id = "id-" + f.relativePath;
        s.checksum = f.checksum;
        s.deliveryState = "COMPLETE";
        set.screenshots << s;
    }
    return set;
}

// Row syncs that the test lets go of: each row reports preparing, then each stage of `stages`
// after one release, and returns after one more. A row that finds the stop flag set returns stopped.
class ScriptedRows {
public:
    Model::RowSync sync() {
        // Runs on a worker, with several rows at once, so the shared counters are touched under
        // m_mutex. The callbacks are called with the mutex free, so they can't block the test's
        // own calls to release() or started().
        return [this](const ScreenshotUploadPlan::Row& row, const QString&,
                      const std::function<bool()>& isStopping,
                      const std::function<void(const Stage&)>& onStage, const qsw::CancelToken& cancel) {
            // Reported before the row enters m_started, so once a test sees the row in started(),
            // its preparing stage has already gone out.
            onStage({Stage::Kind::preparing});
            const QString id = row.id();
            {
                std::lock_guard lock(m_mutex);
                m_started << id;
                // Raised and compared in one locked step, which makes m_maxRunning the true
                // highest number of rows at once.
                m_maxRunning = std::max(m_maxRunning, ++m_running);
            }
            // Makes one pass more than there are stages. With two stages, the first release lets
            // out stage 0, the second stage 1, and the third lets the row return. Without stages a
            // single release ends the row.
            for (int step = 0; step <= int(stages.size()); ++step) {
                {
                    std::unique_lock lock(m_mutex);
                    // A cancel comes without a notice: look again now and then.
                    while (!(m_all || m_steps.value(id) > step || cancel.isCancelled()))
                        m_changed.wait_for(lock, std::chrono::milliseconds(10));
                }
                if (step < int(stages.size())) onStage(stages[step]);
            }
            Outcome outcome;
            {
                std::lock_guard lock(m_mutex);
                --m_running;
                // Unless the test names an outcome, the row reports all its files as sent, with no
                // rejection, failure or stop.
                outcome =
                    outcomes.value(id, Outcome{int(row.files.size()), {}, 0, std::nullopt, false, true});
            }
            // An outcome named by the test wins over the stop flag. Otherwise a row that was asked
            // to stop reports nothing sent and nothing changed.
            if (!outcomes.contains(id) && isStopping())
                outcome = Outcome{0, {}, 0, std::nullopt, true, false};
            return outcome;
        };
    }
    void release(const QString& rowID) {
        std::lock_guard lock(m_mutex);
        // Releases are counted rather than signalled, so one given before the row has started or
        // begun to wait isn't lost.
        m_steps[rowID] += 1;
        m_changed.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(m_mutex);
        // Stays set until reset(), so rows of later runs in the same test aren't held either.
        m_all = true;
        m_changed.notify_all();
    }
    // Forgets every row (call only while no row runs).
    void reset() {
        std::lock_guard lock(m_mutex);
        m_started.clear();
        m_steps.clear();
        m_all = false;
        m_running = m_maxRunning = 0;
    }
    QStringList started() const {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    int maxRunning() const {
        std::lock_guard lock(m_mutex);
        return m_maxRunning;
    }

    // Set before the run.
    std::vector<Stage> stages;
    QMap<QString, Outcome> outcomes;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_started;
    QMap<QString, int> m_steps;
    bool m_all = false;
    int m_running = 0;
    int m_maxRunning = 0;
};

}  // namespace

// make() builds a model whose read, scan and row syncs take their answers from the members below.
// A test sets those, then goes through the model's steps in order: read what the version holds,
// load a folder, review the plan, upload. Counters such as `reads`, `scans` and `finishedRuns`
// tell how often the model reached each hook.
class ScreenshotUploadModelTest : public ::testing::Test {
protected:
    // A test that fails midway may leave rows waiting on their workers. They would wait for good,
    // and they use `rows`, which is about to be destroyed.
    void TearDown() override { rows.releaseAll(); }

    std::shared_ptr<Model> make(std::optional<QString> versionString = QString("2.1"),
                                QStringList cached = {}, QString primary = "en-US") {
        Model::Environment environment;
        // Takes the answer and the error by value when the read is asked for, so the returned
        // function doesn't touch the fixture. A later version() affects the next read and not one
        // under way. `reads` counts reads asked for, not reads finished.
        environment.readCurrent = [this](const TrackedApp&, const QString& versionID) {
            EXPECT_EQ(versionID, "v1");
            ++reads;
            const VersionScreenshots answer = remote;
            const std::exception_ptr error = readError;
            return std::function<VersionScreenshots(const qsw::CancelToken&)>(
                [answer, error](const qsw::CancelToken&) {
                    if (error) std::rethrow_exception(error);
                    return answer;
                });
        };
        environment.errorMessage = [](const std::exception_ptr&, const QString& reason) {
            return "Refused: " + reason;
        };
        // Notes whether an earlier file was still in the work folder, then writes one of its own,
        // as a scan that copies images would. A valid scanGate holds it there until the test opens
        // the gate.
        environment.scan = [this](const QStringList& paths, const QString& workDirectory) {
            ++scans;
            markerAtScan = QFile::exists(QDir(workDirectory).filePath("old.png"));
            writeFile(QDir(workDirectory).filePath("copy/01.png"), "png");
            if (scanGate.valid()) scanGate.wait();
            Model::ScanResult result{scanned, {}};
            for (const auto& f : scanned)
                result.thumbnails.insert(f.relativePath, {2, 1, 8, QByteArray(8, 'x')});
            scannedPaths = paths;
            return result;
        };
        environment.makeSync = [this](const TrackedApp&) -> Model::RowSync {
            // Thrown while the sync is being made, before any row exists to run.
            if (syncError) std::rethrow_exception(syncError);
            return rows.sync();
        };
        environment.usage = [this](const QString& name, const QMap<QString, QString>& parameters) {
            usage.push_back({name, parameters});
        };
        // Read once, here: a test must set concurrentRows before it calls make().
        environment.concurrentRows = concurrentRows;
        TrackedApp app;
        app.id = "111";
        app.name = "App";
        auto model = std::make_shared<Model>(app, Model::Version{"IOS", "v1", versionString, primary, cached},
                                             Model::newWorkDirectory(), environment);
        // The model is also the connection's context, so the connection ends with it.
        QObject::connect(model.get(), &Model::uploadFinished, model.get(), [this] { ++finishedRuns; });
        return model;
    }

    // The version holds these locales (no screenshots unless given).
    void version(const QStringList& locales, const QMap<QString, QList<ListingScreenshotSet>>& sets = {}) {
        // Replaced as a whole, so that tests with several cases don't carry locales or sets from
        // one to the next.
        remote = {};
        for (const QString& locale : locales) remote.localizationIDs.insert(locale, "loc-" + locale);
        remote.sets = sets;
    }

    // Read, then scanned `files`: the model is reviewing.
    void ready(Model& model, const QList<ScreenshotFile>& files) {
        model.readCurrentScreenshots();
        // Waits for the read to end, not to succeed, so tests of a failed read can use this helper
        // too.
        ASSERT_TRUE(waitUntil([&] { return model.currentRead().kind != Model::CurrentRead::Kind::reading; }));
        // Set before load(), because the scan takes its files from here.
        scanned = files;
        model.load({"/drop/Shots"});
        ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::reviewing; }));
    }

    void runToEnd(Model& model) {
        model.upload();
        // upload() must enter the uploading phase before it returns. Otherwise the wait below
        // could end at once, on the reviewing phase from before the run.
        ASSERT_EQ(model.phase(), Phase::uploading);
        rows.releaseAll();
        ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::reviewing; }));
    }

    TempDir cache;
    // Declared after `cache`, whose path it needs. It points the cache location at a temporary
    // folder, so that work folders and sweeps stay out of the user's own cache.
    ScopedEnv cacheHome{"XDG_CACHE_HOME", cache.path().toUtf8()};
    VersionScreenshots remote;
    std::exception_ptr readError;
    std::exception_ptr syncError;
    QList<ScreenshotFile> scanned;
    QStringList scannedPaths;
    // Invalid by default, which means that scans don't wait.
    std::shared_future<void> scanGate;
    bool markerAtScan = false;
    int reads = 0;
    int scans = 0;
    int finishedRuns = 0;
    int concurrentRows = 3;
    ScriptedRows rows;
    std::vector<std::pair<QString, QMap<QString, QString>>> usage;
};

TEST_F(ScreenshotUploadModelTest, LoadingScansAndClosingDeletesTheWorkFolder) {
    version({"en-US"});
    const auto model = make();
    QSignalSpy changed(model.get(), &Model::changed);
    // An empty drop is ignored: no phase change and no signal, not even a queued one that
    // drainEvents() would deliver.
    model->load({});
    drainEvents();
    EXPECT_EQ(model->phase(), Phase::choosing);
    EXPECT_EQ(changed.count(), 0);
    // The group and other bits are masked in as well, so this holds only if the owner alone can
    // enter the folder.
    EXPECT_EQ(modeOf(model->workDirectory()) & 0777, 0700u);

    // The folder is emptied before the scan; a drop while scanning is ignored.
    writeFile(QDir(model->workDirectory()).filePath("old.png"), "x");
    std::promise<void> gate;
    scanGate = gate.get_future().share();
    scanned = {image("en-US/01.png")};
    // The trailing slash would leave an empty last path component; the name shown must still be
    // "Shots".
    model->load({"/drop/Shots/"});
    EXPECT_EQ(model->phase(), Phase::scanning);
    EXPECT_EQ(model->sourceName(), "Shots");
    model->load({"/drop/Other"});
    // The scan begins after load() has returned, so wait until it is known to be running before
    // looking at the marker.
    ASSERT_TRUE(waitUntil([&] { return scans == 1; }));
    EXPECT_FALSE(markerAtScan);

    // Closing meanwhile deletes the folder at once and again after the scan wrote into it.
    bool closedWith = true;
    QObject::connect(model.get(), &Model::closed, model.get(),
                     [&](bool didChange) { closedWith = didChange; });
    model->close();
    EXPECT_FALSE(closedWith);
    // The scan goes on after the close, and its result still brings the reviewing phase and the
    // thumbnails. The folder must be gone all the same, with whatever the scan put there.
    gate.set_value();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Phase::reviewing; }));
    EXPECT_EQ(scans, 1);
    EXPECT_FALSE(QFileInfo::exists(model->workDirectory()));
    EXPECT_EQ(model->thumbnails().keys(), QStringList{"en-US/01.png"});

    // An empty future again, so the next scan doesn't wait. A closed model can load anew, and
    // several items are named by their number.
    scanGate = {};
    model->load({"/drop/a.png", "/drop/b.png", "/drop/Folder"});
    EXPECT_EQ(model->sourceName(), "3 items");
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Phase::reviewing; }));
    EXPECT_EQ(scannedPaths.size(), 3);
}

TEST_F(ScreenshotUploadModelTest, AFailedReadFallsBackToTheCachedLocales) {
    version({"en-US", "de-DE"});
    readError = std::make_exception_ptr(
        ListingService::ListingError(ListingService::ListingError::Kind::noListingKey));
    // Of the two languages on the version, only en-US is cached, which makes the fallback visible
    // in locales().
    const auto model = make(QString("2.1"), {"en-US"});
    EXPECT_EQ(model->title(), "Version 2.1 for iPhone & iPad");
    // Without a version string the title falls back to the app's name.
    EXPECT_EQ(make(std::nullopt)->title(), "App for iPhone & iPad");
    EXPECT_EQ(model->currentRead().kind, Model::CurrentRead::Kind::reading);

    ready(*model, {image("en-US/01.png"), image("de-DE/01.png")});
    EXPECT_EQ(model->currentRead(), Model::CurrentRead::failed("Refused: a refused screenshot read"));
    EXPECT_EQ(model->locales(), QStringList{"en-US"});
    // A plan made from cached locales can be looked at but not sent, because what the version
    // holds is unknown. upload() then does nothing, and the phase stays as it was.
    EXPECT_FALSE(model->plan().changedRows().isEmpty());
    EXPECT_FALSE(model->canUpload());
    model->upload();
    EXPECT_EQ(model->phase(), Phase::reviewing);

    // The next read succeeds and the plan follows it without another scan: de-DE is now known,
    // which makes two rows.
    readError = {};
    model->readCurrentScreenshots();
    ASSERT_TRUE(waitUntil([&] { return model->currentRead().kind == Model::CurrentRead::Kind::read; }));
    EXPECT_EQ(model->locales(), (QStringList{"de-DE", "en-US"}));
    EXPECT_EQ(model->plan().changedRows().size(), 2);
    EXPECT_TRUE(model->canUpload());
}

// Each case gives the version's locales, the dropped files and the sentence they must lead to. The
// primary locale matters for a folder named by a bare code: "en" could be en-US or en-GB, and with
// fr-FR as the primary one neither is preferred, so the user has to choose.
TEST_F(ScreenshotUploadModelTest, ReviewText) {
    const auto en1 = image("en-US/01.png");
    const auto fr1 = image("fr-FR/01.png");
    const auto it1 = image("it/01.png");
    struct Case {
        const char* name;
        QStringList locales;
        QList<ScreenshotFile> files;
        QMap<QString, QList<ListingScreenshotSet>> sets;
        QString primary;
        QMap<QString, QStringList> choices;
        QString text;
    };
    // The second case adds up two images for en-US and one for de-DE to three new ones, while
    // fr-FR already has its image and is counted apart. An image awaiting a choice isn't among the
    // new ones until its code has a locale.
    const std::vector<Case> cases = {
        {"one new image", {"en-US"}, {en1}, {}, "en-US", {}, "1 language will be updated (1 new image)."},
        {"two updated, one up to date",
         {"en-US", "de-DE", "fr-FR"},
         {en1, image("en-US/02.png"), image("de-DE/01.png"), fr1},
         {{"fr-FR", {setHolding({fr1})}}},
         "en-US",
         {},
         "2 languages will be updated (3 new images), 1 is already up to date."},
        {"only up to date",
         {"fr-FR", "it"},
         {fr1, it1},
         {{"fr-FR", {setHolding({fr1})}}, {"it", {setHolding({it1})}}},
         "fr-FR",
         {},
         "2 languages are already up to date."},
        {"nothing placed",
         {"en-US"},
         {image("en-US/01.png", 1000, 1000)},
         {},
         "en-US",
         {},
         "Nothing to upload."},
        {"a code to choose",
         {"en-US", "en-GB", "fr-FR"},
         {image("en/01.png"), image("en/02.png")},
         {},
         "fr-FR",
         {},
         "Choose a language for “en” to include its 2 images."},
        {"one image to choose for",
         {"en-US", "en-GB", "fr-FR"},
         {image("en/01.png"), fr1},
         {},
         "fr-FR",
         {},
         "1 language will be updated (1 new image). Choose a language for “en” to include its image."},
        {"a chosen code",
         {"en-US", "en-GB", "fr-FR"},
         {image("en/01.png"), image("en/02.png")},
         {},
         "fr-FR",
         {{"en", {"en-GB"}}},
         "1 language will be updated (2 new images)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        version(c.locales, c.sets);
        const auto model = make(QString("2.1"), {}, c.primary);
        // There is no text before anything has been scanned.
        EXPECT_EQ(model->reviewText(), std::nullopt);
        ready(*model, c.files);
        // Choosing rebuilds the text from the files already scanned: both "en" images now count
        // for en-GB.
        if (!c.choices.isEmpty()) model->setChoices(c.choices);
        EXPECT_EQ(model->reviewText(), c.text);
    }
}

TEST_F(ScreenshotUploadModelTest, TheSelectedDisplayTypeFollowsThePlan) {
    version({"en-US"});
    const auto model = make();
    ready(*model, {image("en-US/01.png"), image("en-US/ipad.png", 2048, 2732)});
    EXPECT_EQ(model->selectedDisplayType(), iPhone);
    model->setSelectedDisplayType(iPad);
    // Rebuilding keeps the user's selection as long as the plan still has that type.
    model->rebuildPlan();
    EXPECT_EQ(model->selectedDisplayType(), iPad);

    // With the iPad image gone, the selection moves to a type that is still there. Further down
    // nothing can be placed, and no type is selected at all.
    scanned = {image("en-US/01.png")};
    model->load({"/drop/Shots"});
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Phase::reviewing; }));
    EXPECT_EQ(model->selectedDisplayType(), iPhone);

    scanned = {image("en-US/01.png", 1000, 1000)};
    model->load({"/drop/Shots"});
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Phase::reviewing; }));
    EXPECT_EQ(model->selectedDisplayType(), std::nullopt);
}

TEST_F(ScreenshotUploadModelTest, ClosingDuringAnUploadKeepsItsFolder) {
    version({"en-US"});
    const auto model = make();
    ready(*model, {image("en-US/01.png")});
    writeFile(QDir(model->workDirectory()).filePath("copy.png"), "x");
    std::vector<bool> closes;
    QObject::connect(model.get(), &Model::closed, model.get(),
                     [&](bool didChange) { closes.push_back(didChange); });

    model->upload();
    model->cancel();
    // The row may still be reading its copies from the folder, so a close during the upload must
    // leave it in place, even after a cancel. This close reports false, as no change is known yet.
    model->close();
    EXPECT_TRUE(QFileInfo::exists(model->workDirectory()));
    rows.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Phase::reviewing; }));
    EXPECT_TRUE(model->didChange());
    // Now no row runs, so this close deletes the folder, and it reports the change the row made.
    model->close();
    EXPECT_FALSE(QFileInfo::exists(model->workDirectory()));
    EXPECT_EQ(closes, (std::vector<bool>{false, true}));
}

TEST_F(ScreenshotUploadModelTest, RowsRunAFewAtATime) {
    const QStringList locales = {"en-US", "de-DE", "fr-FR", "it", "ja"};
    QList<ScreenshotFile> files;
    for (const QString& locale : locales) files << image(locale + "/01.png");
    // Plan order: the primary locale, then by English name.
    const QStringList order = {"en-US|" + iPhone, "fr-FR|" + iPhone, "de-DE|" + iPhone, "it|" + iPhone,
                               "ja|" + iPhone};
    // A width of 0 must behave as 1; otherwise no row would ever start.
    for (const int width : {3, 0}) {
        SCOPED_TRACE(width);
        concurrentRows = width;
        // Needed from the second pass on: releaseAll() at the end of the first would let every row
        // run straight through.
        rows.reset();
        version(locales);
        const auto model = make();
        ready(*model, files);
        model->upload();
        EXPECT_EQ(model->rowStates().value(order[4]), RowState::waiting());
        if (width == 3) {
            // The first three start together, each on its own worker.
            ASSERT_TRUE(waitUntil([&] { return rows.started().size() == 3; }));
            // The three workers may report in any order, so the names are compared sorted: de-DE,
            // en-US, fr-FR, which are order[2], order[0] and order[1].
            QStringList first = rows.started();
            first.sort();
            EXPECT_EQ(first, (QStringList{order[2], order[0], order[1]}));
            // Rows have no stages here, so one release ends the row. Its place goes to the next
            // row in the plan, it, while en-US is still held in its preparing stage.
            rows.release(order[1]);
            ASSERT_TRUE(waitUntil([&] { return rows.started().size() == 4; }));
            EXPECT_EQ(rows.started()[3], order[3]);
            EXPECT_EQ(model->rowStates().value(order[1]).kind, RowState::Kind::finished);
            EXPECT_EQ(model->rowStates().value(order[0]), RowState::preparing());
            rows.release(order[0]);
            ASSERT_TRUE(waitUntil([&] { return rows.started().size() == 5; }));
        } else {
            // One row at a time: row i + 1 can't start before row i is released, so the list of
            // started rows follows the plan exactly.
            for (int i = 0; i < 5; ++i) {
                ASSERT_TRUE(waitUntil([&] { return rows.started().size() == i + 1; }));
                rows.release(order[i]);
            }
        }
        rows.releaseAll();
        ASSERT_TRUE(waitUntil([&] { return model->phase() == Phase::reviewing; }));
        // With a width of 3 the first three entries have no fixed order, so the comparison begins
        // at the fourth.
        EXPECT_EQ(width == 3 ? rows.started().mid(3) : rows.started(), width == 3 ? order.mid(3) : order);
        EXPECT_EQ(rows.maxRunning(), std::max(width, 1));
        EXPECT_TRUE(model->isFinished());
        EXPECT_EQ(model->summary(), QStringList{"Updated 5 languages."});
        ASSERT_EQ(usage.size(), 1u);
        EXPECT_EQ(usage[0].first, "Listing.screenshotsUploaded");
        EXPECT_EQ(usage[0].second,
                  (QMap<QString, QString>{{"platform", "IOS"}, {"rows", "5"}, {"demo", "false"}}));
        // The fixture outlives the pass, and each pass expects a single entry of its own.
        usage.clear();
    }
}

TEST_F(ScreenshotUploadModelTest, StopLetsRunningRowsEndAndSkipsTheRest) {
    const QStringList locales = {"en-US", "de-DE", "fr-FR", "it", "ja"};
    QList<ScreenshotFile> files;
    for (const QString& locale : locales) files << image(locale + "/01.png");
    version(locales);
    const auto model = make();
    ready(*model, files);
    // With no upload running there is nothing to stop, and the flag must not linger and stop the
    // next run at its start.
    model->stop();
    EXPECT_FALSE(model->isStopping());

    model->upload();
    ASSERT_TRUE(waitUntil([&] { return rows.started().size() == 3; }));
    // Three rows are held on their workers and two haven't started. The three see the flag when
    // released and return stopped; the other two are marked skipped and never reach a worker.
    model->stop();
    EXPECT_EQ(model->progressText(), "Stopping after the images being sent…");
    rows.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Phase::reviewing; }));
    EXPECT_EQ(rows.started().size(), 3);
    EXPECT_EQ(model->rowStates().value("it|" + iPhone), RowState::skipped());
    EXPECT_EQ(model->rowStates().value("ja|" + iPhone), RowState::skipped());
    EXPECT_TRUE(model->rowStates().value("en-US|" + iPhone).outcome->stopped);
    EXPECT_EQ(model->summary(), QStringList{Model::stoppedLine()});
    EXPECT_FALSE(model->isStopping());
    EXPECT_FALSE(model->isFinished());
    EXPECT_FALSE(model->didChange());  // the rows stopped before changing anything
    // A stopped run still counts as a finished one for listeners, though isFinished() is false
    // because rows are left to send.
    EXPECT_EQ(finishedRuns, 1);
}

TEST_F(ScreenshotUploadModelTest, ProgressFollowsTheRowsStages) {
    version({"en-US"});
    const auto model = make();
    ready(*model, {image("en-US/01.png")});
    // The row reports four images while the plan counts one, to show which number the model goes
    // by once a row has spoken.
    rows.stages = {{Stage::Kind::sending, 0, 4}, {Stage::Kind::processing}};
    const QString row = "en-US|" + iPhone;
    model->upload();
    // No stage has come in yet, so the total is the plan's single image. After the sending stage
    // it is the row's own four.
    EXPECT_EQ(model->progressText(), "Sent 0 of 1 image…");
    ASSERT_TRUE(waitUntil([&] { return rows.started().size() == 1; }));
    rows.release(row);
    ASSERT_TRUE(waitUntil([&] { return model->rowStates().value(row) == RowState::sending(0, 4); }));
    EXPECT_EQ(model->progressText(), "Sent 0 of 4 images…");
    rows.release(row);
    ASSERT_TRUE(waitUntil([&] { return model->rowStates().value(row) == RowState::processing(); }));
    // The last sending report said 0 of 4. Reaching the processing stage means that all were sent,
    // so the count goes up to 4 without another report.
    EXPECT_EQ(model->rowSent().value(row), 4);
    EXPECT_EQ(model->progressText(), "Waiting for Apple to process the images…");
    // Can still be set here, as the row looks up its outcome after its last release. release()
    // takes the mutex, which makes the change visible to the worker.
    rows.outcomes[row] = Outcome{4, {}, 0, std::nullopt, false, true};
    rows.release(row);
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Phase::reviewing; }));
    EXPECT_EQ(model->sentTotal(), 4);
    EXPECT_EQ(model->toSendTotal(), 4);
    EXPECT_EQ(reads, 2);  // read again after the run
}

// A language counts as updated when all its rows went through: de-DE with two clean rows and fr-FR
// with a refused one give 1 of 2. Failures are listed by English name, so French comes before
// German. Images sent before a row broke still count as a change. A rejected image leaves the run
// unfinished, while images merely still processing don't.
TEST_F(ScreenshotUploadModelTest, SummaryAndTheChangeRule) {
    const QString de = "de-DE|" + iPhone;
    const QString deIPad = "de-DE|" + iPad;
    const QString fr = "fr-FR|" + iPhone;
    const QString en = "en-US|" + iPhone;
    const Outcome clean{1, {}, 0, std::nullopt, false, true};
    const Outcome refused{0, {}, 0, QString("HTTP status 503"), false, false};
    struct Case {
        const char* name;
        QMap<QString, Outcome> outcomes;
        QStringList summary;
        bool didChange;
        bool isFinished;
    };
    const std::vector<Case> cases = {
        {"one language clean", {{en, clean}}, {"Updated 1 language."}, true, true},
        {"some of two languages",
         {{de, clean}, {deIPad, clean}, {fr, refused}},
         {"Updated 1 of 2 languages.", "French (France): HTTP status 503"},
         true,
         false},
        {"both failing",
         {{de, Outcome{0, {}, 0, QString("Gone"), false, false}}, {fr, refused}},
         {"French (France): HTTP status 503", "German (Germany): Gone"},
         false,
         false},
        {"broken after two were sent",
         {{de, Outcome{2, {}, 0, QString("HTTP status 403"), false, true}}},
         {"German (Germany): HTTP status 403"},
         true,
         false},
        {"rejected and still processing",
         {{en, Outcome{2, {{"01.png", "Apple couldn’t process it."}}, 1, std::nullopt, false, true}},
          {de, Outcome{2, {}, 2, std::nullopt, false, true}}},
         {"Updated 2 languages.",
          "English (United States): Apple rejected 01.png. Apple couldn’t process it.",
          "Apple is still processing 3 images. They will appear in App Store Connect when they’re ready."},
         true,
         false},
        {"one still processing",
         {{en, Outcome{1, {}, 1, std::nullopt, false, true}}},
         {"Updated 1 language.",
          "Apple is still processing 1 image. It will appear in App Store Connect when it’s ready."},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ScreenshotFile> files;
        QStringList locales;
        // de-DE appears twice when it has both an iPhone and an iPad row. version() keeps locales
        // in a map, so the duplicate does no harm.
        for (const QString& id : c.outcomes.keys()) {
            const QString locale = id.section('|', 0, 0);
            locales << locale;
            files << (id.endsWith(iPad) ? image(locale + "/ipad.png", 2048, 2732)
                                        : image(locale + "/01.png"));
        }
        version(locales);
        const auto model = make();
        ready(*model, files);
        EXPECT_EQ(model->summary(), QStringList{});
        rows.outcomes = c.outcomes;
        // An ASSERT inside a helper leaves only the helper, so the test itself has to stop here on
        // a fatal failure.
        ASSERT_NO_FATAL_FAILURE(runToEnd(*model));
        EXPECT_EQ(model->summary(), c.summary);
        EXPECT_EQ(model->didChange(), c.didChange);
        EXPECT_EQ(model->isFinished(), c.isFinished);
        // Images sent by rows that failed later are part of the total.
        int sent = 0;
        for (const Outcome& o : c.outcomes) sent += o.sent;
        EXPECT_EQ(model->sentTotal(), sent);
    }
}

// If no sync can be made, each row ends with the same failure and the run never begins: no usage
// entry, no finished signal and no second read of the version.
TEST_F(ScreenshotUploadModelTest, WithoutASyncEveryRowFails) {
    version({"en-US", "de-DE"});
    syncError = std::make_exception_ptr(
        ListingService::ListingError(ListingService::ListingError::Kind::noListingKey));
    const auto model = make();
    ready(*model, {image("en-US/01.png"), image("de-DE/01.png")});
    model->upload();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Phase::reviewing; }));
    const Outcome failed =
        Outcome::failed(ListingService::ListingError::text(ListingService::ListingError::Kind::noListingKey));
    EXPECT_EQ(model->rowStates(), (QMap<QString, RowState>{{"de-DE|" + iPhone, RowState::finished(failed)},
                                                           {"en-US|" + iPhone, RowState::finished(failed)}}));
    // Delivers anything still queued, so that the zero counts below aren't just early.
    drainEvents();
    EXPECT_TRUE(usage.empty());
    EXPECT_EQ(finishedRuns, 0);
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(model->didChange());
    EXPECT_TRUE(rows.started().isEmpty());
}

TEST_F(ScreenshotUploadModelTest, ALanguageGoneDuringTheRunFailsItsRowAlone) {
    concurrentRows = 1;
    version({"en-US", "de-DE"});
    const auto model = make();
    ready(*model, {image("en-US/01.png"), image("de-DE/01.png")});
    model->upload();
    ASSERT_TRUE(waitUntil([&] { return rows.started().size() == 1; }));
    // The first row, en-US, is held, and de-DE waits behind it as rows run singly. The read made
    // now no longer finds de-DE, which the model notices when that row's turn comes.
    version({"en-US"});
    model->readCurrentScreenshots();
    ASSERT_TRUE(waitUntil([&] { return model->currentRead().kind == Model::CurrentRead::Kind::read; }));
    rows.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return model->phase() == Phase::reviewing; }));
    EXPECT_EQ(model->rowStates().value("de-DE|" + iPhone),
              RowState::finished(Outcome::failed("This language isn’t on the version anymore.")));
    EXPECT_EQ(model->rowStates().value("en-US|" + iPhone).outcome->failure, std::nullopt);
    // The missing language is turned away before its sync is called, and en-US is unaffected.
    EXPECT_EQ(rows.started(), QStringList{"en-US|" + iPhone});
}

// ---- the registry ----

TEST_F(ScreenshotUploadModelTest, TheRegistryKeepsOneUploadPerApp) {
    ScreenshotUploads uploads;
    QStringList notices;
    QObject::connect(&uploads, &ScreenshotUploads::uploadDidFinish, &uploads,
                     [&](const QString& appID) { notices << appID; });
    version({"en-US"});
    const auto first = make();
    const auto second = make();
    ready(*first, {image("en-US/01.png")});
    ready(*second, {image("en-US/01.png")});
    for (const auto& model : {first, second}) writeFile(QDir(model->workDirectory()).filePath("c.png"), "x");

    // Registering the same model twice changes nothing; treating it as a replacement would close
    // the model and delete its folder.
    uploads.registerUpload(first);
    uploads.registerUpload(first);
    EXPECT_EQ(uploads.byApp().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(first->workDirectory()));
    // A different model for the same app takes its place, and the one replaced is closed along
    // with its folder.
    uploads.registerUpload(second);
    EXPECT_FALSE(QFileInfo::exists(first->workDirectory()));
    EXPECT_EQ(uploads.upload("111"), second);
    EXPECT_FALSE(uploads.isRegistered(*first));
    // The first model is no longer registered, so finishing it must not remove the second one,
    // which has the same app ID.
    uploads.finish(*first);
    EXPECT_EQ(uploads.upload("111"), second);

    second->upload();
    EXPECT_TRUE(uploads.isUploading());
    // While its upload runs a model stays registered, so that the upload can still be found by its
    // app. The same call after the run removes it and deletes its folder.
    uploads.finish(*second);
    EXPECT_TRUE(uploads.isRegistered(*second));
    rows.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return second->phase() == Phase::reviewing; }));
    EXPECT_EQ(notices, QStringList{"111"});
    EXPECT_FALSE(uploads.isUploading());
    uploads.finish(*second);
    EXPECT_EQ(uploads.upload("111"), nullptr);
    EXPECT_FALSE(QFileInfo::exists(second->workDirectory()));
}

TEST_F(ScreenshotUploadModelTest, ARunKeepsItsModelAndLaunchSweepsOldFolders) {
    version({"en-US"});
    std::weak_ptr<Model> watched;
    QString folder;
    {
        const auto model = make();
        ready(*model, {image("en-US/01.png")});
        model->upload();
        // A weak pointer, so that watching the model doesn't keep it alive. After this block
        // nothing but the run itself can hold it.
        watched = model;
        folder = model->workDirectory();
    }
    ASSERT_TRUE(waitUntil([&] { return rows.started().size() == 1; }));
    EXPECT_FALSE(watched.expired());
    rows.releaseAll();
    // When the run ends it lets go of the model, which shows that no reference cycle is left.
    ASSERT_TRUE(waitUntil([&] { return watched.expired(); }));

    // A folder made before this launch goes; one made since stays.
    writeFile(QDir(folder).filePath("left.png"), "x");
    // A second ahead, so the folder written just now counts as older than the launch. Below, a
    // launch 60 seconds earlier puts the fresh folder after it.
    const QDateTime launch = QDateTime::currentDateTimeUtc().addSecs(1);
    Model::sweepWorkRoot(launch);
    EXPECT_FALSE(QFileInfo::exists(folder));
    const QString fresh = Model::newWorkDirectory();
    Model::sweepWorkRoot(launch.addSecs(-60));
    EXPECT_TRUE(QFileInfo::exists(fresh));
}

// What an AI tool or another program of the user may leave there: the root, or an entry, as a link to
// a folder of the user's. The launch sweep removes links as links and never what they lead to.
TEST_F(ScreenshotUploadModelTest, TheLaunchSweepFollowsNoLink) {
    orvtest::TempDir user;
    writeFile(user.file(".bashrc"), "# the user's\n");
    writeFile(user.file("notes/a.txt"), "a");
    const QString root = Model::workRoot();
    // A minute ahead, so that age spares nothing here and the rule about links alone decides.
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(60);

    // Makes the parent only, since the root itself is about to be a link.
    QDir().mkpath(QFileInfo(root).absolutePath());
    ASSERT_TRUE(QFile::link(user.path(), root));
    Model::sweepWorkRoot(later);
    EXPECT_EQ(readFile(user.file(".bashrc")), "# the user's\n");
    // Hidden entries are listed too, so a lost .bashrc would be noticed.
    EXPECT_EQ(QDir(user.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{".bashrc", "notes"}));

    // Succeeds only if the link is still there: a root that is a link is left alone by the sweep,
    // neither followed nor removed.
    ASSERT_TRUE(QFile::remove(root));
    QDir().mkpath(root);
    ASSERT_TRUE(QFile::link(user.path(), QDir(root).filePath("planted")));
    ASSERT_TRUE(QFile::link(user.file("notes"), QDir(root).filePath("notes-link")));
    Model::sweepWorkRoot(later);
    // Inside a real root the links themselves are removed, while the files they lead to keep their
    // contents.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(readFile(user.file("notes/a.txt")), "a");
    EXPECT_EQ(readFile(user.file(".bashrc")), "# the user's\n");
}
