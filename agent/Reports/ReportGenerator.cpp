/*
 * Drives one report at a time from trigger to recorded card as a chain of asynchronous steps. Both
 * triggers end in enqueue; startNext then takes the front job, and database reads, digest and
 * chart work run on the worker while the handlers between them run on the main thread. A shared
 * Run carries what each step produced to the next, and a returning result counts only while
 * m_running still points at that Run. Every outcome passes through finish, which frees the slot,
 * answers the waiters and posts the next start, so a path that skipped it would stall the queue.
 */
#include "agent/Reports/ReportGenerator.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "Catalog/BreakdownMetric.h"
#include "Model/Reports/ReportHighlights.h"
#include "Services/AI/MCPServerWiring.h"
#include "Services/Analytics/BreakdownSource.h"
#include "Services/Insights/InsightReviewInput.h"
#include "Services/Reports/ReportChartCompiler.h"
#include "Services/Reports/ReportDigest.h"
#include "Services/Reports/ReportEligibility.h"
#include "Services/Reports/ReportHighlightsComputation.h"
#include "Services/Reports/ReportPrompt.h"
#include "Services/Storage/DataStore.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "utils/Dispatch.h"
#include "utils/StringExtras.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

const QString kNoTool =
    QStringLiteral("No AI CLI is installed. Install Claude Code or Codex to get reports.");
const QString kNotTracked = QStringLiteral("That app is no longer tracked.");
const QString kNotRecorded = QStringLiteral("The report was written but couldn\u2019t be recorded.");

QString appReference(const QString& appID) {
    return AppLog::reference(QStringLiteral("app"), appID);
}

// Annual leaves the switch and reads its setting after it, so every path returns a value.
bool isSwitchedOn(const SyncSettings& settings, ReportCadence cadence) {
    switch (ReportCadence::Value(cadence)) {
        case ReportCadence::weekly:
            return settings.weeklyReports;
        case ReportCadence::monthly:
            return settings.monthlyReports;
        case ReportCadence::annual:
            break;
    }
    return settings.annualReports;
}

// Must equal what Insight::id() yields for the card afterCharts builds from the same kind and day;
// otherwise generateDueReports would pass ReportEligibility a wrong answer to whether the report
// exists.
QString reportInsightID(const ReportPeriod& period) {
    return period.cadence.rawValue() + QStringLiteral("Report||") + period.end;
}

// One split of an additive metric by one dimension of its report.
struct Split {
    QString report;
    QStringList columns;
    BreakdownDimension dimension;
};

// The splits the digest writes.
QList<Split> digestSplits() {
    QList<Split> splits;
    // Metrics the catalog does not know are dropped, and so are non-additive ones: readSplits sums
    // rows, and summing shares of 40% and 60% into 100% would mean nothing.
    for (const ReportDigest::BreakdownSpec& spec : ReportDigest::breakdownSpecs()) {
        const std::optional<BreakdownMetric> split = BreakdownMetric::named(spec.metric);
        if (split && split->kind == BreakdownMetric::Kind::additive)
            splits.append({split->reportName, split->columns, spec.dimension});
    }
    return splits;
}

// The splits the answer's composition charts ask for that `input` does not hold yet.
QList<Split> chartSplits(const QString& markdown, const ReportDigestInput& input) {
    QList<Split> splits;
    // Two charts of one answer may ask for the same split; input.splits only knows those already
    // read, so this set catches repeats within the answer.
    QSet<QString> keys;
    for (const auto& [metric, dimension] : ReportChartCompiler::compositionRequests(markdown)) {
        const std::optional<BreakdownMetric> split = BreakdownMetric::named(metric);
        if (!split || split->kind != BreakdownMetric::Kind::additive) continue;
        const QString key = ReportDigestInput::splitKey(split->reportName, split->columns, dimension);
        if (input.splits.count(key) || keys.contains(key)) continue;
        keys.insert(key);
        splits.append({split->reportName, split->columns, dimension});
    }
    return splits;
}

