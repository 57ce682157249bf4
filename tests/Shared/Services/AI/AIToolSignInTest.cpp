// The sign-in a boxed run works on: a copy in the product's tool home kept in step with the user's
// file. One table of what each side may hold (what the two last agreed on, the user's file, the copy)
// and what the step must leave; the tools' own locks, held by the test as the tools hold them; what
// the tool may leave at the copy's place; an outside reader during many returns; and the copy kept in
// step while its run lives and once more when it has ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <thread>

#include "Services/AI/AIToolSignIn.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/UnsignedToken.h"

using namespace orv;
using Tool = AIToolSandbox::Tool;
using Step = AIToolSignIn::Step;

namespace {

// Codex's auth.json of a ChatGPT account, as the tool writes it.
QByteArray codexSignIn(const QString& account, const QString& refresh) {
    const QJsonObject auth{{"chatgpt_account_id", account}};
    const QJsonObject tokens{
        {"id_token", QString::fromLatin1(orvtest::unsignedToken(
                         {{"email", "u@example.com"}, {"https://api.openai.com/auth", auth}}))},
        {"access_token", QString::fromLatin1(orvtest::unsignedToken({{"exp", 1}}))},
        {"refresh_token", refresh},
        {"account_id", account}};
    return QJsonDocument(QJsonObject{{"OPENAI_API_KEY", QJsonValue::Null}, {"tokens", tokens}}).toJson();
}

QByteArray codexKey(const QString& key) {
    return QJsonDocument(QJsonObject{{"auth_mode", "apikey"}, {"OPENAI_API_KEY", key}}).toJson();
}

QByteArray claudeSignIn(const QString& refresh) {
    const QJsonObject oauth{{"accessToken", "sk-ant-oat01-" + refresh},
                            {"refreshToken", "sk-ant-ort01-" + refresh},
                            {"expiresAt", 1},
                            {"scopes", QJsonArray{"user:inference"}}};
    return QJsonDocument(QJsonObject{{"claudeAiOauth", oauth}}).toJson(QJsonDocument::Compact);
}

QByteArray claudeConfig(const QString& account) {
    return QJsonDocument(QJsonObject{{"oauthAccount", QJsonObject{{"accountUuid", account}}}}).toJson();
}

// Replaces the file as the tools write theirs: a temporary file renamed over it.
void replace(const QString& path, const QByteArray& bytes) {
    orvtest::writeFile(path + ".tmp", bytes);
    ASSERT_EQ(::rename(QFile::encodeName(path + ".tmp").constData(), QFile::encodeName(path).constData()), 0);
}

// A run's tool home, the user's state folder and the tool's own folder, as the box lays them out.
struct World {
    explicit World(Tool tool) : tool(tool) {
        const QString name = tool == Tool::claude ? ".credentials.json" : "auth.json";
        files.tool = tool;
        files.user = root.file("home/.tool/" + name);
        files.copy = root.file("state/tools/tool/" + name);
        files.earlier = root.file("state/store/" + name);
        if (tool == Tool::claude) {
            files.userAccount = root.file("home/.claude.json");
            files.copyAccount = root.file("state/tools/tool/.claude.json");
        }
        QDir().mkpath(root.file("home/.tool"));
        QDir().mkpath(root.file("state/tools/tool"));
    }
    Step sync() { return AIToolSignIn::sync(files, agreed); }
    QByteArray signIn(const QString& account, const QString& refresh) const {
        return tool == Tool::claude ? claudeSignIn(refresh) : codexSignIn(account, refresh);
    }
    // Makes both sides agree on `bytes` (or on no sign-in).
    void agree(const std::optional<QByteArray>& bytes) {
        for (const QString& path : {files.user, files.copy}) {
            QFile::remove(path);
            if (bytes) orvtest::writeFile(path, *bytes);
        }
        ASSERT_EQ(sync(), Step::none);
    }
    std::optional<QByteArray> user() const { return read(files.user); }
    std::optional<QByteArray> copy() const { return read(files.copy); }
    static std::optional<QByteArray> read(const QString& path) {
        if (!QFileInfo::exists(path)) return std::nullopt;
        return orvtest::readFile(path);
    }

