/*
 * Has the user's AI tool judge an app's stored listing texts and records the findings as insights.
 * scheduleReview queues app ids; startNext takes one, splits its unjudged texts into batches and
 * looks up the tool on a worker. runBatch and afterBatch then alternate until the batches run out
 * or one fails. m_running stays set throughout, so reviews don't overlap, and every way out must
 * clear it and get startNext going again. Each batch is recorded before the next starts, so a
 * later failure keeps the earlier results.
 */
#include "agent/Reports/ListingAIReviewer.h"

#include <sys/stat.h>

#include <QDir>
#include <QUuid>
#include <cmath>

#include "Services/Insights/InsightReviewInput.h"
#include "Services/Insights/ListingInsightRefresh.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ListingStore.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "utils/Dispatch.h"
#include "utils/StringExtras.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

QString appReference(const QString& appID) {
    return AppLog::reference(QStringLiteral("app"), appID);
}

constexpr qint64 kRetentionDays = 180;

}  // namespace

// State of one review, shared by the callbacks that carry it from step to step, so it lives until
// the last of them is gone.
struct ListingAIReviewer::Review {
    TrackedApp app;
    ListingSnapshot listing;
    // Set by the tool look-up on its worker, read on the main thread after it.
    std::optional<AIBackend> backend;
    std::optional<QString> binary;
    QList<QList<ListingAICheck::Item>> batches;
    qsizetype next = 0;
    // Set when a batch comes back with fewer judged fields than it was sent; end() then applies
    // the back-off although nothing failed.
    bool incomplete = false;
};

ListingAIReviewer::ListingAIReviewer(DataStore& store, SchedulerClock& clock, Environment environment,
                                     QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock), m_environment(std::move(environment)) {
    m_environment.tools = m_environment.tools.withDefaults();
    if (m_environment.temporaryFolder.isEmpty()) m_environment.temporaryFolder = QDir::tempPath();
}

ListingAIReviewer::~ListingAIReviewer() {
    // Cancelled first, then waited for, so no look-up is still running in the pool when the
    // members are destroyed.
    m_cancel.cancel();
    m_pool.waitForDone();
    // A batch cut short by the agent's end never comes back to remove its folder.
    removeWorkFolder();
}

void ListingAIReviewer::removeWorkFolder() {
    if (m_workFolder) m_workFolder->remove();
    m_workFolder.reset();
}

// Read afresh from the stores on each call. Without a stored insights file, every text counts as
// not yet judged.
QList<ListingAICheck::Item> ListingAIReviewer::unjudgedItems(const QString& appID) {
    const std::optional<ListingSnapshot> listing = ListingStore(m_store.paths()).snapshot(appID);
    if (!listing) return {};
    const InsightsStore::Load loaded = m_store.storedInsights().load(appID);
    return ListingAICheck::unjudgedItems(*listing,
                                         loaded.file ? loaded.file->listingTextsJudged : std::set<QString>());
}

void ListingAIReviewer::scheduleReview(const TrackedApp& app, bool force) {
    // An app already in the queue isn't added twice. force skips only the back-off below, not this
    // test, the setting or the need for unjudged texts.
    if (app.isDemo == true || m_waiting.contains(app.id)) return;
    if (m_store.settings().aiBackend == QLatin1String(AIBackend::noneSetting)) return;
    const auto failed = m_lastFailure.constFind(app.id);
    if (!force && failed != m_lastFailure.constEnd() && m_clock.secondsSince(*failed) < backOff) return;
    if (unjudgedItems(app.id).isEmpty()) return;
    m_waiting.insert(app.id);
    m_queue.push_back(app.id);
    // Starting from the event loop lets the caller finish first. Two apps scheduled in a row may
    // queue two calls; the second finds m_running set and returns.
    if (!m_running)
        QMetaObject::invokeMethod(
            this, [this] { startNext(); }, Qt::QueuedConnection);
}