// Each split's days from `from` through `through` (as the MCP server's breakdown tool reads them:
// only their columns, summed by the database) in one transaction, one read of days and schemas per
// report; nothing when the database cannot be read.
std::optional<std::map<QString, BreakdownFile>> readSplits(const DataPath& cacheDir,
                                                           const QList<Split>& splits, const QString& from,
                                                           const QString& through) {
    // An empty map, not nullopt: nothing to read is a success and needs no database access.
    if (splits.isEmpty()) return std::map<QString, BreakdownFile>();
    return BreakdownSource::read<std::map<QString, BreakdownFile>>(cacheDir, [&](AnalyticsStore& store) {
        QMap<QString, QList<Split>> byReport;
        for (const Split& split : splits) byReport[split.report].append(split);
        std::map<QString, BreakdownFile> read;
        for (auto it = byReport.cbegin(); it != byReport.cend(); ++it) {
            std::vector<AnalyticsStore::BreakdownSelection> selections;
            for (const Split& split : it.value())
                selections.push_back(
                    {QSet<QString>(split.columns.begin(), split.columns.end()), split.dimension, true});
            std::vector<BreakdownFile> files = store.breakdownFiles(it.key(), from, through, selections);
            // Files are matched to splits by position alone, so selections must keep the order of
            // it.value(): files[2] is stored under the key of the third split.
            for (std::size_t i = 0; i < files.size(); ++i) {
                const Split& split = it.value()[qsizetype(i)];
                read[ReportDigestInput::splitKey(split.report, split.columns, split.dimension)] =
                    std::move(files[i]);
            }
        }
        return read;
    });
}

}  // namespace

// One queued report. It is shared because later requests for the same app and period add their
// waiters to it, even while it runs.
struct ReportGenerator::Job {
    TrackedApp app;
    ReportPeriod period;
    QStringList missingDays;
    // Set only for user requests. It makes afterCharts remove the stored card of the period and
    // keep the old document for a restore.
    bool replacing = false;
    // The QPointer lets finish drop the callback of a requester that was destroyed in the
    // meantime.
    QList<std::pair<QPointer<QObject>, Done>> waiters;
};

// State of the report being written. Worker steps and main-thread handlers take turns on it and
// never overlap, so it has no lock; a handler must not touch it after starting a step.
struct ReportGenerator::Run {
    std::shared_ptr<Job> job;
    QString key;
    // Filled by the tool look-up (worker).
    std::optional<AIBackend> backend;
    // Can stay unset although a backend was chosen, when that tool cannot be resolved; afterTool
    // treats both cases as no tool.
    std::optional<QString> binary;
    // Filled on the main thread, then read by the digest and chart workers.
    ReportDigestInput input;
    QString digest;
    // Kept here so that finish or the destructor can remove it, whichever comes first.
    std::optional<ScratchFolder> workFolder;
    std::optional<ReportPrompt::Answer> answer;
    QString document;
    int chartCount = 0;
};

ReportGenerator::ReportGenerator(DataStore& store, SchedulerClock& clock, Environment environment,
                                 QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock), m_environment(std::move(environment)) {
    m_environment.tools = m_environment.tools.withDefaults();
    if (!m_environment.mcpServer)
        m_environment.mcpServer = [] { return MCPServerWiring::bundledMCPServerURL(); };
    if (m_environment.temporaryFolder.isEmpty()) m_environment.temporaryFolder = QDir::tempPath();
}

ReportGenerator::~ReportGenerator() {
    // The order matters: cancelling first keeps further steps from starting, the folder is copied
    // before the run is let go, and it is removed only after the pool is idle.
    m_cancel.cancel();
    // A run cut short by the agent's end never comes back to remove its folder: it goes once the
    // steps that may write in it have ended.
    const std::optional<ScratchFolder> folder = m_running ? m_running->workFolder : std::nullopt;
    m_running.reset();
    m_pool.waitForDone();
    if (folder) folder->remove();
}

QString ReportGenerator::key(const QString& appID, ReportCadence cadence) {
    return appID + u'|' + cadence.rawValue();
}

// ---- triggers ----

