/*
 * Runs whole imports against a real archive in a temporary folder, with the report source, the
 * clock and the pause between requests supplied by the fixture. A test scripts answers for pairs
 * of kind and day, calls run, then checks the outcome, the requests made, the saved state and the
 * log. Archive and script outlast a run while the request list and pause count start over, so a
 * second run shows what the first left open. Order matters: days go newest first, and within a day
 * sales, subscription, then subscription events.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "Services/ASC/ASCServerError.h"
#include "Services/Formats/Gzip.h"
#include "Services/SalesReports/SalesReportImport.h"
#include "Services/Storage/DataFileError.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "support/LogCapture.h"
#include "support/SalesReportTexts.h"
#include "support/TestSupport.h"
#include "utils/HTTPError.h"

using namespace orv;
using Kind = SalesReportImport::Outcome::Kind;

namespace {

// The error the client throws for an App Store Connect error answer.
ASCServerError ascError(int status, const QString& code = {}, const QString& detail = {}) {
    // With neither code nor detail the error has no entries at all; with one of them given, the
    // other is nullopt and not an empty string.
    QList<ASCServerError::Entry> entries;
    if (!code.isEmpty() || !detail.isEmpty()) {
        entries.append({code.isEmpty() ? std::nullopt : std::optional<QString>(code),
                        QStringLiteral("An error"),
                        detail.isEmpty() ? std::nullopt : std::optional<QString>(detail)});
    }
    return ASCServerError(status, entries, QStringLiteral("/v1/salesReports"));
}

// The detail has to speak of the vendor number: a 400 with the same code and other words, such as
// Bad date, is not taken for a vendor refusal.
ASCServerError vendorRefusal() {
    return ascError(400, "PARAMETER_ERROR.INVALID", "Invalid vendor number for this report type");
}

struct Request {
    SalesReportKind kind;
    QString day;
    bool operator==(const Request&) const = default;
};

class ImportRun : public ::testing::Test {
protected:
    // Counts back from today as it stands at the call. Once a test moves today, the same number
    // names another day, and a negative number gives a later one.
    QString ago(int days) const { return DayMath::dayString(DayMath::dayNumber(today) - days); }

    // Every pair not scripted answers 404.
    SalesReportImport::Outcome run(const QString& vendor = "8001") {
        // The counts cover a single run; script, archive and cancel token carry over to the next.
        requests.clear();
        pauses = 0;
        const SalesReportImport import(archive, account, vendor, std::chrono::milliseconds(300));
        return import.run(
            today, [this] { return now; },
            [this](SalesReportKind kind, const QString& day) -> SalesReportSource::Result {
                requests.push_back({kind, day});
                // A scripted answer is not used up: it is given again on each run until it is
                // replaced or erased. It may also throw, which is how server errors reach the
                // import.
                const auto scripted = script.find({kind, day});
                if (scripted != script.end()) return scripted->second();
                return SalesReportSource::NotFound{};
            },
            cancel,
            [this](std::chrono::milliseconds pace, const qsw::CancelToken& token) {
                EXPECT_EQ(pace.count(), 300);
                ++pauses;
                // The pause comes before the next request, so a cancel made here stops the import
                // before that request goes out.
                if (onPause) onPause(token);
            });
    }
    void answer(SalesReportKind kind, const QString& day, std::function<SalesReportSource::Result()> result) {
        // Scripting the same pair twice keeps the later answer.
        script[{kind, day}] = std::move(result);
    }
    static std::function<SalesReportSource::Result()> report(SalesReportKind kind) {
        return [kind] { return SalesReportSource::Report{gzipped(orvtest::salesReportText(kind))}; };
    }
    // Files as an earlier build may have left them: written as they came.
    void plant(SalesReportKind kind, const QString& day, const QByteArray& bytes) {
        // Writes the file directly and not through archive.write, so the bytes can be anything.
        archive.reportFile(account, kind, day).write(bytes);
    }
    void archived(SalesReportKind kind, const QString& day) {
        archive.write(gzipped(orvtest::salesReportText(kind)), account, kind, day);
    }
    static std::function<SalesReportSource::Result()> failing(ASCServerError error) {
        return [error]() -> SalesReportSource::Result { throw error; };
    }
    // value() throws when there is no state to read, which fails the test.
    SalesReportImportState state() const { return archive.state(account).value(); }
    QString ref() const { return AppLog::reference("acct", json::uuidString(account)); }

    orvtest::TempDir root;
    // The declaration order counts: paths is built from root and archive from paths.
    DataPaths paths{root.path()};
    SalesReportArchive archive{paths};
    QUuid account = QUuid::createUuid();
    QString today = "2025-03-10";
    QDateTime now = QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
    qsw::CancelToken cancel;
    std::map<std::pair<SalesReportKind, QString>, std::function<SalesReportSource::Result()>> script;
    std::vector<Request> requests;
    int pauses = 0;
    std::function<void(const qsw::CancelToken&)> onPause;
    orvtest::LogCapture log;
};

TEST_F(ImportRun, AFreshAccountAsksForEveryPairNewestFirstThenOnlyTheOpenOnes) {
    answer(SalesReportKind::sales, ago(5), report(SalesReportKind::sales));
    answer(SalesReportKind::subscription, ago(4), [] { return SalesReportSource::Gone{}; });

    EXPECT_EQ(run().kind, Kind::waitingForNewestDays);
    // 365 days times 3 kinds; the archive is empty, so no pair is skipped.
    ASSERT_EQ(requests.size(), 1095u);
    EXPECT_EQ(pauses, 1094) << "the first request goes out without a pause";
    EXPECT_EQ(requests[0], (Request{SalesReportKind::sales, ago(1)}));
    EXPECT_EQ(requests[1], (Request{SalesReportKind::subscription, ago(1)}));
    EXPECT_EQ(requests[2], (Request{SalesReportKind::subscriptionEvent, ago(1)}));
    EXPECT_EQ(requests.back(), (Request{SalesReportKind::subscriptionEvent, ago(365)}));

    const SalesReportImportState first = state();
    EXPECT_EQ(first.vendorNumber, "8001");
    const std::set<QString>& empty = first.emptyDays.at(SalesReportKind::sales);
    EXPECT_EQ(empty.size(), 362u) << "365 days less the two newest (waiting) and the archived one";
    EXPECT_FALSE(empty.count(ago(1)) || empty.count(ago(2)) || empty.count(ago(5)));
    // today - 3 is the newest day whose 404 is taken as final. For the two days after it a 404
    // means that the report may still come, so they are not recorded as empty.
    EXPECT_TRUE(empty.count(ago(3)));
    EXPECT_EQ(first.goneDays.at(SalesReportKind::subscription), std::set<QString>{ago(4)});
    EXPECT_FALSE(first.completedAt);
    EXPECT_EQ(archive.days(account, SalesReportKind::sales), QStringList{ago(5)});
    EXPECT_TRUE(log.text().contains("Sales reports: 1 new, 0 dropped for " + ref() +
                                    "; waiting for the newest days"));

    answer(SalesReportKind::sales, ago(1), report(SalesReportKind::sales));
    now = now.addSecs(3600);
    EXPECT_EQ(run().kind, Kind::waitingForNewestDays) << "today - 2 is still missing";
    // 2 days times 3 kinds make 6; the older pairs are all settled as empty, gone or archived.
    EXPECT_EQ(requests.size(), 6u) << "only the two newest days were open";

    // Today becomes 2025-03-11, so ago(1) is now 2025-03-10 and ago(2) is 2025-03-09. 2025-03-08
    // has become ago(3), so its 404 now settles it and nothing keeps the run from finishing.
    today = ago(-1);  // a day later: yesterday's report came, the day before stays a 404 for good
    answer(SalesReportKind::sales, ago(1), report(SalesReportKind::sales));
    answer(SalesReportKind::subscription, ago(1), report(SalesReportKind::subscription));
    answer(SalesReportKind::subscriptionEvent, ago(1), report(SalesReportKind::subscriptionEvent));
    answer(SalesReportKind::sales, ago(2), report(SalesReportKind::sales));
    answer(SalesReportKind::subscription, ago(2), report(SalesReportKind::subscription));
    answer(SalesReportKind::subscriptionEvent, ago(2), report(SalesReportKind::subscriptionEvent));
    EXPECT_EQ(run().kind, Kind::finished);
    EXPECT_EQ(state().completedAt, now);
    EXPECT_TRUE(log.text().contains("dropped for " + ref() + "; import complete"));

    // The log still holds the lines of the earlier runs, so their number is compared and not the
    // text.
    const int lines = log.text().count("Sales reports:");
    EXPECT_EQ(run().kind, Kind::finished);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(log.text().count("Sales reports:"), lines) << "nothing new, nothing dropped: no line";
}

TEST_F(ImportRun, RefusedSubscriptionDaysBeforeTheFirstKnownDayAreRemembered) {
    archived(SalesReportKind::sales, ago(100));  // confirms the number
    answer(SalesReportKind::subscription, ago(1), failing(vendorRefusal()));
    answer(SalesReportKind::subscription, ago(200), failing(vendorRefusal()));
    // Neither refusal fails this run. The archived sales report confirms the number, so a refused
    // subscription day is put down to the day and not to the vendor number.
    EXPECT_EQ(run().kind, Kind::waitingForNewestDays);
    EXPECT_EQ(state().refusedDays->at(SalesReportKind::subscription), std::set<QString>{ago(200)})
        << "today - 1 stays open; a day with no known subscription day is refused";

    // The kind's first known day is now today - 365 (its empty days), so the open today - 1 lies after it.
    const auto failed = run();
    EXPECT_EQ(failed, (SalesReportImport::Outcome{Kind::failed, SalesReportImport::vendorNumberMessage}))
        << "a refusal on or after the first known day is a failure";
    EXPECT_EQ(state().lastErrorCode, "PARAMETER_ERROR.INVALID");
    EXPECT_FALSE(state().refusedDays->at(SalesReportKind::subscription).count(ago(200)))
        << "no longer before the first known day: open again";
}

TEST_F(ImportRun, VendorRefusalsOfSalesOrBeforeTheNumberIsConfirmedFail) {
    struct Case {
        const char* name;
        SalesReportKind refusedKind;
        bool salesArchived;
    };
    for (const Case& c :
         {Case{"sales itself", SalesReportKind::sales, true},
          Case{"subscription, nothing confirms the number", SalesReportKind::subscription, false}}) {
        // Both cases use one account, so what the first leaves in the archive has to go before the
        // second.
        archive.remove(account);
        script.clear();
        if (c.salesArchived) archived(SalesReportKind::sales, ago(100));
        for (int k = 1; k <= 365; ++k) {
            // Gone sales days leave nothing that could confirm the number. In the sales case the
            // next line replaces this answer with the refusal.
            answer(SalesReportKind::sales, ago(k), [] { return SalesReportSource::Gone{}; });
            answer(c.refusedKind, ago(k), failing(vendorRefusal()));
        }
        EXPECT_EQ(run().message, SalesReportImport::vendorNumberMessage) << c.name;
        // The run stops at the first refusal: sales of today - 1 is request 1, subscription of the
        // same day request 2.
        EXPECT_EQ(requests.size(), c.refusedKind == SalesReportKind::sales ? 1u : 2u) << c.name;
    }
}

TEST_F(ImportRun, FailureMessages) {
    struct Case {
        const char* name;
        ASCServerError error;
        QString message;
    };
    // The FORBIDDEN_ERROR case drops the server's own words, No access, for the key role message,
    // while the agreements code keeps them. The two 400 cases share one code, so it is the detail
    // that decides between the vendor message and the server's words.
    const Case cases[] = {
        {"403 forbidden", ascError(403, "FORBIDDEN_ERROR", "No access"),
         SalesReportImport::salesKeyRoleMessage},
        {"403 without code", ascError(403), SalesReportImport::salesKeyRoleMessage},
        {"403 other code",
         ascError(403, "FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED", "Sign the agreement"),
         "Sign the agreement"},
        {"400 about the vendor", ascError(400, "PARAMETER_ERROR.INVALID", "Vendor number 1 is invalid"),
         SalesReportImport::vendorNumberMessage},
        {"400 about something else", ascError(400, "PARAMETER_ERROR.INVALID", "Bad date"), "Bad date"},
        {"500 with App Store Connect's words", ascError(500, "UNEXPECTED_ERROR", "Try again later"),
         "Try again later"},
    };
    for (const Case& c : cases) EXPECT_EQ(SalesReportImport::failureMessage(c.error), c.message) << c.name;
}

TEST_F(ImportRun, AServerFaultOnAFirstImportIsNotReportedAsAWrongVendorNumber) {
    // With no code and no detail, the message has to be built from the status alone.
    answer(SalesReportKind::sales, ago(1), failing(ascError(500)));
    const auto outcome = run();
    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_NE(outcome.message, SalesReportImport::vendorNumberMessage);
    EXPECT_EQ(outcome.message, "App Store Connect answered with an error (HTTP 500).");
    EXPECT_EQ(state().lastError, outcome.message);
    EXPECT_FALSE(state().lastErrorCode);
    // The log line names the kind and day whose request failed and how many reports the run had
    // archived before it.
    EXPECT_TRUE(
        log.text().contains("Sales reports: sales " + ago(1) + " failed for " + ref() + " after 0 new: "));
}

TEST_F(ImportRun, AFailureSeriesKeepsItsStartUntilARunWritesOrCompletes) {
    const QDateTime t0 = now;
    answer(SalesReportKind::sales, ago(1), report(SalesReportKind::sales));
    answer(SalesReportKind::subscription, ago(1), report(SalesReportKind::subscription));
    // Two reports are archived before this failure. They stay, so the next run has this pair as
    // its first open one.
    answer(SalesReportKind::subscriptionEvent, ago(1), failing(ascError(503)));
    EXPECT_EQ(run().kind, Kind::failed);
    EXPECT_EQ(state().failingSince, t0);
    EXPECT_EQ(state().lastErrorAt, t0);

    now = t0.addSecs(305);
    EXPECT_EQ(run().kind, Kind::failed);
    // Sales and subscription of today - 1 are archived, so the failing pair comes first and ends
    // the run at once.
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(state().failingSince, t0) << "nothing new: the series goes on";
    EXPECT_EQ(state().lastErrorAt, now);

    now = t0.addSecs(600);
    // Unscripted, the pair answers 404, which for so new a day means waiting and not failure. The
    // run therefore gets on to today - 2, writes its sales report and fails at the subscription
    // one.
    script.erase({SalesReportKind::subscriptionEvent, ago(1)});
    answer(SalesReportKind::sales, ago(2), report(SalesReportKind::sales));
    answer(SalesReportKind::subscription, ago(2), failing(ascError(503)));
    run();
    EXPECT_EQ(state().failingSince, now) << "a run that wrote a report restarts the series";

    // Now the open pairs all answer 404. The run does not complete, yet ending without a failure
    // is enough to clear all four error fields.
    script.clear();
    EXPECT_EQ(run().kind, Kind::waitingForNewestDays);
    const SalesReportImportState cleared = state();
    EXPECT_FALSE(cleared.lastError || cleared.lastErrorCode || cleared.lastErrorAt || cleared.failingSince);
}

TEST_F(ImportRun, ACancelBetweenRequestsSavesTheStateAndStops) {
    onPause = [this](const qsw::CancelToken&) {
        // There is no pause before the first request, so the second pause stands before the third
        // request, which is then not sent.
        if (pauses == 2) cancel.cancel();
    };
    const int lines = log.text().count("Sales reports:");
    EXPECT_EQ(run().kind, Kind::cancelled);
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(archive.accountFolder(account).child("state.json").path()));
    EXPECT_EQ(log.text().count("Sales reports:"), lines);
}

TEST_F(ImportRun, DaysLeavingTheWindowGoAndAVendorChangeStartsOver) {
    // The window runs from today - 1 to today - 365: days 366 and 400 lie outside it, and 365 is
    // the last one kept.
    archived(SalesReportKind::sales, ago(366));
    archived(SalesReportKind::subscriptionEvent, ago(400));
    archived(SalesReportKind::sales, ago(365));
    SalesReportImportState old;
    old.vendorNumber = "8001";
    old.emptyDays[SalesReportKind::sales] = {ago(366), ago(20)};
    old.goneDays[SalesReportKind::subscription] = {ago(500)};
    archive.saveState(old, account);

    run();
    EXPECT_EQ(archive.days(account, SalesReportKind::sales), QStringList{ago(365)});
    EXPECT_TRUE(archive.days(account, SalesReportKind::subscriptionEvent).isEmpty());
    EXPECT_FALSE(state().emptyDays.at(SalesReportKind::sales).count(ago(366)));
    EXPECT_TRUE(state().goneDays.at(SalesReportKind::subscription).empty())
        << "the kind keeps its empty entry";
    // The 2 are the archived reports of today - 366 and today - 400. Days that leave emptyDays and
    // goneDays are not counted.
    EXPECT_TRUE(log.text().contains("new, 2 dropped for " + ref()));
    EXPECT_EQ(requests.size(), 1095u - 2u) << "the archived day and the empty day are skipped";

    // What is known for one vendor number does not hold for another, so the archived reports and
    // the remembered days both go and all 1095 pairs are asked again.
    run("8002");
    EXPECT_TRUE(log.text().contains("Sales reports: vendor number changed for " + ref() + "; starting over"));
    EXPECT_EQ(state().vendorNumber, "8002");
    EXPECT_TRUE(archive.days(account, SalesReportKind::sales).isEmpty());
    EXPECT_EQ(requests.size(), 1095u);
}

TEST_F(ImportRun, AnUnreadableStateStartsFreshAndKeepsTheArchive) {
    archived(SalesReportKind::sales, ago(3));
    archive.accountFolder(account).child("state.json").write("{not json");
    run();
    // 1095 less the one archived report: archived days are found without the state, so losing the
    // state does not mean fetching them again.
    EXPECT_EQ(requests.size(), 1094u);
    EXPECT_EQ(state().vendorNumber, "8001");
}

TEST_F(ImportRun, AFailedReportWriteFailsTheRunWithTheFileError) {
    // The account folder has to exist first, or the blocking file could not be created in it.
    QDir().mkpath(archive.accountFolder(account).path());
    QFile blocker(
        archive.accountFolder(account).child("sales").path());  // a file where the kind's folder goes
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answer(SalesReportKind::sales, ago(1), report(SalesReportKind::sales));
    const auto outcome = run();
    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_FALSE(outcome.message.isEmpty());
    EXPECT_EQ(state().lastError, outcome.message);
    // The failure comes from the disk and not from an App Store Connect answer, so there is no
    // code to keep. The state can still be saved because it lies beside the blocked folder, not in
    // it.
    EXPECT_FALSE(state().lastErrorCode);
}

// An answer that is not the kind's report fails its request as malformed: nothing is archived, the
// day stays open and the next run asks for it first.
TEST_F(ImportRun, AnAnswerThatIsNoReportFailsAndItsDayIsAskedAgain) {
    answer(SalesReportKind::sales, ago(1), report(SalesReportKind::sales));
    answer(SalesReportKind::subscription, ago(1), [] {
        return SalesReportSource::Report{gzipped("<html><body>Sign in to continue</body></html>")};
    });
    const auto outcome = run();
    EXPECT_EQ(outcome.kind, Kind::failed);
    // Sales of today - 1 was archived and subscription ended the run, hence the 1 new in the log
    // line below.
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_TRUE(archive.days(account, SalesReportKind::subscription).isEmpty());
    EXPECT_TRUE(outcome.message.startsWith("Malformed ASC response: the subscription report of " + ago(1) +
                                           " is no report: its first line names no “App Apple ID” column"))
        << outcome.message.toStdString();
    EXPECT_EQ(state().lastError, outcome.message);
    EXPECT_TRUE(log.text().contains("Sales reports: subscription " + ago(1) + " failed for " + ref() +
                                    " after 1 new: Malformed ASC response"));

    answer(SalesReportKind::subscription, ago(1), report(SalesReportKind::subscription));
    EXPECT_EQ(run().kind, Kind::waitingForNewestDays);
    // Sales of the same day was archived by the failed run, so it is not asked again and
    // subscription moves to the front.
    EXPECT_EQ(requests.front(), (Request{SalesReportKind::subscription, ago(1)}));
    EXPECT_EQ(archive.days(account, SalesReportKind::subscription), QStringList{ago(1)});
}

// A day an earlier build archived from an answer that was no report is asked for again, once: the
// state then remembers that its archive was looked at.
TEST_F(ImportRun, ADayKeptFromAPageByAnEarlierBuildIsAskedAgainOnce) {
    plant(SalesReportKind::sales, ago(5), gzipped("<!DOCTYPE html>\n<title>Wi-Fi sign-in</title>\n"));
    archived(SalesReportKind::sales, ago(6));
    // archiveChecked is not set here, which is what makes the run look through the archived
    // reports.
    SalesReportImportState earlier;
    earlier.vendorNumber = "8001";
    archive.saveState(earlier, account);
    answer(SalesReportKind::sales, ago(5), report(SalesReportKind::sales));

    run();
    const auto asked = [&](SalesReportKind kind, const QString& day) {
        return std::count(requests.begin(), requests.end(), Request{kind, day});
    };
    EXPECT_EQ(asked(SalesReportKind::sales, ago(5)), 1);
    EXPECT_EQ(asked(SalesReportKind::sales, ago(6)), 0);
    EXPECT_TRUE(log.text().contains("Sales reports: sales " + ago(5) + " for " + ref() +
                                    ": the sales report of " + ago(5) + " is no report"));
    // The archive lists its days oldest first, the reverse of lastYearDays.
    EXPECT_EQ(archive.days(account, SalesReportKind::sales), (QStringList{ago(6), ago(5)}));
    EXPECT_TRUE(state().archiveChecked);
    EXPECT_TRUE(orvtest::readFile(archive.accountFolder(account).child("state.json").path())
                    .contains(R"("archiveChecked":true)"));

    // Looked at once: what the archive holds from now on was checked as it came.
    plant(SalesReportKind::sales, ago(5), gzipped("<!DOCTYPE html>\n"));
    run();
    EXPECT_EQ(asked(SalesReportKind::sales, ago(5)), 0);
}

TEST(SalesImportDays, LastYearDaysAreTheYearBeforeNewestFirst) {
    // The range holds 365 days and crosses a leap day: counting back from 2024-02-29, itself
    // included, ends at 2023-03-02.
    const QStringList days = SalesReportImport::lastYearDays("2024-03-01");
    ASSERT_EQ(days.size(), 365);
    EXPECT_EQ(days.first(), "2024-02-29");
    EXPECT_EQ(days.last(), "2023-03-02");
    // Text that is no date counts as 1970-01-01, so the newest day is the one before it.
    EXPECT_EQ(SalesReportImport::lastYearDays("junk").first(), "1969-12-31");
}

}  // namespace