void ListingAIReviewer::startNext() {
    while (!m_running && !m_queue.empty()) {
        const QString appID = m_queue.front();
        m_queue.pop_front();
        // Removed as soon as its turn comes, so the app can be queued again while its own review
        // runs.
        m_waiting.remove(appID);
        const std::optional<TrackedApp> app = m_store.app(appID);
        if (!app) continue;
        const std::optional<ListingSnapshot> listing = ListingStore(m_store.paths()).snapshot(appID);
        if (!listing) continue;
        // Worked out again because the listing or the judged texts may have changed while the app
        // waited. An app with nothing left is passed over, and the loop tries the next.
        const QList<ListingAICheck::Item> items = unjudgedItems(appID);
        if (items.isEmpty()) continue;
        auto review = std::make_shared<Review>();
        review->app = *app;
        review->listing = *listing;
        review->batches = ListingAICheck::batches(items, batchCharacters);
        m_running = true;
        // On the main thread the resolver answers "none" while its first search runs; a worker waits
        // for that search.
        qsw::runOnWorker<bool>(
            this, m_cancel,
            [review, tools = m_environment.tools, setting = m_store.settings().aiBackend] {
                return qsw::runCallback("listing AI check tool look-up", [&] {
                    review->backend = AIBackend::chatBackend(setting, tools.installedBackends());
                    if (review->backend) review->binary = tools.resolve(*review->backend);
                });
            },
            [this, review](qsw::WorkerOutcome<bool>) { afterToolLookUp(review); }, &m_pool);
    }
}

void ListingAIReviewer::afterToolLookUp(const std::shared_ptr<Review>& review) {
    // Also reached when the look-up threw, since both fields are then not filled in. The failure
    // time keeps the app from being tried again until the back-off has passed, unless forced.
    if (!review->backend || !review->binary) {
        ORV_LOG(QStringLiteral("Listing AI check: no AI CLI installed; skipping %1")
                    .arg(appReference(review->app.id)));
        m_lastFailure.insert(review->app.id, m_clock.bootTime());
        m_running = false;
        return startNext();
    }
    runBatch(review);
}

void ListingAIReviewer::runBatch(const std::shared_ptr<Review>& review) {
    const QList<ListingAICheck::Item>& batch = review->batches[review->next];
    // Held in a member because the tool works in it after this function returns. afterBatch
    // removes it, or the destructor if no answer comes.
    m_workFolder =
        AIToolAccess::makeWorkFolder(m_environment.temporaryFolder, QStringLiteral("orvenna-listing-"));
    const std::optional<ScratchFolder>& folder = m_workFolder;
    if (!folder) {
        ORV_LOG(QStringLiteral("Listing AI check: couldn't make a work folder for %1: %2")
                    .arg(appReference(review->app.id), QString::fromLocal8Bit(strerror(errno))));
        return end(review, true);
    }
    ORV_LOG(QStringLiteral("Listing AI check: judging %1 field(s) for %2 via %3")
                .arg(batch.size())
                .arg(appReference(review->app.id), review->backend->rawValue()));
    // Read for each batch, so a changed model or effort applies from the next batch, while the
    // backend stays the one found at the start.
    const SyncSettings settings = m_store.settings();
    const AIBackend backend = *review->backend;
    const QString model = backend.model(settings);
    AIOneShot::Request request{
        backend,
        *review->binary,
        ListingAICheck::prompt(review->app.name, ListingAICheck::appDescription(review->listing), batch),
        std::nullopt,
        folder->path(),
        model,
        backend.contextWindow(model, settings),
        backend.effectiveEffort(model, settings),
        aiTimeout,
        QStringLiteral("listing-check")};
    m_environment.tools.runAI(std::move(request), this,
                              [this, review](AIOneShot::Outcome outcome) { afterBatch(review, outcome); });
}