void ReportGenerator::generateDueReports(const TrackedApp& app, const QDateTime& now) {
    if (app.isDemo == true) return;
    const SyncSettings& settings = m_store.settings();
    if (settings.aiBackend == QLatin1String(AIBackend::noneSetting)) return;
    const QString today = InsightReviewInput::dayOf(now);
    const DailyMetricsByDay daily = m_store.dailyMetrics(app.id, false);
    // Without any daily metrics there is no period to judge.
    if (daily.empty()) return;
    const InsightsStore::Load loaded = m_store.storedInsights().load(app.id);
    // An unreadable file leaves ids empty, so a report that was already written can look due here.
    // The signature check below and the load in afterTool keep that from reaching the AI tool.
    const bool unreadable = loaded.status == InsightsStore::LoadStatus::unreadable;
    QSet<QString> ids;
    if (loaded.file)
        for (const Insight& insight : loaded.file->insights) ids.insert(insight.id());
    for (const ReportCadence cadence : ReportCadence::allCases()) {
        if (!isSwitchedOn(settings, cadence)) continue;
        const ReportPeriod period = ReportPeriod::lastComplete(cadence, today);
        const ReportEligibility eligibility =
            ReportEligibility::of(period, today, daily, ids.contains(reportInsightID(period)));
        if (!eligibility.isDue) continue;
        const QString reportKey = key(app.id, cadence);
        // The insights file that failed this report is still the same unreadable file: no new run.
        if (unreadable && m_unreadableInsights.value(reportKey) == insightsFileSignature(app.id)) continue;
        const auto last = m_lastAttempt.constFind(reportKey);
        // Exactly one hour lets the report through: 3599 seconds since the last attempt still hold
        // it back, 3600 do not.
        if (last != m_lastAttempt.constEnd() && m_clock.secondsSince(*last) < retryDelay) continue;
        // Noted when queued, not when finished, so a refresh that arrives while the report waits
        // or runs does not try again. A successful run starts the hour too.
        m_lastAttempt.insert(reportKey, m_clock.bootTime());
        enqueue(app, period, eligibility.missingDays, false);
    }
}

void ReportGenerator::generateOnRequest(const QString& appID, ReportCadence cadence, QObject* context,
                                        Done done) {
    // Refusals are posted rather than called, so `done` never runs inside the caller's own call,
    // just as with a real run.
    const auto refuse = [&](const QString& message) {
        qsw::mainAsync(context, [done, message] { done(message); });
    };
    const std::optional<TrackedApp> app = m_store.app(appID);
    if (!app) return refuse(kNotTracked);
    if (app->isDemo == true) return refuse(QStringLiteral("Demo apps don\u2019t generate reports."));
    if (m_store.settings().aiBackend == QLatin1String(AIBackend::noneSetting))
        return refuse(QStringLiteral("Choose an AI agent in Settings \u203a Agents to get reports."));
    const QDateTime now = m_clock.now();
    const ReportPeriod period = ReportPeriod::lastComplete(cadence, InsightReviewInput::dayOf(now));
    const DailyMetricsByDay daily = m_store.dailyMetrics(appID, false);
    QStringList missing;
    const QStringList days = DayMath::days(period.start, period.end);
    for (const QString& day : days) {
        const auto it = daily.find(day);
        // A day counts as missing when it has no entry, and also when its entry came without
        // report data.
        if (it == daily.end() || !it->second.hasReportData) missing.append(day);
    }
    // Only a wholly empty period is refused. A week with six of seven days missing still runs, and
    // the six days go to the digest as missing.
    if (missing.size() == days.size())
        return refuse(QStringLiteral("There\u2019s no reported data for ") + period.label() +
                      QStringLiteral(" yet."));
    // A request ignores the hold-off but starts a new one, so the next refresh does not queue the
    // same cadence again. It stands after the refusals, which therefore leave the hold-off
    // untouched.
    m_lastAttempt.insert(key(appID, cadence), m_clock.bootTime());
    enqueue(*app, period, missing, true, context, std::move(done));
}

void ReportGenerator::retryFailedReports() {
    for (const ReportStore::Status& status : m_store.reports().statuses()) {
        // Sign-in failures are passed over, since a repeat would fail the same way until the user
        // signs in.
        if (!status.error || status.isAuthFailure || !status.appID) continue;
        const std::optional<TrackedApp> app = m_store.app(*status.appID);
        if (!app) continue;
        // The hold-offs of all cadences are lifted because the status keeps the cadence's title,
        // not its key. generateDueReports then picks what is really due, and enqueue drops repeats
        // when an app has several failed statuses.
        for (const ReportCadence cadence : ReportCadence::allCases())
            m_lastAttempt.remove(key(app->id, cadence));
        generateDueReports(*app, m_clock.now());
    }
}

bool ReportGenerator::hasRetryableFailure() const {
    // Applies the same test as retryFailedReports but does not check that the app is still
    // tracked, so true does not promise that a run will follow.
    for (const ReportStore::Status& status : m_store.reports().statuses())
        if (status.error && !status.isAuthFailure && status.appID) return true;
    return false;
}

// ---- the queue ----

