// The chat store and the data export over a data folder of the test's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QThreadPool>

#include "Model/Metrics/AppMetricsFile.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Services/AI/AIChatStore.h"
#include "app/Services/AI/AIChatTitler.h"
#include "app/Services/AI/AIDataExporter.h"
#include "platform/JsonCoding.h"
#include "support/DailyMetricsBuilders.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// `created` becomes the creation date, the update date and the date of the only message, so a test
// orders its chats through this argument alone. The ID is new on every call: two chats made with
// the same arguments are still different chats.
AIChat makeChat(const QString& appID, const QDateTime& created, const QString& text = "Hi") {
    AIChat chat;
    chat.id = QUuid::createUuid();
    chat.appID = appID;
    chat.title = text;
    chat.createdAt = created;
    chat.updatedAt = created;
    chat.messages = {AIChatMessage{"user", text, created, false}};
    return chat;
}

// In UTC and on a whole second, so the text expected in the file, 2025-05-01T12:34:56Z, does not
// depend on the time zone of the machine.
const QDateTime kStart(QDate(2025, 5, 1), QTime(12, 34, 56), Qt::UTC);

class AIChatStoreTest : public ::testing::Test {
protected:
    // Takes the file name from the store, so a test can look for a chat's file without knowing how
    // the name is spelled. The first test checks that spelling by itself.
    QString chatFile(const QString& appID, const QUuid& id) const {
        return data.file("ai-chats/" + appID + "/" + AIChatStore::fileName(id));
    }
    orvtest::TempDir data;
    orvtest::LogCapture log;
};

TEST_F(AIChatStoreTest, SavesOneFilePerChatAndKeepsTheNewest200) {
    AIChatStore store(data.path());
    QSignalSpy changes(&store, &AIChatStore::historyDidChange);

    // Nothing written for an empty chat or one without an app.
    AIChat empty = makeChat("123", kStart);
    // Clearing the messages is what makes this chat empty; its app ID stays valid, so the missing
    // folder below is due to the messages alone.
    empty.messages.clear();
    store.save(empty);
    AIChat noApp = makeChat("", kStart);
    store.save(noApp);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(data.file("ai-chats/123")));
    EXPECT_TRUE(log.text().contains("AIChatStore: refusing to save a chat with no app"));

    QList<AIChat> saved;
    // The chats are created a minute apart, from 12:34:56 for i = 0 to 15:53:56 for i = 199.
    // `saved.first()` is therefore the oldest, the one that has to give way when the limit is
    // passed.
    for (int i = 0; i < AIChatStore::limit; ++i) {
        saved.append(makeChat("123", kStart.addSecs(i * 60)));
        store.save(saved.last());
    }
    // One signal for each chat written, carrying its app ID. The two refused chats above added
    // nothing to the count.
    EXPECT_EQ(changes.count(), AIChatStore::limit);
    EXPECT_EQ(changes.last().at(0).toString(), "123");
    const QString first = chatFile("123", saved.first().id);
    ASSERT_TRUE(QFileInfo::exists(first));
    EXPECT_EQ(QFileInfo(first).fileName(),
              saved.first().id.toString(QUuid::WithoutBraces).toUpper() + ".json");
    // The mask leaves the permission bits only. The chat file is readable and writable by its
    // owner alone, and both folders above it can be entered by the owner alone.
    EXPECT_EQ(orvtest::modeOf(first) & 0777, 0600u);
    EXPECT_EQ(orvtest::modeOf(data.file("ai-chats")) & 0777, 0700u);
    EXPECT_EQ(orvtest::modeOf(data.file("ai-chats/123")) & 0777, 0700u);
    const QByteArray bytes = orvtest::readFile(first);
    EXPECT_TRUE(bytes.contains("\"createdAt\": \"2025-05-01T12:34:56Z\""));
    EXPECT_LT(bytes.indexOf("\"appID\""), bytes.indexOf("\"createdAt\""));

    // The saves went to a read of the folder started by the first; it has reached the cache.
    ASSERT_TRUE(orvtest::waitUntil([&] { return store.cachedChats("123").has_value(); }));
    EXPECT_EQ(store.cachedChats("123")->size(), AIChatStore::limit);
    // The 201st, newer than the rest, pushes out the oldest-created.
    store.save(makeChat("123", kStart.addDays(1)));
    // With 201 chats for a limit of 200, the one created at 12:34:56 goes, and its file with it,
    // not just its entry in the list.
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(store.load("123").size(), AIChatStore::limit);
    // QDir::count() includes "." and "..", hence the 2 taken off: 202 entries stand for 200 chat
    // files.
    EXPECT_EQ(QDir(data.file("ai-chats/123")).count() - 2, uint(AIChatStore::limit));
    // One older than the 200 newest is written and removed again at once.
    const AIChat old = makeChat("123", kStart.addDays(-1));
    store.save(old);
    EXPECT_FALSE(QFileInfo::exists(chatFile("123", old.id)));

    // Saving again replaces the chat in place, ordered by creation, not by saving.
    AIChat again = saved[100];
    // The new message is dated two days on, but `createdAt` is unchanged, so the chat must keep
    // its old place in the list.
    again.messages.append(AIChatMessage{"assistant", "Hello", kStart.addDays(2), false});
    store.save(again);
    const QList<AIChat> listed = store.load("123");
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const AIChat& c) { return c.id == again.id; }),
              1);
    // The list runs from the newest to the oldest: index 0 is the chat of the next day, index 1 is
    // `saved[199]`, and so `saved[100]` is at index 100, which is 200 - 100.
    EXPECT_EQ(listed[listed.size() - 100], again);
    // A fresh store reads the same list back from the files.
    EXPECT_EQ(AIChatStore(data.path()).load("123"), listed);
    EXPECT_EQ(store.chat(again.id, "123"), again);
}