    Tool tool;
    orvtest::TempDir root;
    AIToolSignIn::Files files;
    AIToolSignIn::Agreed agreed;
};

TEST(AIToolSignIn, EachChangeGoesTheWayItMayAndTheUserKeepsTheirs) {
    const QByteArray first = codexSignIn("acct-1", "rt-1");
    const QByteArray refreshed = codexSignIn("acct-1", "rt-2");
    const QByteArray outside = codexSignIn("acct-1", "rt-3");
    const QByteArray other = codexSignIn("acct-2", "rt-9");
    struct Case {
        const char* name;
        std::optional<QByteArray> agreed;  // what both held when the run started
        std::optional<QByteArray> user;    // then
        std::optional<QByteArray> copy;
        Step step;
        std::optional<QByteArray> userAfter;
        std::optional<QByteArray> copyAfter;
    } cases[] = {
        {"a refresh made in the box goes back", first, first, refreshed, Step::toUser, refreshed, refreshed},
        {"a refresh made outside reaches the copy", first, outside, first, Step::toCopy, outside, outside},
        {"both refreshed: the user's is kept", first, outside, refreshed, Step::toCopy, outside, outside},
        {"another account never replaces the user's", first, first, other, Step::refused, first, first},
        {"an API key in the box's place of the ChatGPT sign-in", first, first, codexKey("sk-1"),
         Step::refused, first, first},
        {"what is no sign-in never goes back", first, first, "{\"refreshed\": 1}\n", Step::refused, first,
         first},
        {"a cut file never goes back", first, first, refreshed.left(40), Step::refused, first, first},
        {"an emptied copy never goes back", first, first, QByteArray(), Step::refused, first, first},
        {"a copy the box removed takes the user's again", first, first, std::nullopt, Step::refused, first,
         first},
        {"the user signed out outside: the copy goes", first, std::nullopt, first, Step::toCopy, std::nullopt,
         std::nullopt},
        {"the user signed in outside", std::nullopt, first, std::nullopt, Step::toCopy, first, first},
        {"the box keeps no sign-in of its own where the user has none", std::nullopt, std::nullopt, first,
         Step::refused, std::nullopt, std::nullopt},
        {"nor where the user signed out since", first, std::nullopt, refreshed, Step::toCopy, std::nullopt,
         std::nullopt},
        {"a changed API key is another sign-in", codexKey("sk-1"), codexKey("sk-1"), codexKey("sk-2"),
         Step::refused, codexKey("sk-1"), codexKey("sk-1")},
    };
    for (const Case& c : cases) {
        World world(Tool::codex);
        ASSERT_NO_FATAL_FAILURE(world.agree(c.agreed)) << c.name;
        for (const auto& [path, bytes] : {std::pair{world.files.user, c.user}, {world.files.copy, c.copy}}) {
            QFile::remove(path);
            if (bytes) orvtest::writeFile(path, *bytes);
        }
        orvtest::LogCapture log;
        EXPECT_EQ(world.sync(), c.step) << c.name;
        EXPECT_EQ(world.user(), c.userAfter) << c.name;
        EXPECT_EQ(world.copy(), c.copyAfter) << c.name;
        // What the step wrote is private.
        if (world.copy() && (c.step == Step::toCopy || c.step == Step::refused)) {
            EXPECT_EQ(orvtest::modeOf(world.files.copy), 0600u) << c.name;
        }
        if (c.step == Step::toUser) {
            EXPECT_EQ(orvtest::modeOf(world.files.user), 0600u) << c.name;
        }
        if (c.step == Step::refused) {
            EXPECT_TRUE(log.text().contains("names another account or is none")) << c.name;
        }
        // Once done, a step finds both the same.
        if (c.step != Step::none) {
            EXPECT_EQ(world.sync(), Step::none) << c.name;
        }
        // No secret reaches the log.
        EXPECT_FALSE(log.text().contains("rt-")) << c.name;
    }
}

TEST(AIToolSignIn, ClaudeCodesAccountIsTheOneItsConfigurationNames) {
    struct Case {
        const char* name;
        std::optional<QByteArray> userConfig;
        std::optional<QByteArray> boxConfig;
        Step step;
    } cases[] = {
        {"the same account", claudeConfig("acc-1"), claudeConfig("acc-1"), Step::toUser},
        {"another account signed in in the box", claudeConfig("acc-1"), claudeConfig("acc-2"), Step::refused},
        {"the box wrote no account down", claudeConfig("acc-1"), std::nullopt, Step::toUser},
        {"a box configuration that is no JSON", claudeConfig("acc-1"), "{oops", Step::toUser},
    };
    for (const Case& c : cases) {
        World world(Tool::claude);
        if (c.userConfig) orvtest::writeFile(world.files.userAccount, *c.userConfig);
        if (c.boxConfig) orvtest::writeFile(world.files.copyAccount, *c.boxConfig);
        ASSERT_NO_FATAL_FAILURE(world.agree(claudeSignIn("one")));
        orvtest::writeFile(world.files.copy, claudeSignIn("two"));
        EXPECT_EQ(world.sync(), c.step) << c.name;
        EXPECT_EQ(world.user(), c.step == Step::toUser ? claudeSignIn("two") : claudeSignIn("one")) << c.name;
    }
    EXPECT_FALSE(AIToolSignIn::isSignIn(Tool::claude, R"({"claudeAiOauth": {"accessToken": "a"}})"));
    EXPECT_FALSE(AIToolSignIn::isSignIn(Tool::claude, codexSignIn("a", "b")));
    EXPECT_FALSE(AIToolSignIn::isSignIn(Tool::codex, claudeSignIn("a")));
}

// A sign-in an earlier run left (at the copy's own place, or where an earlier version kept it): one
// newer than the user's file, of the same account, is a refresh that never went back, and goes back at
// the first step; an older one, or one of another account, does not. It goes either way.
TEST(AIToolSignIn, ASignInAnEarlierRunLeftGoesBackOnceWhenItIsANewerRefresh) {
    struct Case {
        const char* name;
        QByteArray earlier;
        bool earlierIsNewer;
        bool goesBack;
        bool atTheCopysPlace;
    } cases[] = {
        {"newer, the same account", codexSignIn("acct-1", "rt-2"), true, true, false},
        {"newer, the same account, at the copy's place", codexSignIn("acct-1", "rt-2"), true, true, true},
        {"older", codexSignIn("acct-1", "rt-2"), false, false, false},
        {"older, at the copy's place", codexSignIn("acct-1", "rt-2"), false, false, true},
        {"newer, another account", codexSignIn("acct-2", "rt-2"), true, false, true},
        {"newer, no sign-in", "{}", true, false, false},
    };
    for (const Case& c : cases) {
        World world(Tool::codex);
        if (c.atTheCopysPlace) world.files.earlier = world.files.copy;
        orvtest::writeFile(world.files.user, codexSignIn("acct-1", "rt-1"));
        orvtest::writeFile(world.files.earlier, c.earlier);
        const QString older = c.earlierIsNewer ? world.files.user : world.files.earlier;
        struct timespec times[2] = {{1000, 0}, {1000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(older).constData(), times, 0), 0);
        EXPECT_EQ(world.sync(), Step::toCopy) << c.name;
        const QByteArray expected = c.goesBack ? c.earlier : codexSignIn("acct-1", "rt-1");
        EXPECT_EQ(world.user(), expected) << c.name;
        EXPECT_EQ(world.copy(), expected) << c.name;
        if (!c.atTheCopysPlace) {
            EXPECT_FALSE(QFileInfo::exists(world.files.earlier)) << c.name;
        }
    }
}

TEST(AIToolSignIn, WhatTheToolLeavesAtTheCopysPlaceIsNoSignInAndNeverBlocks) {
    struct Case {
        const char* name;
        std::function<void(const QString& copy, const QString& elsewhere)> plant;
    } cases[] = {
        {"a link to a sign-in elsewhere",
         [](const QString& copy, const QString& elsewhere) { ASSERT_TRUE(QFile::link(elsewhere, copy)); }},
        {"a FIFO", [](const QString& copy,
                      const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(copy).constData(), 0600), 0); }},
        {"a folder", [](const QString& copy, const QString&) { ASSERT_TRUE(QDir().mkdir(copy)); }},
        {"a file past 1 MB",
         [](const QString& copy, const QString&) { orvtest::writeFile(copy, QByteArray(2 << 20, ' ')); }},
    };
    for (const Case& c : cases) {
        World world(Tool::codex);
        ASSERT_NO_FATAL_FAILURE(world.agree(codexSignIn("acct-1", "rt-1")));
        const QString elsewhere = world.root.file("elsewhere.json");
        orvtest::writeFile(elsewhere, codexSignIn("acct-1", "rt-2"));
        QFile::remove(world.files.copy);
        ASSERT_NO_FATAL_FAILURE(c.plant(world.files.copy, elsewhere)) << c.name;
        EXPECT_EQ(world.sync(), Step::refused) << c.name;
        EXPECT_EQ(world.user(), codexSignIn("acct-1", "rt-1")) << c.name;
        EXPECT_EQ(world.copy(), codexSignIn("acct-1", "rt-1")) << c.name;
        EXPECT_FALSE(QFileInfo(world.files.copy).isSymLink()) << c.name;
        EXPECT_EQ(orvtest::readFile(elsewhere), codexSignIn("acct-1", "rt-2")) << c.name;
    }
}