void ReportGenerator::enqueue(const TrackedApp& app, const ReportPeriod& period,
                              const QStringList& missingDays, bool replacing, QPointer<QObject> context,
                              Done done) {
    const auto same = [&](const std::shared_ptr<Job>& job) {
        return job->app.id == app.id && job->period == period;
    };
    std::shared_ptr<Job> existing;
    // The running job is looked at first, so a request made in the middle of a run gets that run's
    // outcome.
    if (m_running && same(m_running->job)) existing = m_running->job;
    for (const auto& job : m_queue)
        if (!existing && same(job)) existing = job;
    // The existing job keeps its own missing days and replacing flag; the new trigger contributes
    // at most a waiter.
    if (existing) {
        if (done) existing->waiters.append({context, std::move(done)});
        return;
    }
    auto job = std::make_shared<Job>(Job{app, period, missingDays, replacing, {}});
    if (done) job->waiters.append({context, std::move(done)});
    m_queue.push_back(std::move(job));
    // The start is posted, so enqueue returns before any run begins. While a run is current
    // nothing is posted here, because finish will post the next start.
    if (!m_running)
        QMetaObject::invokeMethod(
            this, [this] { startNext(); }, Qt::QueuedConnection);
}

void ReportGenerator::startNext() {
    // Several starts can be pending, for instance after two reports were queued in one pass. The
    // first takes a job, and the others find a run current or the queue empty and do nothing.
    if (m_running || m_queue.empty()) return;
    auto run = std::make_shared<Run>();
    run->job = m_queue.front();
    m_queue.pop_front();
    run->key = key(run->job->app.id, run->job->period.cadence);
    m_running = run;
    // Copied on the main thread so that the worker does not touch the data store.
    const std::optional<QString> setting = m_store.settings().aiBackend;
    step(
        run,
        [this, run, setting] {
            run->backend = AIBackend::chatBackend(setting, m_environment.tools.installedBackends());
            if (run->backend) run->binary = m_environment.tools.resolve(*run->backend);
        },
        &ReportGenerator::afterTool);
}

// Runs `work` on the worker, then `next` on the main thread while the run is still the current one.
void ReportGenerator::step(const std::shared_ptr<Run>& run, std::function<void()> work, Step next) {
    // The worker's own result is ignored: each handler judges a step by what it left in the run,
    // as afterTool does with backend and binary.
    qsw::runOnWorker<bool>(
        this, m_cancel, [work] { return qsw::runCallback("report worker", work); },
        [this, run, next](qsw::WorkerOutcome<bool>) {
            // The callback owns a reference to its run, so the address cannot be reused by a later
            // run and the pointer comparison is reliable.
            if (m_running == run) (this->*next)(run);
        },
        &m_pool);
}

void ReportGenerator::afterTool(const std::shared_ptr<Run>& run) {
    const Job& job = *run->job;
    if (!run->backend || !run->binary) return fail(run, kNoTool, true);
    ORV_LOG(QStringLiteral("Reports: starting %1 report for %2, %3\u2026%4, via %5")
                .arg(job.period.cadence.rawValue(), appReference(job.app.id), job.period.start,
                     job.period.end, run->backend->rawValue()));
    // Never a paid run whose report cannot be recorded.
    const InsightsStore::Load loaded = m_store.storedInsights().load(job.app.id);
    if (loaded.status == InsightsStore::LoadStatus::unreadable) {
        // No retry is scheduled, since generateDueReports passes this key over until the signature
        // changes. A user's request does not look at the signature and is checked here again.
        m_unreadableInsights.insert(run->key, insightsFileSignature(job.app.id));
        return fail(run, kNotRecorded, false);
    }
    // The file can be read now, so a signature from an earlier failure no longer applies.
    m_unreadableInsights.remove(run->key);
    // Everything that comes from the data store is copied into the input before the step starts;
    // the worker adds only the splits it reads itself.
    ReportDigestInput& input = run->input;
    input.appName = job.app.name;
    input.currency = job.app.currency;
    input.period = job.period;
    input.today = InsightReviewInput::dayOf(m_clock.now());
    input.daily = m_store.dailyMetrics(job.app.id, false);
    input.events = job.app.events;
    // With no insights file yet the list stays empty and the run goes on; only an unreadable file
    // stops it.
    if (loaded.file)
        for (const Insight& insight : loaded.file->insights)
            if (loaded.file->isCurrent(insight)) input.insights.append(insight);
    input.missingDays = job.missingDays;
    const DataPath cacheDir = m_store.paths().instanceCache().child(job.app.id);
    // The splits are read from the start of the period before, so the digest has both: a weekly
    // report for the 8th to the 14th reads from the 1st through the 14th.
    const ReportPeriod prior = ReportPeriod::endingBefore(job.period.cadence, job.period.start);
    step(
        run,
        [run, cacheDir, prior] {
            auto files = readSplits(cacheDir, digestSplits(), prior.start, run->input.period.end);
            // A failed read is not fatal: splits stays empty and the digest is written from the
            // rest of the input.
            if (files) run->input.splits = std::move(*files);
            run->digest = ReportDigest::text(run->input);
        },
        &ReportGenerator::afterDigest);
}