// Fills one app's folder with a good chat and four files that must not be listed: a text file, a
// chat without messages, cut-off JSON, and a chat with a date in another form.
TEST_F(AIChatStoreTest, ReadsOnlyValidChatsAndLogsABrokenFileOnce) {
    AIChatStore writer(data.path());
    const AIChat good = makeChat("7", kStart);
    writer.save(good);
    AIChat empty = makeChat("7", kStart);
    // `save()` writes nothing for a chat without messages, so this one is put in the folder
    // directly. Its name and its JSON are in order; only the empty message list keeps it out.
    empty.messages.clear();
    orvtest::writeFile(data.file("ai-chats/7/notes.txt"), "x");
    orvtest::writeFile(data.file("ai-chats/7/" + AIChatStore::fileName(empty.id)),
                       json::writeDocument(empty.toJson()));
    orvtest::writeFile(data.file("ai-chats/7/broken.json"), "{");
    AIChat fractional = makeChat("7", kStart);
    QJsonObject odd = fractional.toJson();
    // Fractions of a second are not accepted: the store writes whole seconds, and a file with
    // 56.250 is left out although the rest of it is a valid chat.
    odd.insert("createdAt", "2025-05-01T12:34:56.250Z");
    orvtest::writeFile(data.file("ai-chats/7/" + AIChatStore::fileName(fractional.id)),
                       json::writeDocument(odd));

    // A second store has nothing in memory from `writer`, so its list has to come from the files.
    AIChatStore store(data.path());
    EXPECT_EQ(store.load("7"), QList<AIChat>{good});
    EXPECT_EQ(store.load("7"), QList<AIChat>{good});
    // Two lines after two loads, though four files were passed over each time: some are skipped
    // silently, and loading again does not repeat the complaint.
    EXPECT_EQ(log.text().count("AIChatStore: couldn\u2019t read "), 2);
    EXPECT_TRUE(QFileInfo::exists(data.file("ai-chats/7/broken.json")));
    EXPECT_TRUE(store.load("999").isEmpty());
    // The app ID becomes a folder name within a path. One with path parts in it gets an empty
    // list, like an unknown app, and not the chats of app 7.
    EXPECT_TRUE(store.load("../7").isEmpty());
}

TEST_F(AIChatStoreTest, DeleteAndSweep) {
    AIChatStore store(data.path());
    const AIChat a = makeChat("1", kStart), b = makeChat("1", kStart.addSecs(1)), c = makeChat("2", kStart);
    for (const AIChat& chat : {a, b, c}) store.save(chat);
    // Set up after the three saves, so that it counts only what removing and sweeping announce.
    QSignalSpy changes(&store, &AIChatStore::historyDidChange);
    // Removing no chats is not a change and must not be announced.
    store.remove({}, "1");
    EXPECT_EQ(changes.count(), 0);
    QFile::remove(chatFile("1", a.id));  // already gone: still forgotten and announced
    store.remove({a.id}, "1");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(store.load("1"), QList<AIChat>{b});

    orvtest::writeFile(data.file("ai-chats/stray.txt"), "x");
    // The argument names the apps to keep: app 1 loses its folder and its cached list, app 2 is
    // untouched.
    store.sweepOrphaned({"2"});
    EXPECT_FALSE(QFileInfo::exists(data.file("ai-chats/1")));
    EXPECT_TRUE(store.load("1").isEmpty());
    EXPECT_EQ(store.load("2"), QList<AIChat>{c});
    // With no app to keep, every app folder goes. The loose file stays, because the sweep removes
    // folders only.
    store.sweepOrphaned({});
    EXPECT_EQ(QDir(data.file("ai-chats")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"stray.txt"});
    EXPECT_TRUE(store.load("2").isEmpty());
    // Still the one signal from `remove()`: a sweep drops chats without announcing it through
    // `historyDidChange`.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(log.text().contains("AIChatStore: dropping orphaned chats for app-"));
}