// Two runs beside each other, each with its own copy: one's refresh goes back, and the other's copy,
// older now, takes it rather than going back over it.
TEST(AIToolSignIn, RunsBesideEachOtherNeverGiveAnOlderCopyBack) {
    World first(Tool::codex);
    ASSERT_NO_FATAL_FAILURE(first.agree(codexSignIn("acct-1", "rt-1")));
    AIToolSignIn::Files other = first.files;
    other.copy = first.root.file("state/tools/other/auth.json");
    QDir().mkpath(first.root.file("state/tools/other"));
    AIToolSignIn::Agreed otherAgreed;
    EXPECT_EQ(AIToolSignIn::sync(other, otherAgreed), Step::toCopy);
    orvtest::writeFile(first.files.copy, codexSignIn("acct-1", "rt-2"));
    EXPECT_EQ(first.sync(), Step::toUser);
    EXPECT_EQ(AIToolSignIn::sync(other, otherAgreed), Step::toCopy);
    EXPECT_EQ(first.user(), codexSignIn("acct-1", "rt-2"));
    EXPECT_EQ(World::read(other.copy), codexSignIn("acct-1", "rt-2"));
}

// The user's sign-in kept as a link into a dotfiles folder: read and written at the link's end.
TEST(AIToolSignIn, AUsersLinkedSignInIsWrittenAtTheLinksEnd) {
    World world(Tool::codex);
    const QString dotfile = world.root.file("dotfiles/codex-auth.json");
    orvtest::writeFile(dotfile, codexSignIn("acct-1", "rt-1"));
    ASSERT_TRUE(QFile::link(dotfile, world.files.user));
    EXPECT_EQ(world.sync(), Step::toCopy);
    orvtest::writeFile(world.files.copy, codexSignIn("acct-1", "rt-2"));
    EXPECT_EQ(world.sync(), Step::toUser);
    EXPECT_TRUE(QFileInfo(world.files.user).isSymLink());
    EXPECT_EQ(orvtest::readFile(dotfile), codexSignIn("acct-1", "rt-2"));
}