void ListingAIReviewer::afterBatch(const std::shared_ptr<Review>& review, const AIOneShot::Outcome& outcome) {
    const QList<ListingAICheck::Item>& batch = review->batches[review->next];
    const QString reference = appReference(review->app.id);
    removeWorkFolder();
    // Done before the error check, so tokens spent on a failed run are counted too.
    if (outcome.usage && outcome.usage->tokens > 0) {
        AIUsageStore& usage = m_store.aiUsage();
        QList<AIUsageStore::Record> records = usage.read(AIUsageStore::Writer::agent);
        records.append({m_clock.now(), *outcome.usage, *review->backend});
        usage.write(records, AIUsageStore::Writer::agent, m_clock.now());
    }
    if (outcome.error) {
        const QString message = AIBackend::isAuthFailure(outcome.error)
                                    ? review->backend->displayName() + QStringLiteral(" is signed out")
                                    : *outcome.error;
        ORV_LOG(QStringLiteral("Listing AI check: failed for %1: %2")
                    .arg(reference, message.left(qsw::index(message, 300))));
        return end(review, true);
    }
    std::optional<ListingAICheck::Parse> parse;
    try {
        // An answer without text and one that can't be parsed both leave parse empty and end the
        // review as failed.
        if (outcome.text) parse = ListingAICheck::parseFindings(*outcome.text, batch);
    } catch (const Error&) {
        parse.reset();
    }
    if (!parse) {
        ORV_LOG(QStringLiteral("Listing AI check: unusable answer for %1; received %2 byte(s)")
                    .arg(reference)
                    .arg(outcome.text ? outcome.text->toUtf8().size() : 0));
        return end(review, true);
    }
    // The app was removed while the tool ran. Its answer is dropped, so no insights are stored for
    // it, and no back-off is noted.
    if (!m_store.app(review->app.id)) {
        m_running = false;
        return startNext();
    }
    ORV_LOG(QStringLiteral("Listing AI check: judged %1 of %2 field(s), %3 finding(s) for %4")
                .arg(parse->judged.size())
                .arg(batch.size())
                .arg(parse->findings.size())
                .arg(reference));
    if (!record(review, parse->findings, parse->judged)) {
        ORV_LOG(QStringLiteral("Listing AI check: couldn't record the findings for %1").arg(reference));
        return end(review, true);
    }
    // With 5 fields sent and 4 judged, the fifth stays unjudged and would be asked about again at
    // once without a back-off. The remaining batches still run.
    if (parse->judged.size() < batch.size()) review->incomplete = true;
    if (++review->next < review->batches.size()) return runBatch(review);
    end(review, false);
}

bool ListingAIReviewer::record(const std::shared_ptr<Review>& review,
                               const QList<ListingAICheck::Finding>& findings, const QStringList& judged) {
    if (judged.isEmpty() && findings.isEmpty()) return true;
    const QString& appID = review->app.id;
    InsightsStore& store = m_store.storedInsights();
    InsightsStore::Load loaded = store.load(appID);
    // Without a loaded file nothing is saved and the caller ends the review as failed.
    if (!loaded.file) return false;
    InsightsFile file = std::move(*loaded.file);
    const InsightsFile before = file;
    const QDateTime now = m_clock.now();
    const QString today = InsightReviewInput::dayOf(now);
    // Day number 20000 gives a cutoff of 19820. The same cutoff filters the new findings and
    // clears out old insights, so nothing is added only to be removed again.
    const QString cutoff = DayMath::dayString(DayMath::dayNumber(today) - kRetentionDays);
    QList<Insight> fresh;
    for (const Insight& insight : ListingAICheck::insights(findings, today, now))
        if (insight.isFresh(cutoff)) fresh.append(insight);
    InsightsFile::MergeInputs inputs;
    // Judged texts are merged even when there are no findings; otherwise unjudgedItems would offer
    // them again.
    inputs.listingTextsJudged = judged;
    inputs.listingTexts = &ListingInsightRefresh::wording();
    const QList<Insight> added = file.merging(fresh, inputs);
    const QList<Insight> removed = file.removeStale(cutoff);
    // Nothing changed, so there is no save and no report, and this still counts as success.
    if (file == before) return true;
    store.save(file, appID);
    store.reportRemoved(appID, removed);
    if (!added.isEmpty() && m_environment.reportInsights) m_environment.reportInsights(review->app, added);
    return true;
}

void ListingAIReviewer::end(const std::shared_ptr<Review>& review, bool failed) {
    // Only a complete review clears the last failure time. One that failed or left fields unjudged
    // starts a new back-off.
    if (failed || review->incomplete)
        m_lastFailure.insert(review->app.id, m_clock.bootTime());
    else
        m_lastFailure.remove(review->app.id);
    m_running = false;
    QMetaObject::invokeMethod(
        this, [this] { startNext(); }, Qt::QueuedConnection);
}

}  // namespace orv
