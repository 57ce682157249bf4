/*
 * Drives the listing model through a fake environment in which the clock, the saved files, the
 * account and the network reads are all held by the test. A read that the model starts waits in a
 * queue until the test answers it, so the tests can fix the order of replies and look at the state
 * in between. A reply without an error makes the model load the app's file again, so a test
 * changes the file first and answers afterwards. The tests cover when a read starts, which version
 * and language end up selected, which actions are blocked and why, and how late, overlapping or
 * failed reads are handled.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimeZone>

#include "app/Models/Common/UpdatedDateText.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Models/Listing/ListingNewLanguageModel.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;
using Read = ListingModel::Read;

namespace {

// The moment at which the sample listing and its texts were read. The tests set the clock relative
// to it, so the age of the data is exact.
const QDateTime kT = QDateTime(QDate(2026, 3, 5), QTime(15, 7), QTimeZone::utc());

// An empty number or state leaves that field unset instead of storing an empty string.
ListingVersion version(const QString& id, const QString& number, const QString& state,
                       const std::optional<QString>& platform = QStringLiteral("IOS")) {
    ListingVersion v;
    v.id = id;
    if (!number.isEmpty()) v.versionString = number;
    if (!state.isEmpty()) v.state = state;
    v.platform = platform;
    return v;
}

ListingLocalization localization(const QString& locale, const QString& name) {
    ListingLocalization l;
    l.locale = locale;
    l.name = name;
    l.description = QStringLiteral("About ") + name;
    return l;
}

// iOS 1.0 live and 1.1 in preparation (the default version), both in English and French.
ListingSnapshot snapshot(bool preparedTexts = true) {
    ListingSnapshot s;
    s.appID = QStringLiteral("123");
    s.primaryLocale = QStringLiteral("en-US");
    s.fetchedAt = kT;
    s.appInfo = {localization("en-US", "Tally"), localization("fr-FR", "Tally FR")};
    s.versions = {version("v10", "1.0", "READY_FOR_SALE"), version("v11", "1.1", "PREPARE_FOR_SUBMISSION")};
    s.texts.insert("v10", {kT, {localization("en-US", "Tally"), localization("fr-FR", "Tally FR")}});
    // Without this entry v11 is listed but its texts are missing, which is what makes the model
    // ask for that version by itself.
    if (preparedTexts) s.texts.insert("v11", s.texts.value("v10"));
    return s;
}

TrackedApp app(const QString& id, bool demo = false) {
    TrackedApp a;
    a.id = id;
    a.name = QStringLiteral("App ") + id;
    if (demo) a.isDemo = true;
    return a;
}

// The agent: every read waits until the test answers it.
struct Harness {
    // A read the model has started, kept with the callback that will end it.
    struct Pending {
        Read read;
        ListingModel::ReadDone done;
    };
    QList<Pending> pending;
    // Stands for the saved listings, by app ID. An app without an entry loads as having no
    // snapshot.
    QHash<QString, ListingSnapshot> files;
    // The environment looks at this and the fields below when it is called, not when it is built,
    // so a test sets them just before the step that depends on them.
    QDateTime now = kT;
    std::optional<QDateTime> savedAt;
    std::optional<Account> account;
    QStringList saved;
    std::unique_ptr<ListingModel> model;
    // Collects each readFailed signal with the read it belongs to, so a test can also tell that
    // none was sent.
    QList<QPair<QString, Read>> failures;

    // The callbacks hold a pointer to this object, so a Harness has to stay where it was built.
    Harness() {
        ListingModel::Environment env;
        env.refreshListing = [this](const QString& id, QObject*, ListingModel::ReadDone done) {
            pending.append({Read::listing(id, false), std::move(done)});
        };
        env.fetchVersion = [this](const QString& id, const QString& v, QObject*,
                                  ListingModel::ReadDone done) {
            pending.append({Read::version(id, v), std::move(done)});
        };
        env.loadSnapshot = [this](const QString& id, QObject*, const qsw::CancelToken&, auto done) {
            // Calls done before returning, so a test can check the selection right after setApp
            // without running an event loop.
            done(files.contains(id) ? std::optional(files.value(id)) : std::nullopt);
        };
        env.accountFor = [this](const TrackedApp&) { return account; };
        env.savePlatform = [this](const QString& p, const QString&) { saved.append(p); };
        env.listingSavedAt = [this](const QString&) { return savedAt; };
        env.now = [this] { return now; };
        model = std::make_unique<ListingModel>(env);
        QObject::connect(model.get(), &ListingModel::readFailed, model.get(),
                         [this](const QString& message, const Read& read) {
                             failures.append({message, read});
                         });
    }
    // Answers the oldest pending read; a reply of none means the agent wrote files[appID].
    Read answer(const std::optional<QString>& reply = std::nullopt) {
        EXPECT_FALSE(pending.isEmpty());
        // Taken out of the queue before done runs, because done can start a follow-up read that
        // appends to the same list.
        Pending next = pending.takeFirst();
        next.done(reply);
        return next.read;
    }
    // Answers follow-up reads as well, each without an error, until the model asks for nothing
    // more.
    void drain() {
        while (!pending.isEmpty()) answer();
    }
};

}  // namespace

TEST(ListingModel, StalenessAndListingSavedAt) {
    // Data is stale from an age of 600 seconds, so 599 starts no read and 600 does. A save 10
    // seconds after the read forces a new one although the data is only 20 seconds old, while a
    // save before the read does not.
    struct Case {
        const char* name;
        qint64 nowOffset;
        std::optional<qint64> savedOffset;
        bool reads;
    };
    const Case cases[] = {{"fresh", 599, {}, false},
                          {"600 s is stale", 600, {}, true},
                          {"saved after the read", 20, 10, true},
                          {"saved before the read", 20, -10, false}};
    for (const Case& c : cases) {
        Harness h;
        h.files.insert("123", snapshot());
        // The clock and the save time have to be set first, since setApp decides at once whether
        // to read.
        h.now = kT.addSecs(c.nowOffset);
        if (c.savedOffset) h.savedAt = kT.addSecs(*c.savedOffset);
        h.model->setApp(app("123"));
        // The saved listing is shown in each case, even while a new read is still waiting.
        EXPECT_EQ(h.model->selectedVersionID(), "v11") << c.name;
        EXPECT_EQ(h.pending.size(), c.reads ? 1 : 0) << c.name;
        EXPECT_EQ(h.model->isRefreshing(), c.reads) << c.name;
    }
}

TEST(ListingModel, GroupOrderDefaultVersionAndSelection) {
    Harness h;
    ListingSnapshot s = snapshot();
    // Deliberately out of order, with one version that has no platform and one whose platform is
    // not among the known ones.
    s.versions = {
        version("w", "1", "READY_FOR_SALE", "WATCH_X"),   version("n", "1", "READY_FOR_SALE", std::nullopt),
        version("m", "1", "READY_FOR_SALE", "MAC_OS"),    version("i", "1", "READY_FOR_SALE", "IOS"),
        version("x", "1", "READY_FOR_SALE", "VISION_OS"), version("t", "1", "READY_FOR_SALE", "TV_OS")};
    h.files.insert("123", s);
    h.model->setApp(app("123"));
    QStringList order;
    for (const auto& group : h.model->versionGroups()) order.append(group.platform.value_or("-"));
    // Known platforms come first in a fixed order, then the version with no platform, then the
    // unknown one.
    EXPECT_EQ(order, QStringList({"IOS", "MAC_OS", "TV_OS", "VISION_OS", "-", "WATCH_X"}));
    EXPECT_EQ(h.model->selectedPlatform(), "IOS");
    EXPECT_TRUE(h.saved.isEmpty());  // the platform chosen by the rules is never saved
    h.model->selectPlatform("MAC_OS");
    // Only a choice made through selectPlatform is saved, and it also moves the selection to that
    // platform's version.
    EXPECT_EQ(h.saved, QStringList{"MAC_OS"});
    EXPECT_EQ(h.model->selectedVersionID(), "m");

    // A version in preparation newer than the live one is the default; an older one is not.
    const QList<ListingVersion> newer = {version("a", "1.2", "READY_FOR_SALE"),
                                         version("b", "1.3", "PREPARE_FOR_SUBMISSION")};
    const QList<ListingVersion> older = {version("a", "1.3", "READY_FOR_SALE"),
                                         version("b", "1.2", "PREPARE_FOR_SUBMISSION")};
    EXPECT_EQ(h.model->defaultVersion(newer)->id, "b");
    EXPECT_EQ(h.model->defaultVersion(older)->id, "a");
}

TEST(ListingModel, LocaleKeepsItsSpellingAndFollowsTheVersion) {
    Harness h;
    h.files.insert("123", snapshot());
    h.model->setApp(app("123"));
    EXPECT_EQ(h.model->localeOptions(), QStringList({"en-US", "fr-FR"}));
    // The code is stored as given, although the listing spells it fr-FR.
    h.model->setSelectedLocale("FR-fr");
    EXPECT_EQ(h.model->selectedLocale(), "FR-fr");
    h.model->setSelectedLocale("fr-FR");  // same code in another case: no change
    EXPECT_EQ(h.model->selectedLocale(), "FR-fr");
    // Selecting again must neither reset the language nor change its spelling, and the French text
    // is still found because codes are matched in any case.
    h.model->reselect(true);
    EXPECT_EQ(h.model->selectedLocale(), "FR-fr");
    EXPECT_EQ(h.model->selectedLocalization()->name, "Tally FR");
}

TEST(ListingModel, ActionRulesAndSummary) {
    Harness h;
    h.files.insert("123", snapshot());
    // The handler does nothing; it only gives the signal a receiver.
    QObject::connect(h.model.get(), &ListingModel::editRequested, h.model.get(),
                     [](const QString&, const QString&, const QString&) {});
    h.model->setApp(app("123"));
    EXPECT_EQ(h.model->selectedVersionID(), "v11");
    EXPECT_EQ(h.model->editHelp(), "Change this version’s text and translate it");
    EXPECT_TRUE(h.model->canEdit());
    // An unreleased version blocks a further one, while languages can be added to that same
    // version. For the live version below, it is the languages that are blocked.
    EXPECT_EQ(
        h.model->newVersionBlockedReason(),
        "Version 1.1 isn’t released yet, and App Store Connect allows one unreleased version at a time.");
    EXPECT_EQ(h.model->newLanguageBlockedReason(), std::nullopt);

    h.model->selectVersion("v10");
    // The texts of v10 are already in the snapshot and fresh at this clock, so switching to it
    // starts no read.
    EXPECT_TRUE(h.pending.isEmpty());
    EXPECT_EQ(h.model->versionSummary(), "Live on the App Store, updated " + updatedDateText(kT));
    EXPECT_EQ(h.model->editHelp(), "Change this version’s promotional text and translate it");
    EXPECT_TRUE(h.model->canEdit());
    EXPECT_EQ(h.model->newLanguageBlockedReason(), "Languages are added to a version in preparation.");
    // The ID joins the app, the version, the language and a number. With no app the first three
    // parts are empty but the bars remain.
    EXPECT_EQ(h.model->screenshotsTaskID(), "123|v10|en-US|0");

    // Built from an environment with no callbacks, so reading the summary and the ID must not need
    // any of them.
    ListingModel empty({});
    EXPECT_EQ(empty.versionSummary(), "");
    EXPECT_EQ(empty.screenshotsTaskID(), "|||0");

    Harness demo;
    demo.model->setApp(app("d", true));
    EXPECT_EQ(demo.model->newVersionBlockedReason(),
              "Demo apps use sample data and have no App Store listing.");
    EXPECT_FALSE(demo.model->canEdit());
}

// New Language stays open while the version in preparation lacks any offered language (codes compared
// in any case).
TEST(ListingModel, NewLanguageWhileAnyIsLeft) {
    for (const bool everyOne : {true, false}) {
        // Names the failing round, since both run the same checks.
        SCOPED_TRACE(everyOne);
        ListingSnapshot s = snapshot();
        QList<ListingLocalization> texts;
        // Codes are stored in lower case to differ from the offered spelling. The second round
        // leaves out "vi", and one missing language is enough to keep the action open.
        for (const QString& code : ListingNewLanguageModel::appStoreLocales())
            if (everyOne || code != "vi") texts.append(localization(code.toLower(), "Tally"));
        // Only the list of texts is replaced. Their read time stays, so the entry is still fresh.
        s.texts["v11"].localizations = texts;
        Harness h;
        h.files.insert("123", s);
        h.model->setApp(app("123"));
        ASSERT_EQ(h.model->selectedVersionID(), "v11");
        EXPECT_EQ(h.model->newLanguageBlockedReason(),
                  everyOne ? std::optional<QString>("This version has every language the App Store offers.")
                           : std::nullopt);
    }
}

TEST(ListingModel, UpdatedDateFormat) {
    // Set before the formatting, so the expected hours do not depend on the machine's time zone:
    // 15:07 gives 3:07pm, and six hours earlier gives 9:07am.
    qputenv("TZ", "UTC");
    EXPECT_EQ(updatedDateText(kT), "Mar 5, 2026 at 3:07pm");
    EXPECT_EQ(updatedDateText(kT.addSecs(-6 * 3600)), "Mar 5, 2026 at 9:07am");
}

TEST(ListingModel, WholeReadThenOneFollowUpOfTheSelectedVersion) {
    Harness h;
    // The file lists v11 without its texts, and an hour on the clock is well past the 600 seconds,
    // so setApp starts with a whole-listing read.
    h.files.insert("123", snapshot(false));
    h.now = kT.addSecs(3600);
    h.model->setApp(app("123"));
    EXPECT_EQ(h.model->selectedVersionID(), "v11");
    ASSERT_EQ(h.pending.size(), 1);
    EXPECT_EQ(h.pending.first().read.kind, Read::Kind::listing);

    // The whole-listing read does not hold v11's texts: one follow-up read of it.
    EXPECT_EQ(h.answer(), Read::listing("123", false));
    ASSERT_EQ(h.pending.size(), 1);
    EXPECT_EQ(h.pending.first().read, Read::version("123", "v11"));
    EXPECT_EQ(h.model->lastRead(), Read::version("123", "v11"));
    // A failed follow-up is not tried again. The model stops refreshing, keeps the message and
    // reports which read failed, so that a retry can name it.
    h.answer(QStringLiteral("Server said no"));
    EXPECT_TRUE(h.pending.isEmpty());
    EXPECT_FALSE(h.model->isRefreshing());
    EXPECT_EQ(h.model->failure(), "Server said no");
    ASSERT_EQ(h.failures.size(), 1);
    EXPECT_EQ(h.failures.first().second, Read::version("123", "v11"));
}

TEST(ListingModel, LateReplyOfAnotherAppIsDropped) {
    Harness h;
    h.model->setApp(app("A"));
    ASSERT_EQ(h.pending.size(), 1);
    // The read for A stays in the queue behind the change of app, and the one for B is added after
    // it. The next answer therefore belongs to A.
    h.model->setApp(app("B"));
    EXPECT_EQ(h.pending.size(), 2);
    // Present before A's reply arrives, so that a model which wrongly took that reply for B would
    // have a snapshot to show.
    h.files.insert("A", snapshot());
    h.answer(QStringLiteral("A failed"));
    EXPECT_FALSE(h.model->failure());
    EXPECT_FALSE(h.model->snapshot());
    EXPECT_TRUE(h.model->isRefreshing());  // B's read still runs
    EXPECT_TRUE(h.failures.isEmpty());

    // "Try Again" for A while B is shown reads A in the background and only reports failures.
    h.answer(std::nullopt);
    // Only the signal carries the failure of A. The model's own failure text belongs to the app on
    // show and stays empty.
    h.model->retry(Read::listing("A", false));
    h.answer(QStringLiteral("A failed again"));
    ASSERT_EQ(h.failures.size(), 1);
    EXPECT_EQ(h.failures.first().first, "A failed again");
    EXPECT_FALSE(h.model->failure());
}

TEST(ListingModel, OverlappingReadsKeepRefreshingUntilTheLastEnds) {
    Harness h;
    h.files.insert("123", snapshot());
    h.now = kT.addSecs(3600);
    h.model->setApp(app("123"));                      // whole-listing read
    h.model->readVersion("v11", "123");               // overlapping version read
    h.answer(QStringLiteral("listing read failed"));  // whole-listing read first: ends with a failure
    EXPECT_TRUE(h.model->isRefreshing());
    // The version read is still open, so this call is ignored and the queue keeps its single
    // entry.
    h.model->refresh();  // no third read while one runs
    EXPECT_EQ(h.pending.size(), 1);
    ListingSnapshot withTexts = snapshot();
    withTexts.texts.insert("v11", {kT, {localization("en-US", "Tally 2")}});
    h.files.insert("123", withTexts);
    // The last open read ends here, and only now does the model stop refreshing.
    h.answer();
    EXPECT_FALSE(h.model->isRefreshing());
}

TEST(ListingModel, AwaitedVersionAndRefreshAfterSave) {
    Harness h;
    h.files.insert("123", snapshot());
    h.model->setApp(app("123"));
    // The number a test expects to turn up once the save has reached the listing. Until then no
    // version matches it.
    h.model->setAwaitedVersion(ListingModel::AwaitedVersion{"IOS", "2.1"});
    h.model->refreshAfterSave();
    ListingSnapshot later = snapshot();
    // The listing spells the number "v2.1.0" while the model waits for "2.1". The two must match,
    // so the leading letter and the trailing zero do not count.
    later.versions.append(version("v21", "v2.1.0", "PREPARE_FOR_SUBMISSION"));
    later.texts.insert("v21", {kT, {localization("en-US", "Tally")}});
    h.files.insert("123", later);
    h.answer();
    // The version is selected by the first reply whose listing holds it, and the wait ends at that
    // point.
    EXPECT_EQ(h.model->selectedVersionID(), "v21");
    EXPECT_FALSE(h.model->awaitedVersion());
    // Clears whatever reads the refresh still has open, so the second half starts with an empty
    // queue.
    h.drain();

    // Not found: the selection stays and refreshAfterSave drops the awaited number anyway.
    h.model->setAwaitedVersion(ListingModel::AwaitedVersion{"IOS", "3.0"});
    h.model->refreshAfterSave();
    h.answer();
    // One reply without the version does not end the wait. It ends after the remaining reads have
    // been answered.
    EXPECT_TRUE(h.model->awaitedVersion());
    h.drain();
    EXPECT_EQ(h.model->selectedVersionID(), "v21");
    EXPECT_FALSE(h.model->awaitedVersion());
}

TEST(ListingModel, MissingListingKeyStartsNoRead) {
    Harness h;
    Account account;
    // The key can read analytics reports and nothing else. With no account set, as in the other
    // tests, reads do start, so it is this limited key that holds them back.
    account.keyAccess = QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports};
    h.account = account;
    h.model->setApp(app("123"));
    EXPECT_TRUE(h.model->needsListingKey());
    // There is no saved file either, which would otherwise start a read at once, as it does for
    // app A above.
    EXPECT_TRUE(h.pending.isEmpty());
    EXPECT_EQ(h.model->newVersionBlockedReason(), ListingModel::listingKeyMessage);
}