// The tool's own lock, held by the test as the user's own tool holds it: the step waits for it and
// writes once it is let go; a lock a dead holder left goes stale as the tool's own rule has it.
TEST(AIToolSignIn, TheReturnWaitsForTheToolsOwnLock) {
    for (const Tool tool : {Tool::codex, Tool::claude}) {
        World world(tool);
        ASSERT_NO_FATAL_FAILURE(world.agree(world.signIn("acct-1", "one")));
        orvtest::writeFile(world.files.copy, world.signIn("acct-1", "two"));
        const QString userLock = world.root.file(tool == Tool::claude ? "home/.tool/.storage-write.lock"
                                                                      : "home/.tool/auth.json.lock");
        const QString boxLock = world.root.file(tool == Tool::claude ? "state/tools/tool/.storage-write.lock"
                                                                     : "state/tools/tool/auth.json.lock");
        int held = -1;
        if (tool == Tool::claude) {
            ASSERT_TRUE(QDir().mkdir(userLock));
        } else {
            held = ::open(QFile::encodeName(userLock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_EQ(::flock(held, LOCK_EX), 0);
        }
        std::atomic<bool> done{false};
        Step step = Step::none;
        std::thread syncing([&] {
            step = world.sync();
            done = true;
        });
        // It holds the tool home's lock and waits for the user's.
        const auto boxLocked = [&] {
            if (tool == Tool::claude) return QFileInfo(boxLock).isDir();
            const int fd = ::open(QFile::encodeName(boxLock).constData(), O_RDWR | O_CLOEXEC);
            const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            if (fd >= 0) ::close(fd);
            return locked;
        };
        EXPECT_TRUE(orvtest::waitUntil(boxLocked, 10000));
        EXPECT_FALSE(done);
        EXPECT_EQ(world.user(), world.signIn("acct-1", "one"));
        if (tool == Tool::claude)
            QDir().rmdir(userLock);
        else
            ::close(held);
        syncing.join();
        EXPECT_EQ(step, Step::toUser);
        EXPECT_EQ(world.user(), world.signIn("acct-1", "two"));
        EXPECT_FALSE(QFileInfo::exists(world.root.file("home/.tool/.storage-write.lock")));

        if (tool == Tool::claude) {
            // A lock folder last touched 10 seconds ago is the tool's to take over, and so ours.
            orvtest::writeFile(world.files.copy, world.signIn("acct-1", "three"));
            ASSERT_TRUE(QDir().mkdir(userLock));
            struct timespec times[2] = {{::time(nullptr) - 11, 0}, {::time(nullptr) - 11, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(userLock).constData(), times, 0), 0);
            EXPECT_EQ(world.sync(), Step::toUser);
            EXPECT_EQ(world.user(), world.signIn("acct-1", "three"));
        }
    }
}

// A reader of the user's file beside many returns and refreshes outside never finds it cut or empty.
TEST(AIToolSignIn, AnOutsideReaderNeverSeesACutSignIn) {
    World world(Tool::claude);
    ASSERT_NO_FATAL_FAILURE(world.agree(claudeSignIn("0")));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            QFile file(world.files.user);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.readAll();
            if (!QJsonDocument::fromJson(bytes).isObject()) ++torn;
            ++reads;
        }
    });
    for (int round = 1; round <= 100; ++round) {
        const bool inTheBox = round % 2 == 1;
        ASSERT_NO_FATAL_FAILURE(replace(inTheBox ? world.files.copy : world.files.user,
                                        claudeSignIn(QString::number(round).repeated(round % 7 + 1))));
        ASSERT_EQ(world.sync(), inTheBox ? Step::toUser : Step::toCopy);
    }
    EXPECT_TRUE(orvtest::waitUntil([&] { return reads > 100; }));
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

