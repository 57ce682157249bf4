// agent_memory_world: the world of bench/agent-memory. Writes a data folder of 3 apps in one account
// with a year of archived sales reports, serves a year of analytics reports for each app from the test
// suite's App Store Connect stand-in, stores the account's key in the session's keyring, starts the
// agent from the build, waits for its first sync, the sales projection and the reviews after it, lets
// it idle, and measures it: its private and resident memory (smaps_rollup), its peak (VmHWM), its
// wake-ups while idle (voluntary context switches, counted per thread), and the private memory of a
// bare Qt program that loads exactly the shared libraries the agent has mapped and does nothing.
//
//   agent_memory_world --agent <OrvennaAgent> --bare <agent_memory_bare> [--idle S] [--wakeups S]
//                      [--days N] [--offline] [--smaps]
// Runs inside a D-Bus session whose keyring is unlocked (the script starts one). Last line:
//   agent idle_private_mb=<a> peak_rss_mb=<b> libs_private_mb=<c> idle_rss_mb=<d>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <map>

#include "AgentWorldSupport.h"
#include "Services/Formats/Gzip.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataPaths.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "platform/KeychainStore.h"
#include "support/FakeASCServer.h"

namespace {

using namespace agentworld;
using orvtest::FakeASCServer;

const QStringList kApps{QStringLiteral("1000001"), QStringLiteral("1000002"), QStringLiteral("1000003")};

// Messages go to stderr, which leaves stdout to the figures. As it never returns, callers can use
// what they checked on the next line without an else branch.
[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "agent-memory: %s\n", qPrintable(message));
    std::exit(1);
}

// Builds one day's sales file: two rows for each combination of app, territory and device, a
// download and a purchase made inside that app. The file therefore grows with the product of the
// three lists, and the seed varies the units from day to day.
QByteArray salesReport(const QString& day, int seed) {
    static const QStringList header{"Provider",
                                    "Provider Country",
                                    "SKU",
                                    "Developer",
                                    "Title",
                                    "Version",
                                    "Product Type Identifier",
                                    "Units",
                                    "Developer Proceeds",
                                    "Begin Date",
                                    "End Date",
                                    "Customer Currency",
                                    "Country Code",
                                    "Currency of Proceeds",
                                    "Apple Identifier",
                                    "Customer Price",
                                    "Promo Code",
                                    "Parent Identifier",
                                    "Subscription",
                                    "Period",
                                    "Category",
                                    "CMB",
                                    "Device",
                                    "Supported Platforms",
                                    "Proceeds Reason",
                                    "Preserved Pricing",
                                    "Client",
                                    "Order Type"};
    // The day comes in as ISO text, but the rows carry it month first: the fifth of March ends in
    // 03/05/ and the year. Both the begin and the end column get it, so a file covers a single
    // day.
    const QString us = QDate::fromString(day, Qt::ISODate).toString(QStringLiteral("MM/dd/yyyy"));
    QList<QStringList> rows;
    int n = seed;
    for (const QString& app : kApps)
        for (const QString& territory : territories())
            for (const QString& device : devices()) {
                n = (n * 1103515245 + 12345) & 0x7fffffff;
                // Cells are matched to the header by position alone, so a column added or moved
                // there needs the same change in both rows. Units run from 1 to 30, and the
                // proceeds and price are zero.
                rows.append({"APPLE",      "US",  "sku" + app, "Dev",
                             "App " + app, "2.3", "1F",        QString::number(1 + n % 30),
                             "0",          us,    us,          "USD",
                             territory,    "USD", app,         "0",
                             "",           "",    "",          "",
                             "Utilities",  "",    device,      "iOS",
                             "",           "",    "",          ""});
                // The purchase belongs to its app through the parent column, not through its own
                // identifier: for app 1000001 the SKU is sku1000001.pro, the identifier 10000019
                // and the parent sku1000001, which is the SKU of the row above. Units run from 1
                // to 5.
                rows.append({"APPLE",
                             "US",
                             "sku" + app + ".pro",
                             "Dev",
                             "Pro",
                             "",
                             "IA1",
                             QString::number(1 + n % 5),
                             "2.10",
                             us,
                             us,
                             "USD",
                             territory,
                             "USD",
                             app + "9",
                             "2.99",
                             "",
                             "sku" + app,
                             "",
                             "",
                             "Utilities",
                             "",
                             device,
                             "iOS",
                             "",
                             "",
                             "",
                             ""});
            }
    return tsv(header, rows);
}