void ReportGenerator::afterDigest(const std::shared_ptr<Run>& run) {
    const Job& job = *run->job;
    // A missing server does not fail the run; the prompt is told whether one is there, so it must
    // get the same value as the request.
    const std::optional<QString> mcp = m_environment.mcpServer();
    if (!mcp) ORV_LOG(QStringLiteral("Reports: orvenna-mcp unavailable; using the digest only"));
    const QString prompt = ReportPrompt::prompt(job.app.name, job.period, run->digest, mcp.has_value());
    const std::optional<ScratchFolder> folder =
        AIToolAccess::makeWorkFolder(m_environment.temporaryFolder, QStringLiteral("orvenna-report-"));
    if (!folder) {
        ORV_LOG(QStringLiteral("Reports: couldn't make a work folder for %1: %2")
                    .arg(appReference(job.app.id), QString::fromLocal8Bit(strerror(errno))));
        return fail(run, QStringLiteral("Couldn\u2019t make a working folder for the AI tool."), true);
    }
    run->workFolder = folder;
    // Read afresh, so a model or effort changed since the run started still applies, while the
    // backend stays the one found by the look-up.
    const SyncSettings settings = m_store.settings();
    const QString model = run->backend->model(settings);
    AIOneShot::Request request{*run->backend,
                               *run->binary,
                               prompt,
                               mcp,
                               folder->path(),
                               model,
                               run->backend->contextWindow(model, settings),
                               run->backend->effectiveEffort(model, settings),
                               aiTimeout,
                               QStringLiteral("period-report")};
    m_environment.tools.runAI(std::move(request), this, [this, run](AIOneShot::Outcome outcome) {
        if (m_running == run) afterAI(run, outcome);
    });
}

void ReportGenerator::afterAI(const std::shared_ptr<Run>& run, const AIOneShot::Outcome& outcome) {
    const Job& job = *run->job;
    const AIBackend backend = *run->backend;
    // Stands before the error check because a run that failed may have used tokens as well. The
    // agent's list is read, extended and written back whole.
    if (outcome.usage && outcome.usage->tokens > 0) {
        AIUsageStore& usage = m_store.aiUsage();
        QList<AIUsageStore::Record> records = usage.read(AIUsageStore::Writer::agent);
        records.append({m_clock.now(), *outcome.usage, backend});
        usage.write(records, AIUsageStore::Writer::agent, m_clock.now());
    }
    if (outcome.error) {
        const bool auth = AIBackend::isAuthFailure(outcome.error);
        // The tool's own words are logged here because the user's message replaces them; other
        // errors are passed on unchanged and logged by finish.
        if (auth)
            ORV_LOG(QStringLiteral("Reports: %1 reported: %2")
                        .arg(backend.displayName(), outcome.error->left(qsw::index(*outcome.error, 300))));
        const QString message =
            !auth ? *outcome.error
            : backend == AIBackend::openRouter
                ? QStringLiteral(
                      "Your OpenRouter API key is missing or no longer valid. Change it in Settings \u203a "
                      "Agents.")
                : backend.displayName() +
                      QStringLiteral(" is signed out. Sign in from Settings \u203a Agents.");
        // A sign-in failure schedules no retry and is flagged in the status, which keeps
        // retryFailedReports away from it too.
        return fail(run, message, !auth, true, auth);
    }
    // No text and text that does not parse both end as nullopt, so one check covers them.
    run->answer = outcome.text ? ReportPrompt::parseAnswer(*outcome.text) : std::nullopt;
    if (!run->answer) {
        ORV_LOG(QStringLiteral("Reports: unusable answer for %1: received %2 byte(s)")
                    .arg(appReference(job.app.id))
                    .arg(outcome.text ? outcome.text->toUtf8().size() : 0));
        return fail(run, backend.displayName() + QStringLiteral(" didn\u2019t answer in the report format."),
                    true);
    }
    // The app may have been removed during the AI run, which can take minutes. This calls finish
    // rather than fail, so no status is stored and no retry is scheduled for it.
    if (!m_store.app(job.app.id)) return finish(run, kNotTracked);
    const DataPath cacheDir = m_store.paths().instanceCache().child(job.app.id);
    step(
        run,
        [run, cacheDir] {
            // A composition chart of a split the digest does not write reads it now, over the period.
            const ReportPeriod& period = run->input.period;
            // Runs before the compiler, which takes its data from the input. If the read fails,
            // the charts are compiled with the splits already there; merge leaves existing entries
            // as they are.
            if (auto files = readSplits(cacheDir, chartSplits(run->answer->body, run->input), period.start,
                                        period.end))
                run->input.splits.merge(*files);
            const ReportChartCompiler::Result compiled =
                ReportChartCompiler::compile(run->answer->body, run->input);
            run->chartCount = int(compiled.charts.size());
            run->document = ReportHighlightsComputation::compute(run->input).markdownBlock(compiled.markdown);
        },
        &ReportGenerator::afterCharts);
}