// While its run lives the copy is kept in step both ways; once the run has gone, its last refresh
// still goes back, without the thread letting it go waiting for that, before the run's folder goes.
TEST(AIToolSignIn, KeptInStepWhileTheRunLivesAndOnceMoreAfter) {
    World world(Tool::codex);
    orvtest::writeFile(world.files.user, codexSignIn("acct-1", "rt-1"));
    std::atomic<bool> letGo{false};
    std::shared_ptr<const void> kept = AIToolSignIn::keep(
        world.files, std::shared_ptr<const void>(nullptr, [&](const void*) { letGo = true; }));
    EXPECT_EQ(world.copy(), codexSignIn("acct-1", "rt-1"));
    replace(world.files.copy, codexSignIn("acct-1", "rt-2"));
    EXPECT_TRUE(orvtest::waitUntil([&] { return world.user() == codexSignIn("acct-1", "rt-2"); }));
    replace(world.files.user, codexSignIn("acct-1", "rt-3"));
    EXPECT_TRUE(orvtest::waitUntil([&] { return world.copy() == codexSignIn("acct-1", "rt-3"); }));
    replace(world.files.copy, codexSignIn("acct-1", "rt-4"));
    EXPECT_FALSE(letGo);
    kept.reset();
    // What the copy's place needs is let go after the last step only.
    EXPECT_TRUE(orvtest::waitUntil([&] { return letGo.load(); }));
    EXPECT_EQ(world.user(), codexSignIn("acct-1", "rt-4"));
    EXPECT_TRUE(AIToolSignIn::settled());
}

}  // namespace