// Builds one day's subscription state for the same apps, territories and devices as the sales
// file, with one row for each combination.
QByteArray subscriptionReport(const QString& day, int seed) {
    static const QStringList header{"App Name",
                                    "App Apple ID",
                                    "Subscription Name",
                                    "Country",
                                    "Device",
                                    "Active Standard Price Subscriptions",
                                    "Active Free Trial Introductory Offer Subscriptions"};
    QList<QStringList> rows;
    int n = seed;
    for (const QString& app : kApps)
        for (const QString& territory : territories())
            for (const QString& device : devices()) {
                n = (n * 1103515245 + 12345) & 0x7fffffff;
                // Standard subscriptions range from 0 to 199 and free trials from 0 to 16, so rows
                // with zero counts occur too.
                rows.append({"App " + app, app, "Pro Monthly", territory, device, QString::number(n % 200),
                             QString::number(n % 17)});
            }
    // The columns hold no date. The day of this report is known only from the day it is archived
    // under.
    Q_UNUSED(day);
    return tsv(header, rows);
}

// Builds one day's subscription events, a much smaller file than the other two: a renewal and a
// cancellation for each app in at most ten territories, so no more than 60 rows. The event date
// column is left empty.
QByteArray subscriptionEventReport(int seed) {
    static const QStringList header{
        "Event Date", "Event",  "App Name", "App Apple ID", "Subscription Name", "Subscription Offer Type",
        "Country",    "Device", "Quantity"};
    QList<QStringList> rows;
    for (const QString& app : kApps)
        for (const QString& territory : territories().mid(0, 10)) {
            // The quantity depends on the seed alone, so it is the same in every territory of a
            // day: seed 8 gives 1 + 8 % 7 = 2.
            rows.append({"", "Renew", "App " + app, app, "Pro Monthly", "", territory, "iPhone",
                         QString::number(1 + seed % 7)});
            rows.append({"", "Cancel", "App " + app, app, "Pro Monthly", "", territory, "iPad", "1"});
        }
    return tsv(header, rows);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Binds the arguments once. The lambda hides the function of the same name, so the call inside
    // it has to be qualified.
    const auto option = [&](const char* name, const QString& fallback) {
        return agentworld::option(args, name, fallback);
    };
    const QString agentPath = option("--agent", {});
    const QString barePath = option("--bare", {});
    // Text that is not a number turns into 0 here, which means no idle time rather than an error.
    // The same holds for the two options below.
    const int idleSeconds = option("--idle", "30").toInt();
    const int wakeupSeconds = option("--wakeups", "60").toInt();
    const int days = option("--days", "365").toInt();
    // The public App Store unreachable: the ratings sweep retries every storefront for its whole
    // length, which then overlaps the idle phase.
    const bool offline = args.contains(QStringLiteral("--offline"));
    if (agentPath.isEmpty() || barePath.isEmpty()) fail("usage: --agent <path> --bare <path>");

    // Everything the agent is pointed at (data, runtime and configuration folders) lies under this
    // folder, which is removed when main returns. It is declared before the processes, so it
    // outlives them.
    QTemporaryDir work;
    const QString data = work.filePath("data");
    const QString runtime = work.filePath("runtime");
    QDir().mkpath(data);
    QDir().mkpath(runtime);
    // The XDG rules ask for a runtime folder that only its owner can enter, and mkpath alone would
    // leave the permissions to the umask.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // ---- the account, its key in the keyring, the tracked apps ----
    const QUuid account = QUuid::createUuid();
    // The configuration names the account by this text twice, as the account's id and as each
    // app's accountID, and the two must agree. The keyring and the archive take the QUuid itself.
    const QString accountText = account.toString(QUuid::WithoutBraces).toUpper();
    try {
        // The key has to be stored before the agent starts, under the account name derived from
        // the same id that the configuration carries. A refusal is thrown as an exception and ends
        // the run, since no sync could be measured without a key.
        orv::KeychainStore::apiKeys(orv::KeychainStore::secretServiceBackend())
            .set(orvtest::makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(account));
    } catch (const std::exception& e) {
        fail(QStringLiteral("the keyring refused the key: %1").arg(QString::fromUtf8(e.what())));
    }
    FakeASCServer asc;
    // A loopback address where this program starts no server. Services given it as their base stay
    // on this machine instead of going out to the network.
    const QString closed = QStringLiteral("http://127.0.0.1:9");
    QJsonArray apps;
    for (const QString& id : kApps)
        apps.append(QJsonObject{{"id", id},
                                {"name", "App " + id},
                                {"accountID", accountText},
                                {"currency", "USD"},
                                {"events", QJsonArray{}}});
    const QJsonObject config{
        {"accounts", QJsonArray{QJsonObject{{"id", accountText},
                                            {"name", "Main"},
                                            {"issuerId", "69a6de7e-1234-47e3-e053-5b8c7c11a4d1"},
                                            {"keyId", "KEY1234567"},
                                            {"vendorNumber", "85012345"}}}},
        {"apps", apps},
        {"settings", QJsonObject{{"launchAgentAtLogin", true}}}};
    QFile file(data + "/config.json");
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0)
        fail("cannot write config.json");
    // QFile buffers what it is given, so the file is closed here to have its content on disk
    // before the agent reads it. The state files below are closed by their destructor at the end
    // of each turn.
    file.close();

    // History already requested: the first refresh goes straight to the sync.
    QDir().mkpath(data + "/sync-state");
    for (const QString& id : kApps) {
        QFile state(data + "/sync-state/" + id + ".json");
        if (!state.open(QIODevice::WriteOnly) ||
            state.write(
                R"({"schemaVersion":1,"integrationErrors":{},"backfillRequestedAt":"2024-01-01T00:00:00Z"})") <
                0)
            fail("cannot write the sync state");
    }

    // ---- a year of sales reports, archived as an earlier import left them ----
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const orv::SalesReportArchive archive{orv::DataPaths(data)};
    // Starts at 1, so the newest report is yesterday's and today has none. With 365 days this
    // writes 3 * 365 = 1095 files.
    for (int back = 1; back <= days; ++back) {
        const QString day = today.addDays(-back).toString(Qt::ISODate);
        // The seed is the distance from today, not the date, so a run on another day archives the
        // same counts at the same distance and the figures stay comparable.
        archive.write(orv::gzipped(salesReport(day, back)), account, orv::SalesReportKind::sales, day);
        archive.write(orv::gzipped(subscriptionReport(day, back)), account,
                      orv::SalesReportKind::subscription, day);
        archive.write(orv::gzipped(subscriptionEventReport(back)), account,
                      orv::SalesReportKind::subscriptionEvent, day);
    }

    // ---- the stand-in: analytics of every app, the account's apps for discovery ----
    QJsonArray listed;
    for (const QString& id : kApps) {
        QStringList served;
        // The same days as in the archive, newest first.
        for (int back = 1; back <= days; ++back) served.append(today.addDays(-back).toString(Qt::ISODate));
        scriptDownloads(asc, id, "req-" + id, "dl-" + id, served);
        listed.append(
            FakeASCServer::resource("apps", id, {{"name", "App " + id}, {"bundleId", "com.example." + id}}));
    }
    // All the apps are listed on a single page, under the ids the configuration already tracks.
    asc.set("GET", "/v1/apps", FakeASCServer::json(200, FakeASCServer::page(listed)));
    // The public App Store lookup of the ratings sweep answers every storefront (the stand-in takes
    // the place of both services): the sweep runs as it does online, paced, and ends.
    if (!offline)
        asc.set("GET", "/lookup",
                FakeASCServer::json(
                    200, QJsonObject{{"resultCount", 1},
                                     {"results", QJsonArray{QJsonObject{{"userRatingCount", 120},
                                                                        {"averageUserRating", 4.5}}}}}));

    // ---- the agent ----
    QProcess agent;
    // Setting a process environment replaces the inherited one entirely, so it starts as a copy:
    // the address of the D-Bus session, and with it the keyring that holds the key, must reach the
    // agent.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVENNA_DATA_DIR", data);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_CONFIG_HOME", work.filePath("config"));
    // Without a display and with the offscreen platform the agent opens no window on the desktop
    // of whoever runs the bench, and the figures do not depend on a graphics driver.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("ORVENNA_ASC_BASE_URL", asc.baseURL().toString());
    env.insert("ORVENNA_APPSTORE_BASE_URL", offline ? closed : asc.baseURL().toString());
    // These services stay unreachable in both modes; --offline changes only the public App Store
    // above.
    for (const char* name : {"ORVENNA_OPENROUTER_BASE_URL", "ORVENNA_GOOGLE_OAUTH_BASE_URL",
                             "ORVENNA_GOOGLE_ANALYTICS_BASE_URL", "ORVENNA_EXCHANGE_RATES_BASE_URL"})
        env.insert(name, closed);
    agent.setProcessEnvironment(env);
    // The agent's progress is followed through its log file in the data folder, so its output is
    // not needed.
    agent.setStandardOutputFile(QProcess::nullDevice());
    agent.setStandardErrorFile(QProcess::nullDevice());
    agent.start(agentPath, {});
    if (!agent.waitForStarted()) fail("the agent did not start");
    const qint64 pid = agent.processId();
    // Reads the whole log anew at each call. Until the agent has created the file the result is
    // empty, which the waits below simply take as nothing found yet.
    const auto log = [&] {
        QFile f(data + "/agentLog.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QElapsedTimer clock;
    clock.start();
    // The first sync of every app, then the sales projection of the account.
    double syncPeakMB = 0;
    const bool synced = waitFor(
        [&] {
            // One copy of the log serves both checks of this poll. The projection is taken as done
            // when the last app's metrics file exists, and both signs are needed, as either may
            // come first.
            const QString text = log();
            const bool swept = text.contains("Refresh sweep:");
            // Zero marks the peak as not yet taken, so it is read at the first poll that sees the
            // sweep's end and kept from then on, while the projection may still raise the
            // process's own peak.
            if (swept && syncPeakMB == 0) syncPeakMB = peakMB(pid);
            return swept && QFileInfo::exists(data + "/sales-metrics/" + kApps.last() + ".json");
        },
        15 * 60 * 1000);
    if (!synced) fail("the first sync did not finish; the agent's log:\n" + log());
    const double syncSeconds = clock.elapsed() / 1000.0;
    // The two section calls cut out what follows the marker up to the end of its line: a line
    // ending in "Refresh sweep: 3 apps" would print "3 apps".
    std::printf("first sync and sales projection: %.1f s; %s; peak when the sync had ended: %.1f MB\n",
                syncSeconds, qPrintable(log().section("Refresh sweep:", 1, 1).section('\n', 0, 0).trimmed()),
                syncPeakMB);

    // The projection's changed apps are reviewed one after another: the agent idles only once they
    // have been (on a loaded machine that can take longer than the idle time).
    const auto reviewsAfterProjection = [&]() -> std::pair<qsizetype, qsizetype> {
        static const QRegularExpression changed(QStringLiteral("mapped days changed for (\\d+) app"));
        const QString text = log();
        const QRegularExpressionMatch match = changed.match(text);
        // -1 says that the projection's line has not been logged yet. It must differ from 0, which
        // means that no app changed and ends the wait at once.
        if (!match.hasMatch()) return {-1, 0};
        // Only reviews logged after the projection's line count, because each sync may have led to
        // reviews before it. With 3 apps changed, three reviews before the line and one after it,
        // this gives 3 and 1, and the wait goes on.
        return {match.captured(1).toLongLong(),
                text.mid(match.capturedEnd()).count(QLatin1String("Insight review: reviewed "))};
    };
    // Running out of time here only warns, unlike in the first sync: the figures are still taken,
    // but may include review work.
    if (!waitFor(
            [&] {
                const auto [changed, reviewed] = reviewsAfterProjection();
                return changed >= 0 && reviewed >= changed;
            },
            15 * 60 * 1000))
        std::fprintf(stderr, "  warning: the reviews after the sales projection did not all end\n");

    for (const QString& line : log().split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("Sales reports:")) ||
            line.contains(QLatin1String("Insight review:")) ||
            line.contains(QLatin1String("Refresh sweep:")) || line.contains(QLatin1String("launched")))
            std::fprintf(stderr, "  %s\n", qPrintable(line));
    idleFor(idleSeconds * 1000);
    // Checked before anything is read from /proc, where an ended process has no memory to report.
    if (agent.state() != QProcess::Running) fail("the agent ended while idle");
    // Taken before the bare program starts. That program maps the same libraries, and a clean page
    // counts as private only while no other process maps it, so a later reading would come out
    // lower.
    const Memory idle = memoryOf(pid);
    // The kernel's high-water mark never falls by itself, so this one reading covers the sync, the
    // projection, the reviews and the idle time.
    const double peak = peakMB(pid);

    // Counted per thread: a thread that ends within the window takes its count with it, which a
    // difference of the process's sums would read as negative wake-ups. Its wake-ups in the window
    // are lost; one that starts in it counts from 0.
    const std::map<QString, qint64> perThreadBefore = threadSwitches(pid);
    idleFor(wakeupSeconds * 1000);
    qint64 wakeups = 0;
    QStringList busiest;
    for (const auto& [thread, count] : threadSwitches(pid)) {
        const auto before = perThreadBefore.find(thread);
        // A thread at 120 before and 126 now woke 6 times; one missing from the first reading and
        // now at 4 woke 4 times.
        const qint64 woke = count - (before == perThreadBefore.end() ? 0 : before->second);
        wakeups += woke;
        if (woke > 0) busiest.append(QStringLiteral("%1 %2").arg(thread).arg(woke));
    }
    std::printf("idle wake-ups by thread: %s\n",
                qPrintable(busiest.isEmpty() ? QStringLiteral("none") : busiest.join(", ")));
    // An optional breakdown on stderr of the mappings behind the private memory. It leaves the
    // measured figures as they are.
    if (args.contains(QStringLiteral("--smaps"))) {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
        if (smaps.open(QIODevice::ReadOnly)) {
            QString mapping;
            qint64 privateKB = 0;
            const auto flush = [&] {
                // Mappings below 256 kB are left out, so the listed sizes add up to less than the
                // total. The limit also keeps the call before the first header silent, as nothing
                // has been summed by then.
                if (privateKB >= 256)
                    std::fprintf(stderr, "%8lld kB  %s\n", qlonglong(privateKB), qPrintable(mapping));
            };
            for (const QByteArray& line : smaps.readAll().split('\n')) {
                // The text ends in a newline, so the split yields an empty last piece, and the
                // test below reads the first character.
                if (line.isEmpty()) continue;
                // A mapping's header starts with its address; its fields start with a capital.
                if (!QChar::fromLatin1(line.at(0)).isUpper()) {
                    // A mapping's sum is complete only when the next header appears, so it is
                    // printed before the name and the sum are replaced.
                    flush();
                    mapping = QString::fromUtf8(line).simplified();
                    privateKB = 0;
                } else if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:")) {
                    // Both field names are 14 characters long with their colon, so one offset fits
                    // either: "Private_Dirty:    12 kB" leaves "12 kB", and 12 is added.
                    privateKB += line.mid(14).simplified().split(' ').value(0).toLongLong();
                }
            }
            // The last mapping has no header after it to trigger its printing.
            flush();
        }
    }
    // The divisor is at least 1, so --wakeups 0 does not divide by zero.
    std::printf("agent wakeups_per_s=%.2f (voluntary context switches of its threads over %d s; goal < 1)\n",
                double(wakeups) / std::max(1, wakeupSeconds), wakeupSeconds);

    // ---- the floor: the same shared libraries in a program that does nothing ----
    QStringList libraries;
    {
        // Read while the agent still runs, so the list holds what it has mapped after its work,
        // including libraries loaded along the way.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        if (!maps.open(QIODevice::ReadOnly)) fail("cannot read the agent's maps");
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QString path = QString::fromUtf8(line.mid(line.indexOf('/'))).trimmed();
            // A library is mapped in several segments, each with its own line, so its path is
            // taken once. Searching for .so anywhere in the path also finds versioned names such
            // as libc.so.6; lines without a slash are anonymous or special mappings.
            if (line.indexOf('/') >= 0 && path.contains(".so") && !libraries.contains(path))
                libraries.append(path);
        }
    }
    QProcess bare;
    bare.setProcessEnvironment(env);
    // The bare program reports a library it cannot load on stderr and carries on. Forwarding its
    // output makes that visible, as the floor would then lack that library's cost.
    bare.setProcessChannelMode(QProcess::ForwardedChannels);
    bare.start(barePath, libraries);
    if (!bare.waitForStarted()) fail("the bare program did not start");
    const bool bareReady = waitFor(
        [&] {
            // Loading happens before its event loop starts. A voluntary context switch shows that
            // some thread has blocked at least once, and the three seconds after this wait give it
            // time to settle.
            if (bare.state() != QProcess::Running) return false;
            const std::map<QString, qint64> switches = threadSwitches(bare.processId());
            return std::any_of(switches.begin(), switches.end(),
                               [](const auto& thread) { return thread.second > 0; });
        },
        10000);
    idleFor(3000);
    if (!bareReady || bare.state() != QProcess::Running) fail("the bare program did not stay up");
    // The agent is still running at this point, so clean library pages that both processes map
    // count as shared here. Stopping the agent first would move such pages into this private
    // figure.
    const Memory floor = memoryOf(bare.processId());
    bare.kill();
    bare.waitForFinished();
    // The agent is asked to end and gets ten seconds before it is killed, whereas the bare
    // program, which has nothing to save, is killed outright.
    agent.terminate();
    if (!agent.waitForFinished(10000)) {
        agent.kill();
        agent.waitForFinished();
    }

    std::printf(
        "agent idle: private %.1f MB (%.1f MB written, %.1f MB clean file pages mapped by no other process), "
        "resident %.1f MB; bare program with the same %lld libraries: private %.1f MB (%.1f MB written), "
        "resident %.1f MB (goals: idle private <= libraries + 12 MB, peak <= 80 MB)\n",
        idle.privateMB, idle.privateDirtyMB, idle.privateCleanMB(), idle.rssMB, qlonglong(libraries.size()),
        floor.privateMB, floor.privateDirtyMB, floor.rssMB);
    // The peak here is the one read after the idle time, not the earlier one from the end of the
    // sync. This has to stay the last line printed, with its keys unchanged.
    std::printf("agent idle_private_mb=%.1f peak_rss_mb=%.1f libs_private_mb=%.1f idle_rss_mb=%.1f\n",
                idle.privateMB, peak, floor.privateMB, idle.rssMB);
    // The goals are only printed, never enforced: a run that exceeds them still ends with 0, and a
    // failure status means that the measurement itself could not be made.
    return 0;
}