// Views read through request(): the folder is read on a worker, and what is saved or deleted while
// it runs is laid over its result; the sweep drops a read of an app no longer tracked.
TEST_F(AIChatStoreTest, ReadsOnAWorkerAndKeepsWhatChangedMeanwhile) {
    const AIChat a = makeChat("1", kStart), b = makeChat("1", kStart.addSecs(1)),
                 other = makeChat("2", kStart);
    {
        AIChatStore writer(data.path());
        for (const AIChat& chat : {a, b, other}) writer.save(chat);
    }
    orvtest::writeFile(data.file("ai-chats/1/broken.json"), "{");
    // Starts with an empty cache, so the first request has to go to the folder.
    AIChatStore store(data.path());
    QSignalSpy loaded(&store, &AIChatStore::chatsLoaded);
    store.request("1");
    // A second request while the first is still being read joins it; `chatsLoaded` comes once
    // below, not twice.
    store.request("1");
    EXPECT_FALSE(store.cachedChats("1"));
    // Three kinds of change are made during the read: `b` is replaced, `c` is added and `a` is
    // deleted. The worker may have seen the folder before or after each of them, and the result
    // has to be the same.
    AIChat edited = b;
    edited.title = "Edited";
    const AIChat c = makeChat("1", kStart.addSecs(2));
    store.save(edited);
    store.save(c);
    store.remove({a.id}, "1");
    // App 2 is being read when the sweep keeps only app 1, so its result must be dropped on
    // arrival: no signal and no cached list.
    store.request("2");
    store.sweepOrphaned({"1"});
    EXPECT_EQ(loaded.count(), 0);  // never inline

    // Both steps are needed. Waiting ends the workers, but their results reach the store only when
    // this thread handles its events.
    QThreadPool::globalInstance()->waitForDone();
    orvtest::drainEvents();
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(), "1");
    // Newest first: `c` at two seconds, then the edited `b` at one. `a` must not come back, even
    // if the worker had read its file before it was deleted.
    EXPECT_EQ(store.cachedChats("1"), (QList<AIChat>{c, edited}));
    EXPECT_FALSE(store.cachedChats("2"));
    EXPECT_EQ(log.text().count("AIChatStore: couldn\u2019t read broken.json"), 1);
    // Read once: asking again answers from memory.
    store.request("1");
    QThreadPool::globalInstance()->waitForDone();
    orvtest::drainEvents();
    EXPECT_EQ(loaded.count(), 1);
}

TEST(AIChatTitlerTest, NoModelNoTitleAndGuessesAreCleaned) {
    EXPECT_FALSE(AIChatTitler::isAvailable());
    EXPECT_FALSE(AIChatTitler::title("Q", "A"));
    QString asked;
    const auto model = [&](const QString& answer) {
        return [&asked, answer](const QString& prompt) -> std::optional<QString> {
            asked = prompt;
            return answer;
        };
    };
    EXPECT_EQ(AIChatTitler::title(QString(5000, 'q'), "A", model("\u201CDownloads in May.\u201D")),
              "Downloads in May");
    // The line break before and the blank line after enclose the question, so this matches exactly
    // 1500 characters of the 5000, not merely at least that many.
    EXPECT_TRUE(asked.contains(":\n" + QString(1500, 'q') + "\n\nThe answer they got:\nA"));
    EXPECT_TRUE(
        asked.startsWith("Name this conversation between an app developer and an App Store analytics "
                         "assistant.\n\nTheir question:\n"));
    EXPECT_FALSE(AIChatTitler::title("Q", "A", model("New chat")));
    EXPECT_FALSE(AIChatTitler::title("Q", "A", model("?!")));
    // 60 characters are cut to 48 and an ellipsis is added, which makes a title of 49.
    EXPECT_EQ(AIChatTitler::title("Q", "A", model(QString(60, 'x'))), QString(48, 'x') + QChar(0x2026));
}

