// The sessions a chat resumes, kept between runs: what a run's tool home holds goes back to the store
// only as sessions of the tool's own layout, never through a link, a FIFO or past the bounds, never
// over another chat's session, and a resumed one comes back into the next run's home.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "Services/AI/AIToolSessions.h"
#include "support/TestSupport.h"

using namespace orv;
using Tool = AIToolSandbox::Tool;

namespace {

constexpr const char* kFirst = "0f6c6a1e-6b7a-4f2a-9a51-0a1b2c3d4e5f";
constexpr const char* kOther = "1f6c6a1e-6b7a-4f2a-9a51-0a1b2c3d4e5f";
constexpr const char* kThird = "2f6c6a1e-6b7a-4f2a-9a51-0a1b2c3d4e5f";

QString claudeSession(const char* id, const QString& project = QStringLiteral("-home-u-chat")) {
    return QStringLiteral("projects/%1/%2.jsonl").arg(project, QLatin1String(id));
}

TEST(AIToolSessions, ARunsSessionsGoBackToTheStoreAndNothingElse) {
    orvtest::TempDir home;
    orvtest::TempDir store;
    orvtest::TempDir outside;
    orvtest::writeFile(outside.file("secret"), "secret\n");
    // The store already has another chat's session.
    orvtest::writeFile(store.file(claudeSession(kOther)), "other chat\n");

    orvtest::writeFile(home.file(claudeSession(kFirst)), "new chat\n");
    // What the run may not have kept: another chat's session written over, a session that is a link
    // or a FIFO, a folder on the way that is a link, a file of no session's name, what lies elsewhere.
    orvtest::writeFile(home.file(claudeSession(kOther)), "planted in the other chat\n");
    QDir().mkpath(home.file("projects/-linked"));
    ASSERT_TRUE(QFile::link(outside.file("secret"), home.file(claudeSession(kThird, "-linked"))));
    ASSERT_EQ(
        ::mkfifo(
            QFile::encodeName(home.file(claudeSession("3f6c6a1e-6b7a-4f2a-9a51-0a1b2c3d4e5f"))).constData(),
            0600),
        0);
    ASSERT_TRUE(QFile::link(outside.path(), home.file("projects/-folder-link")));
    orvtest::writeFile(outside.file("4f6c6a1e-6b7a-4f2a-9a51-0a1b2c3d4e5f.jsonl"), "outside\n");
    orvtest::writeFile(home.file("projects/-home-u-chat/memory/MEMORY.md"), "planted\n");
    orvtest::writeFile(home.file("projects/-home-u-chat/notes.jsonl"), "planted\n");
    orvtest::writeFile(home.file("agents/planted.md"), "planted\n");

    AIToolSessions::keep(Tool::claude, home.path(), store.path(), std::nullopt);
    QStringList kept;
    for (const QString& project : QDir(store.file("projects")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& file : QDir(store.file("projects/" + project))
                                       .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            kept.append(project + "/" + file);
    EXPECT_EQ(kept, (QStringList{"-home-u-chat/" + QString(kFirst) + ".jsonl",
                                 "-home-u-chat/" + QString(kOther) + ".jsonl"}));
    EXPECT_EQ(orvtest::readFile(store.file(claudeSession(kFirst))), "new chat\n");
    EXPECT_EQ(orvtest::readFile(store.file(claudeSession(kOther))), "other chat\n");
    EXPECT_EQ(QDir(store.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"projects"});

    // The session a run resumed is its own to change; it comes into the next run's home.
    orvtest::writeFile(home.file(claudeSession(kOther)), "the other chat, a turn on\n");
    AIToolSessions::keep(Tool::claude, home.path(), store.path(), QString(kOther).toUpper());
    EXPECT_EQ(orvtest::readFile(store.file(claudeSession(kOther))), "the other chat, a turn on\n");
    orvtest::TempDir next;
    EXPECT_TRUE(AIToolSessions::copyIn(Tool::claude, store.path(), next.path(), kOther));
    EXPECT_EQ(orvtest::readFile(next.file(claudeSession(kOther))), "the other chat, a turn on\n");
    for (const char* id : {kThird, "../../secret", "not-a-session"})
        EXPECT_FALSE(AIToolSessions::copyIn(Tool::claude, store.path(), next.path(), id)) << id;
}

TEST(AIToolSessions, TheBoundsOfWhatIsKept) {
    orvtest::TempDir store;
    // Codex's layout: by day.
    const auto codexSession = [](int n, const QString& day = QStringLiteral("2026/12/29")) {
        return QStringLiteral(
                   "sessions/%1/rollout-2026-12-29T23-04-58-%2f6c6a1e-6b7a-7a23-aa0f-7acea4f41362.jsonl")
            .arg(day)
            .arg(n);
    };
    {
        // Too large to be a session (a sparse file: nothing is written).
        orvtest::TempDir home;
        orvtest::writeFile(home.file(codexSession(9, "2026/12/28")), "turn\n");
        QFile large(home.file(codexSession(8, "2026/12/28")));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        ASSERT_TRUE(large.resize(AIToolSessions::sessionBytes + 1));
        large.close();
        AIToolSessions::keep(Tool::codex, home.path(), store.path(), std::nullopt);
        EXPECT_EQ(QDir(store.file("sessions/2026/12/28")).entryList(QDir::Files),
                  QStringList{QFileInfo(codexSession(9)).fileName()});
    }
    // At most so many of one run.
    orvtest::TempDir home;
    for (int n = 0; n < AIToolSessions::sessionsKept + 2; ++n)
        orvtest::writeFile(home.file(codexSession(n)), "turn\n");
    AIToolSessions::keep(Tool::codex, home.path(), store.path(), std::nullopt);
    EXPECT_EQ(QDir(store.file("sessions/2026/12/29")).entryList(QDir::Files).size(),
              AIToolSessions::sessionsKept);
    orvtest::TempDir next;
    EXPECT_TRUE(AIToolSessions::copyIn(Tool::codex, store.path(), next.path(),
                                       "0f6c6a1e-6b7a-7a23-aa0f-7acea4f41362"));
    EXPECT_EQ(orvtest::readFile(next.file(codexSession(0))), "turn\n");
}

}  // namespace