void ReportGenerator::afterCharts(const std::shared_ptr<Run>& run) {
    const Job& job = *run->job;
    const QString& appID = job.app.id;
    ORV_LOG(QStringLiteral("Reports: accepted %1 chart request(s) for %2")
                .arg(run->chartCount)
                .arg(appReference(appID)));
    Insight insight;
    // Kind and day are the two parts reportInsightID rebuilds; a change here has to be made there
    // as well.
    insight.rawKind = job.period.cadence.rawValue() + QStringLiteral("Report");
    insight.severity = Insight::Severity::info;
    insight.day = job.period.end;
    insight.title = job.period.title();
    insight.detail = run->answer->summary;
    insight.createdAt = QDateTime::fromSecsSinceEpoch(m_clock.now().toSecsSinceEpoch(), Qt::UTC);
    const QString id = insight.id();

    // A replaced report keeps its old document until the new one is recorded.
    ReportStore& reports = m_store.reports();
    // Read before the write below overwrites it, because the same id names both documents.
    const std::optional<QString> previous = job.replacing ? reports.read(id, appID) : std::nullopt;
    // The document goes in before the card, so no card is ever saved for a document that could not
    // be written.
    if (!reports.write(run->document, id, appID))
        return fail(run, QStringLiteral("Couldn\u2019t save the report."), true);

    InsightsStore& store = m_store.storedInsights();
    QList<Insight> added;
    // Loaded again rather than reused from afterTool, since the file may have changed while the AI
    // tool ran.
    InsightsStore::Load loaded = store.load(appID);
    if (loaded.file) {
        InsightsFile file = std::move(*loaded.file);
        const InsightsFile before = file;
        // Counted in whole days: on 30 June 2024 a retention of 180 days gives 2 January 2024.
        const QString cutoff =
            DayMath::dayString(DayMath::dayNumber(InsightReviewInput::dayOf(m_clock.now())) - retentionDays);
        // The old card of this period goes without its document: the new one stands under its name.
        const bool replaced = job.replacing && file.insights.removeIf([&](const Insight& stored) {
            return stored.id() == id;
        }) > 0;
        // The old card has to be gone by now, so that merging meets no stored card with the new
        // one's id. What it returns as added decides below whether the user is notified.
        added = file.merging(insight.isFresh(cutoff) ? QList<Insight>{insight} : QList<Insight>{});
        const QList<Insight> removed = file.removeStale(cutoff);
        if (file == before) {
            // A replacement equal to the card it replaces is still the report asked for.
            if (!replaced) added.clear();
        } else {
            store.save(file, appID);
            store.reportRemoved(appID, removed);
        }
    }
    if (!added.isEmpty()) {
        succeed(run, QStringLiteral("Reports: %1 report ready for %2")
                         .arg(job.period.cadence.rawValue(), appReference(appID)));
        if (m_environment.reportReady) m_environment.reportReady(job.app, insight);
        return finish(run, std::nullopt);
    }
    // Nothing was added, yet a card with this id may already be stored. The new document then
    // belongs to that card, and the run succeeds without a notification.
    const InsightsStore::Load again = store.load(appID);
    if (again.file && std::any_of(again.file->insights.begin(), again.file->insights.end(),
                                  [&](const Insight& stored) { return stored.id() == id; })) {
        succeed(run, QStringLiteral("Reports: rewrote %1 report for %2")
                         .arg(job.period.cadence.rawValue(), appReference(appID)));
        return finish(run, std::nullopt);
    }
    // No card points at the new document, so the former one is put back, or the new one removed
    // when there was none.
    if (previous)
        reports.write(*previous, id, appID);
    else
        reports.removeReports({id}, appID);
    fail(run, kNotRecorded, true);
}