class AIDataExporterTest : public ::testing::Test {
protected:
    // `metricsFile` set to false leaves an app that is tracked but has no metrics yet; `daily` is
    // then ignored.
    void track(const char* id, bool metricsFile, const orv::DailyMetricsByDay& daily) {
        TrackedApp app;
        app.id = id;
        app.name = QString("App ") + id;
        app.currency = "USD";
        app.accountID = QUuid::createUuid();
        store.addApp(app);
        if (!metricsFile) return;
        AppMetricsFile file;
        file.generatedAt = QDateTime::currentDateTimeUtc();
        file.daily = daily;
        orvtest::writeFile(data.file(QStringLiteral("metrics/%1.json").arg(id)),
                           json::writeDocument(file.toJson()));
        // The file was written without the store's knowledge, so it has to be told that what it
        // holds for this app is out of date.
        store.invalidateMetrics(id);
    }
    // Makes all its requests before any event is handled, so the later ones meet a run already
    // under way. Every request must still get its own callback, and `isRunning()` must be false
    // once they have come.
    void runExport(int requests = 1) {
        int done = 0;
        for (int i = 0; i < requests; ++i) exporter.exportData(&context, [&] { ++done; });
        EXPECT_EQ(done, 0);  // never inline
        EXPECT_TRUE(exporter.isRunning());
        ASSERT_TRUE(orvtest::waitUntil([&] { return done == requests; }));
        EXPECT_FALSE(exporter.isRunning());
    }
    QString file(const QString& name) const { return data.file("ai-context/" + name); }

    orvtest::TempDir data;
    orvtest::LogCapture log;
    // The order of these members matters: the store uses the notification center and the exporter
    // uses the store, so each is built after what it needs and destroyed before it.
    NotificationCenter notifications;
    DataStore store{DataStore::Program::application, data.path(), notifications};
    AIDataExporter exporter{store};
    QObject context;
};

TEST_F(AIDataExporterTest, WritesAppsAndDailyFilesAndSweepsTheRest) {
    orvtest::writeFile(file("999/daily.csv"), "old");
    orvtest::writeFile(file("notes.txt"), "keep");
    runExport();
    EXPECT_EQ(orvtest::readFile(file("apps.json")).trimmed(), "[\n]");
    EXPECT_FALSE(QFileInfo::exists(file("999")));
    EXPECT_TRUE(QFileInfo::exists(file("notes.txt")));
    EXPECT_EQ(log.text().count("AI: dropping orphaned export for app-"), 1);

    // Three states of an app: metrics for one day, a metrics file without days, and no metrics
    // file.
    track("1", true, {{"2025-05-01", orvtest::dayMetrics({{"impressions", 3}})}});
    track("2", true, {});
    track("3", false, {});
    // App 1 is tracked, so its folder stays, but a file that the export does not write itself must
    // go from it.
    orvtest::writeFile(file("1/by_source.csv"), "old");
    runExport(2);  // two requests, one run
    const QJsonArray apps = json::parseDocument(orvtest::readFile(file("apps.json"))).toArray();
    ASSERT_EQ(apps.size(), 3);
    // QJsonObject returns its keys sorted, so this checks which fields are exported, not their
    // order in the file. The account ID that `track()` sets is not among them.
    EXPECT_EQ(apps[0].toObject().keys(), (QStringList{"currency", "events", "id", "name"}));
    const QStringList lines = QString::fromUtf8(orvtest::readFile(file("1/daily.csv"))).split('\n');
    EXPECT_TRUE(lines[1].startsWith("2025-05-01,3,"));
    EXPECT_FALSE(QFileInfo::exists(file("1/by_source.csv")));
    // A metrics file without days: the header alone.
    EXPECT_EQ(orvtest::readFile(file("2/daily.csv")).count('\n'), 1);
    // Not live yet: no folder at all.
    EXPECT_FALSE(QFileInfo::exists(file("3")));
    EXPECT_EQ(orvtest::modeOf(file("1/daily.csv")) & 0777, 0600u);
    EXPECT_EQ(orvtest::modeOf(file("2")) & 0777, 0700u);
    EXPECT_EQ(orvtest::modeOf(data.file("ai-context")) & 0777, 0700u);

    // An app that lost its data loses its daily.csv.
    QFile::remove(data.file("metrics/2.json"));
    store.invalidateMetrics("2");
    runExport();
    EXPECT_FALSE(QFileInfo::exists(file("2/daily.csv")));
    EXPECT_TRUE(QFileInfo::exists(file("1/daily.csv")));
}

}  // namespace
