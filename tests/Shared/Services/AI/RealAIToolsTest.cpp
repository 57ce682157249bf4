// The real Claude Code and Codex CLIs (as scripts/setup installs them) through the one-shot path in
// their box, as a user has them: a home laid out as Debian makes it, outside the temporary folders,
// no sign-in, the default settings (other apps' MCP off), the MCP server from the build. Each starts,
// writes its state into the real home and nothing else there, and answers that it is not logged in,
// which the product takes for a sign-in failure. Claude Code starts the MCP server before it finds
// no sign-in: its diagnostics (in its state) show the server answering inside the box.
#include <gtest/gtest.h>

#include <QDir>

#include "Model/AI/AIBackend.h"
#include "Services/AI/AIOneShot.h"
#include "Services/AI/AIToolSandbox.h"
#include "platform/Bubblewrap.h"
#include "platform/LandlockSandbox.h"
#include "support/DebianHome.h"
#include "support/RealAITools.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

class RealAIToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString missing = orvtest::RealAITools::missing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        ASSERT_TRUE(home.isValid());
        orvtest::writeFile(home.file(".local/share/Orvenna/config.json"), R"({"accounts": [], "apps": []})");
    }

    AIOneShot::Outcome run(AIBackend backend, const QString& binary) {
        AIOneShot::Request request;
        request.backend = backend;
        request.binary = binary;
        request.prompt = "Which of my apps grew last week?";
        request.mcpBinary = orvtest::bundleDir() + "/orvenna-mcp";
        request.workingDirectory = work.path();
        request.timeoutSeconds = 120;
        request.purpose = "weekly-report";
        AIOneShot::Environment environment;
        QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
        inherited.insert("HOME", home.path());
        // Claude Code's own account of its start, in its state folder.
        inherited.insert("CLAUDE_CODE_DIAGNOSTICS_FILE", home.file(".claude/diagnostics.jsonl"));
        environment.inherited = inherited;
        environment.home = home.path();
        environment.keepAwake = [](const QString&) { return std::shared_ptr<void>(); };
        return AIOneShot::run(request, environment);
    }

    // The entries that are new or changed since `before`, by relative path.
    QStringList changedSince(const QMap<QString, QString>& before) const {
        QStringList changed;
        const QMap<QString, QString> after = home.picture();
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (before.value(it.key()) != it.value()) changed.append(it.key());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!after.contains(it.key())) changed.append(it.key());
        return changed;
    }

    // Each tool starts in the box, keeps its state and says it is not signed in.
    void expectEachToolStartsInItsBox() {
        struct Case {
            const char* name;
            AIBackend backend;
            QString binary;
            QStringList state;  // what the tool makes of its own
            const char* ownFolder;
        };
        const QString global = orvtest::RealAITools::globalCodexIn(home.path());
        ASSERT_FALSE(global.isEmpty());
        const Case cases[] = {
            {"Claude Code",
             AIBackend::claude,
             orvtest::RealAITools::claude(),
             {".claude.json", ".claude/projects", ".claude/sessions"},
             ".claude"},
            {"Codex, installed in a project",
             AIBackend::codex,
             orvtest::RealAITools::codex(),
             {".codex/state_5.sqlite", ".codex/installation_id", ".codex/tmp"},
             ".codex"},
            {"Codex, installed with --prefix ~/.local",
             AIBackend::codex,
             global,
             {".codex/state_5.sqlite", ".codex/installation_id"},
             ".codex"},
        };
        for (const Case& c : cases) {
            QDir(home.file(".codex")).removeRecursively();
            const QMap<QString, QString> before = home.picture();
            const AIOneShot::Outcome outcome = run(c.backend, c.binary);
            ASSERT_TRUE(outcome.error) << c.name;
            EXPECT_TRUE(outcome.error->contains("Not logged in"))
                << c.name << ": " << outcome.error->toStdString();
            EXPECT_TRUE(AIBackend::isAuthFailure(outcome.error)) << c.name;

            const QStringList changed = changedSince(before);
            for (const QString& made : c.state)
                EXPECT_TRUE(changed.contains(made)) << c.name << ": " << made.toStdString();
            for (const QString& path : changed)
                EXPECT_TRUE(path.startsWith(QLatin1String(c.ownFolder)) ||
                            path.startsWith(".cache/claude-cli-nodejs"))
                    << c.name << " changed " << path.toStdString();
        }

        // Claude Code ran the MCP server, which answered it though other apps are off (a refusal is a
        // failed connection).
        const QString diagnostics =
            QString::fromUtf8(orvtest::readFile(home.file(".claude/diagnostics.jsonl")));
        EXPECT_TRUE(diagnostics.contains("\"mcp_connect_starting\""))
            << diagnostics.right(3000).toStdString();
        EXPECT_FALSE(diagnostics.contains("\"mcp_connect_failed\"")) << diagnostics.right(3000).toStdString();
    }

    orvtest::DebianHome home;
    orvtest::TempDir work;
    orvtest::ScopedEnv dataEnv{"ORVENNA_DATA_DIR", home.file(".local/share/Orvenna").toUtf8()};
};

TEST_F(RealAIToolsTest, InTheBoxEachToolWritesItsStateAndSaysItIsNotSignedIn) {
    if (AIToolSandbox::status().kind != AIToolSandbox::Kind::bubblewrap)
        GTEST_SKIP() << "bubblewrap can't make its box here: "
                     << AIToolSandbox::status().reason.toStdString();
    expectEachToolStartsInItsBox();
}

// Where bubblewrap can't run (a bwrap that fails as it does without user namespaces), on the kernels
// users have (Landlock capped: 6 before path sockets, 4 as Ubuntu 24.04, 2 as Debian 12): the tools'
// runtimes live with the system-call filter and the keeper.
class RealAIToolsUnderLandlock : public RealAIToolsTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        RealAIToolsTest::SetUp();
        if (IsSkipped()) return;
        if (LandlockSandbox::abiVersion() < GetParam()) GTEST_SKIP() << "this kernel's Landlock is older";
        orvtest::writeFile(bin.file("bwrap"),
                           "#!/bin/sh\necho 'bwrap: setting up uid map: Permission denied' >&2\nexit 1\n");
        QFile(bin.file("bwrap")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    orvtest::TempDir bin;
    orvtest::ScopedEnv bwrap{Bubblewrap::programVariable, bin.file("bwrap").toUtf8()};
    orvtest::ScopedEnv landlock{LandlockSandbox::capVariable, QByteArray::number(GetParam())};
};

TEST_P(RealAIToolsUnderLandlock, EachToolWritesItsStateAndSaysItIsNotSignedIn) {
    ASSERT_EQ(AIToolSandbox::status().kind, AIToolSandbox::Kind::landlock);
    expectEachToolStartsInItsBox();
}

INSTANTIATE_TEST_SUITE_P(Versions, RealAIToolsUnderLandlock, ::testing::Values(11, 6, 4, 2));

}  // namespace