// ---- outcomes ----

void ReportGenerator::succeed(const std::shared_ptr<Run>& run, const QString& logLine) {
    // Saving a status without an error clears an earlier failure, so retryFailedReports no longer
    // sees it. The run is not ended here; the caller still has to call finish.
    saveStatus(run, std::nullopt, false);
    cancelRetry(run->key);
    ORV_LOG(logLine);
}

void ReportGenerator::fail(const std::shared_ptr<Run>& run, const QString& message, bool retry,
                           bool storeStatus, bool isAuthFailure) {
    if (storeStatus) saveStatus(run, message, isAuthFailure);
    // The old wait goes even when no new one follows, so a failure not worth repeating leaves no
    // retry pending.
    cancelRetry(run->key);
    if (retry) scheduleRetry(run->job->app, run->key);
    finish(run, message);
}

void ReportGenerator::finish(const std::shared_ptr<Run>& run, Message message) {
    // Done for every outcome, before the waiters hear of it; runs that ended before afterDigest
    // have no folder.
    if (run->workFolder) run->workFolder->remove();
    run->workFolder.reset();
    if (message)
        ORV_LOG(QStringLiteral("Reports: %1 report for %2 failed: %3")
                    .arg(run->job->period.cadence.rawValue(), appReference(run->job->app.id), *message));
    // The slot must be free before the start posted below runs, or startNext would return at once
    // and the queue would stand still.
    if (m_running == run) m_running.reset();
    for (const auto& [context, done] : run->job->waiters)
        if (context) qsw::mainAsync(context, [done = done, message] { done(message); });
    QMetaObject::invokeMethod(
        this, [this] { startNext(); }, Qt::QueuedConnection);
}

void ReportGenerator::saveStatus(const std::shared_ptr<Run>& run, const std::optional<QString>& error,
                                 bool isAuthFailure) {
    ReportStore::Status status;
    status.attemptedAt = m_clock.now();
    status.appID = run->job->app.id;
    status.appName = run->job->app.name;
    status.cadence = run->job->period.cadence.title();
    // Left unset when no tool was found, so the status names only a backend that could really be
    // run.
    if (run->backend && run->binary) status.backend = run->backend->displayName();
    status.error = error;
    status.isAuthFailure = isAuthFailure;
    m_store.reports().saveStatus(status);
}

void ReportGenerator::cancelRetry(const QString& key) {
    m_retries.remove(key);
}

void ReportGenerator::scheduleRetry(const TrackedApp& app, const QString& key) {
    // Only the id is kept: within the hour the app may be changed or removed, so it is looked up
    // again when the wait ends.
    const QString appID = app.id;
    // The wait's work only posts: the wait is destroyed by what it starts.
    m_retries.insert(key, m_clock.after(retryDelay, [this, appID, key] {
        QMetaObject::invokeMethod(
            this,
            [this, appID, key] {
                m_retries.remove(key);
                // A request made during the wait may have set a newer attempt time, which would
                // otherwise hold this retry back.
                m_lastAttempt.remove(key);
                // Goes over all cadences of the app, not just the failed one, and queues whatever
                // is due by then; a report recorded in the meantime is judged as existing.
                if (const std::optional<TrackedApp> app = m_store.app(appID))
                    generateDueReports(*app, m_clock.now());
            },
            Qt::QueuedConnection);
    }));
}

QString ReportGenerator::insightsFileSignature(const QString& appID) const {
    try {
        const QFileInfo info(m_store.storedInsights().fileURL(appID).path());
        // Size and modification time in milliseconds: 2048 bytes changed at 1700000000000 give
        // "2048@1700000000000". Any difference in either lets the report be tried again.
        return QString::number(info.size()) + u'@' + QString::number(info.lastModified().toMSecsSinceEpoch());
    } catch (const Error&) {
        return QString();
    }
}

}  // namespace orv
