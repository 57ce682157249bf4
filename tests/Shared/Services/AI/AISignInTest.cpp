// Sign-in and its status through the tools' own commands (the stand-in under a pipe and under a real
// pseudo-terminal), the address found in terminal output, and the fixed texts. And what the tools
// may leave at the files of their state the product reads: a FIFO, a link to a device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "Services/AI/AISignIn.h"
#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/AI/PTYRunner.h"
#include "support/FakeAITools.h"
#include "support/LogCapture.h"

using namespace orv;
using Status = AISignIn::Status;

namespace {

TEST(PTYRunner, SignInAddressIsHttpsOffTheLocalHostAndEndedByWhiteSpace) {
    struct Case {
        const char* output;
        std::optional<QString> expected;
    } cases[] = {
        {"\x1b]8;;https://a.example/x\x07open\x1b]8;;\x07 http://localhost:5454/cb "
         "https://auth.example.com/login?x=1\n",
         "https://auth.example.com/login?x=1"},
        {"visit https://auth.example.com/x", std::nullopt},  // not finished yet
        {"\x1b[1mhttps://auth.example.com/y\x1b[0m\r\n", "https://auth.example.com/y"},
        {"go to http://auth.example.com/plain now\n", std::nullopt},
        {"(https://auth.example.com/z) and https://127.0.0.1:9/x \n", std::nullopt},
        {"'https://auth.example.com/q' then https://[::1]:8/ \n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PTYRunner::signInURL(c.output), c.expected) << c.output;
}

TEST(AISignInTexts, StatusAnswersAndMessages) {
    // The answer has three outcomes: signed in, signed out, and nullopt where the output tells
    // neither. Here a warning line before the JSON is passed over.
    EXPECT_EQ(AISignIn::parseClaudeStatus("warning: x\n{\"loggedIn\":true,\"email\":\"a@b.c\"}"),
              (Status{true, "Signed in as a@b.c"}));
    EXPECT_EQ(AISignIn::parseClaudeStatus("{\"loggedIn\":true}"), (Status{true, std::nullopt}));
    // Only the JSON value true counts: the string "yes" reads as signed out, not as an unreadable
    // answer.
    EXPECT_EQ(AISignIn::parseClaudeStatus("{\"loggedIn\":\"yes\"}"), (Status{false, std::nullopt}));
    // Both braces are there but in the wrong order, so a search from the first { to the last }
    // must not take them for an object.
    EXPECT_EQ(AISignIn::parseClaudeStatus("} nothing {"), std::nullopt);
    EXPECT_EQ(AISignIn::parseCodexStatus("\x1b[2mNot logged in\x1b[0m\n"), (Status{false, std::nullopt}));
    // Colour codes go before the text is matched, and only the line that speaks of the sign-in
    // becomes the note: "extra" is left out.
    EXPECT_EQ(AISignIn::parseCodexStatus("\x1b[32mLogged in using ChatGPT\x1b[0m\nextra"),
              (Status{true, "Logged in using ChatGPT"}));
    EXPECT_EQ(AISignIn::parseCodexStatus("\x1b[0m \n"), std::nullopt);
    // The words "logged in" inside an error line are no sign-in. A match anywhere in the text
    // would wrongly give true here.
    EXPECT_EQ(AISignIn::parseCodexStatus("Error: no credentials stored, logged in nowhere"),
              (Status{false, std::nullopt}));
    EXPECT_EQ(AISignIn::parseCodexStatus("something else"), std::nullopt);
    // An API key is a sign-in; its masked ends stay off the screen.
    EXPECT_EQ(
        AISignIn::parseCodexStatus("API key configured - sk-proj-***abcde\nAuthentication is checked when "
                                   "you send a request.\n"),
        (Status{true, "API key configured"}));
    // A warning printed first must not hide the answer on the line after it, whichever kind of
    // sign-in that line names.
    EXPECT_EQ(AISignIn::parseCodexStatus("WARNING: proceeding, even though we could not create PATH aliases\n"
                                         "API key configured - sk-proj-***abcde\n"),
              (Status{true, "API key configured"}));
    EXPECT_EQ(AISignIn::parseCodexStatus("WARNING: proceeding\nLogged in using ChatGPT\n"),
              (Status{true, "Logged in using ChatGPT"}));
    // Only a key is cut from the line. The bracketed hint holds none, so this line stays whole.
    EXPECT_EQ(AISignIn::parseCodexStatus("API key configured (run codex login to use ChatGPT)"),
              (Status{true, "API key configured (run codex login to use ChatGPT)"}));

    EXPECT_EQ(AISignIn::expiredMessage(AIBackend::claude),
              "Your Claude Code sign-in has expired. Sign in again to keep using Chat.");
    EXPECT_EQ(AISignIn::expiredMessage(AIBackend::openRouter),
              "Your OpenRouter API key is missing or no longer valid. Add a valid key to keep using Chat.");
    EXPECT_EQ(AISignIn::notSignedInMessage(AIBackend::codex),
              "You’re not signed in to Codex. Chat needs it to answer questions.");
    EXPECT_EQ(AISignIn::notSignedInMessage(AIBackend::openRouter),
              "Add an OpenRouter API key to use its models for chats and reports.");
    EXPECT_EQ(AISignIn::expiredTitle(AIBackend::claude), "Claude Code sign-in expired");
    EXPECT_EQ(AISignIn::expiredTitle(AIBackend::openRouter), "OpenRouter API key needs attention");

    // CODEX_HOME stands for the whole .codex folder, not for the home: auth.json then lies
    // directly in it, with no .codex between.
    QProcessEnvironment environment;
    environment.insert("HOME", "/home/u");
    EXPECT_EQ(AISignIn::codexAuthFileURL(environment), "/home/u/.codex/auth.json");
    environment.insert("CODEX_HOME", "/srv/codex");
    EXPECT_EQ(AISignIn::codexAuthFileURL(environment), "/srv/codex/auth.json");
}

// A sign-in kept on this computer is the tool's credentials file, where the tool keeps it: a user
// without one never signed in (an expired sign-in keeps its file).
TEST(AISignInTexts, AStoredSignInIsTheToolsCredentialsFile) {
    orvtest::TempDir home;
    QProcessEnvironment environment;
    environment.insert("HOME", home.path());
    // Nothing but the existence of the file is asked for, so an empty home means no stored sign-in
    // for either tool.
    EXPECT_FALSE(AISignIn::hasStoredSignIn(AIBackend::claude, environment));
    EXPECT_FALSE(AISignIn::hasStoredSignIn(AIBackend::codex, environment));
    // OpenRouter has no such file and counts as stored even with nothing there: its expired
    // message already covers a key that is missing as well as one no longer valid.
    EXPECT_TRUE(AISignIn::hasStoredSignIn(AIBackend::openRouter, environment)) << "its texts say both";
    QDir().mkpath(home.file(".claude"));
    orvtest::writeFile(home.file(".claude/.credentials.json"), "{}");
    QDir().mkpath(home.file(".codex"));
    orvtest::writeFile(home.file(".codex/auth.json"), "{}");
    EXPECT_TRUE(AISignIn::hasStoredSignIn(AIBackend::claude, environment));
    EXPECT_TRUE(AISignIn::hasStoredSignIn(AIBackend::codex, environment));
    // The tools' own folder settings move it.
    environment.insert("CLAUDE_CONFIG_DIR", home.file("elsewhere"));
    // Neither variable's folder exists, so the files still lying in the home must stop counting. A
    // lookup that fell back to the home would return true below.
    environment.insert("CODEX_HOME", home.file("elsewhere"));
    EXPECT_FALSE(AISignIn::hasStoredSignIn(AIBackend::claude, environment));
    EXPECT_FALSE(AISignIn::hasStoredSignIn(AIBackend::codex, environment));
}

class AISignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(home + "/.local");
        QFile::link(tools.binFolder(), home + "/.local/bin");
    }
    // Makes a new resolver on each call and hands out a bare pointer to it, so an Environment is
    // good only until the next call of this method and must not outlive the fixture.
    AISignIn::Environment environment(bool toolsInstalled = true) {
        BinaryResolver::Environment found;
        // The folder "empty" is never created, so the resolver finds no tool there. Only the
        // search changes: a tool that did run would still get the usual home.
        found.home = toolsInstalled ? home : homeDir.file("empty");
        found.systemRoot = homeDir.file("system");
        found.shell = QString("");
        found.searchPath = QString("");
        found.onMainThread = [] { return false; };
        found.codexApplicationCopies = {};
        resolver = std::make_unique<BinaryResolver>(found);
        AISignIn::Environment e;
        e.resolver = resolver.get();
        // Reads the field when it is called, so a test sets key to choose between a missing and a
        // stored OpenRouter key.
        e.openRouterKey = [this] { return key; };
        e.environment = [this](const QString& binary) {
            QProcessEnvironment base = tools.environment();
            base.insert("HOME", home);
            base.remove("TERM");  // the terminal runner sets its own when there is none
            base.insert("CODEX_HOME", home + "/codex-home");
            return AIToolEnvironment::make(std::nullopt, binary, base, home, std::nullopt);
        };
        // Bounds a sign-in whose scripted tool waits for input that never comes: the test then
        // fails after ten seconds instead of hanging.
        e.signInTimeoutSeconds = 10;
        return e;
    }

    orvtest::FakeAITools tools;
    orvtest::TempDir homeDir;
    // Must stay declared after homeDir, which its initializer uses: members are initialized in the
    // order of their declaration.
    QString home = homeDir.file("home");
    std::optional<QString> key;
    std::unique_ptr<BinaryResolver> resolver;
};

TEST_F(AISignInTest, StatusOfEachBackend) {
    tools.setScenario(R"(call
  when auth status --json
  out warning: the config is old
  out {"loggedIn": true, "email": "dev@example.com", "authMethod": "claude.ai"}
call
  when login status
  out \e[32mLogged in using ChatGPT\e[0m
)");
    EXPECT_EQ(AISignIn::status(AIBackend::claude, environment()),
              (Status{true, "Signed in as dev@example.com"}));
    EXPECT_EQ(AISignIn::status(AIBackend::codex, environment()), (Status{true, "Logged in using ChatGPT"}));
    // The status command runs in the user's home, not in whatever folder the test process was
    // started from.
    EXPECT_EQ(tools.log("start")[0].value("cwd").toString(), home);

    // OpenRouter runs nothing: the stored key decides, once the Codex tool is there.
    tools.setScenario("");
    EXPECT_EQ(AISignIn::status(AIBackend::openRouter, environment()), (Status{false, std::nullopt}));
    key = "sk-or-1";
    EXPECT_EQ(AISignIn::status(AIBackend::openRouter, environment()),
              (Status{true, "API key saved in your keyring"}));
    // The key is still set here, yet without the Codex tool the answer is nullopt: unknown, which
    // differs from signed out.
    EXPECT_EQ(AISignIn::status(AIBackend::openRouter, environment(false)), std::nullopt);
    // Relies on setScenario having begun a new log, as the Claude and Codex runs above did leave
    // entries.
    EXPECT_TRUE(tools.log().isEmpty());
}

// A Codex that keeps its sign-in in the keyring is signed in, and Settings says what to change: the
// box's runs ignore the user's configuration and reach no keyring.
TEST_F(AISignInTest, ACodexSignInKeptInTheKeyringSaysWhatToDo) {
    const QString config = home + "/codex-home/config.toml";
    const QString note = AISignIn::keyringNote("~/codex-home/config.toml");
    // authFile decides the "auto" cases: with auth.json present the sign-in is taken to be in the
    // file and there is no note; without it, a tool that says it is signed in must be using the
    // keyring. The setting counts in either quote style and with a trailing comment, but not under
    // a table such as [profiles.x].
    struct Case {
        const char* name;
        const char* config;
        bool authFile;
        std::optional<QString> note;
    } cases[] = {
        {"no configuration", nullptr, true, std::nullopt},
        {"the keyring", "model = \"o3\"\ncli_auth_credentials_store = \"keyring\"  # mine\n", true, note},
        {"auto, signed in to the keyring", "cli_auth_credentials_store = 'auto'\n", false, note},
        {"auto, with a file", "cli_auth_credentials_store = \"auto\"\n", true, std::nullopt},
        {"the file", "cli_auth_credentials_store = \"file\"\n", false, std::nullopt},
        {"a table's key of that name", "[profiles.x]\ncli_auth_credentials_store = \"keyring\"\n", true,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case starts with neither file. The auth.json left by the second case would
        // otherwise turn the third, "auto" without a file, into the fourth, and its note would be
        // missing.
        QFile::remove(config);
        QFile::remove(home + "/codex-home/auth.json");
        if (c.config) orvtest::writeFile(config, c.config);
        if (c.authFile) orvtest::writeFile(home + "/codex-home/auth.json", "{}");
        // The tool gives the same signed-in answer in each case, so only the two files can change
        // the note.
        tools.setScenario("call\n when login status\n out Logged in using ChatGPT\n");
        const std::optional<Status> status = AISignIn::status(AIBackend::codex, environment());
        ASSERT_TRUE(status) << c.name;
        EXPECT_TRUE(status->signedIn) << c.name;
        EXPECT_EQ(status->note, c.note) << c.name;
    }
    // The loop compares with what keyringNote itself returned, so a wrong wording would pass
    // there. The text is spelled out once here.
    EXPECT_EQ(
        note,
        "Codex keeps your sign-in in the keyring, which AI tools can’t reach in their box: add "
        "cli_auth_credentials_store = \"file\" to ~/codex-home/config.toml, then run “codex login” in a "
        "terminal.");
}

// The tool blocks at read-line until the runner answers its prompt with Enter. After the login
// ends, the status command is asked, and its loggedIn decides the result.
TEST_F(AISignInTest, ClaudeSignsInUnderATerminalAnsweringOnlyPressEnter) {
    tools.setScenario(R"(call
  when auth login --claudeai
  out Opening your browser...
  out \e]8;;https://claude.example/oauth?code=1\ahttps://claude.example/oauth?code=1\e]8;;\a
  out https://claude.example/oauth?code=2
  out Press Enter to continue
  read-line
  out Login successful.
call
  when auth status --json
  out {"loggedIn": true}
)");
    QStringList addresses;
    // A nullopt is success; a failed sign-in returns the message to show.
    EXPECT_EQ(AISignIn::signIn(
                  AIBackend::claude, [&](const QString& url) { addresses.append(url); }, environment()),
              std::nullopt);
    // Only the first address is handed on, and once, though it also stands in the hyperlink
    // sequence and a second one (code=2) follows.
    EXPECT_EQ(addresses, QStringList{"https://claude.example/oauth?code=1"});
    EXPECT_EQ(tools.stdinLines(), QStringList{""});  // one Enter
    // The fixture removed TERM, so this value can only have been set on the way to the terminal.
    EXPECT_EQ(tools.log("start")[0].value("env").toObject().value("TERM").toString(), "xterm-256color");
}

TEST_F(AISignInTest, AYesNoQuestionIsLeftToTimeOutShowingTheToolsLastLine) {
    orvtest::LogCapture log;
    tools.setScenario(R"(call
  out Replace the existing credentials? [Y/n]
  read-line
  out answered
)");
    QElapsedTimer timer;
    timer.start();
    // The limit is one second, and the tool would wait at read-line far beyond it, so the return
    // itself shows that the runner stopped it.
    const QString output =
        PTYRunner::runInTerminal(tools.claude(), {"auth", "login", "--claudeai"}, tools.environment(), 1, {});
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(output.contains("answered"));
    // No line at all was sent: a bare Enter would accept the capital Y, the default of such a
    // prompt, and replace the credentials unasked.
    EXPECT_TRUE(tools.stdinLines().isEmpty());
    EXPECT_TRUE(log.text().contains(
        "AI/sign-in: claude stopped at its time limit; its last line: Replace the existing "
        "credentials? [Y/n]"))
        << log.text().toStdString();
}

TEST_F(AISignInTest, CodexSignInNeedsAChangedCredentialsFile) {
    // Both variants report a signed-in status and print the same address twice. They differ only
    // in whether the login writes auth.json.
    const auto scenario = [](bool writesCredentials) {
        return QStringLiteral(
                   "call\n when login status\n out Logged in using ChatGPT\n"
                   "call\n when login\n out Visit https://auth.openai.example/x?y=1 to sign in\n"
                   " out Visit https://auth.openai.example/x?y=1 to sign in\n%1")
            .arg(writesCredentials ? " write-file $HOME/codex-home/auth.json {\"tokens\":1}\n" : "");
    };
    tools.setScenario(scenario(true));
    int reported = 0;
    EXPECT_EQ(AISignIn::signIn(
                  AIBackend::codex,
                  [&](const QString& url) {
                      EXPECT_EQ(url, "https://auth.openai.example/x?y=1");
                      ++reported;
                  },
                  environment()),
              std::nullopt);
    // Two identical lines make one report, so the user's browser isn't opened twice for the same
    // address.
    EXPECT_EQ(reported, 1);

    // Signed in by the status, but the credentials are byte for byte what they were.
    tools.setScenario(scenario(false));
    // The auth.json of the first run still exists, so neither its presence nor a signed-in status
    // is enough. An empty callback is allowed.
    EXPECT_EQ(AISignIn::signIn(AIBackend::codex, {}, environment()), "Sign-in didn’t complete. Try again.");
}

TEST_F(AISignInTest, MissingToolsAndOpenRouter) {
    tools.setScenario("");
    EXPECT_EQ(AISignIn::signIn(AIBackend::openRouter, {}, environment()),
              "Enter the OpenRouter API key in Orvenna.");
    // The tool is looked for before the key is spoken of: without Codex, a key alone would be of
    // no use.
    EXPECT_EQ(AISignIn::signIn(AIBackend::openRouter, {}, environment(false)),
              "Couldn’t find the codex CLI to start sign-in. OpenRouter uses the Codex CLI as its read-only "
              "tool runner. "
              "Install Codex first.");
    EXPECT_EQ(AISignIn::signIn(AIBackend::claude, {}, environment(false)),
              "Couldn’t find the claude CLI to start sign-in. Chat uses the Claude Code CLI. Install it and "
              "sign in by "
              "running “claude” in a terminal.");
    EXPECT_TRUE(tools.log().isEmpty());

    // A status command that never ends is stopped at its limit; a missing one answers nothing.
    tools.setScenario("call\n sleep 600000\n");
    QString seen;
    EXPECT_EQ(PTYRunner::runPiped(tools.codex(), {"login", "status"}, tools.environment(), 0.3,
                                  [&](const QString& text) { seen = text; }),
              "");
    // A program that can't be started gives the same empty text as one that said nothing, from
    // either runner, so callers need no separate failure path.
    EXPECT_EQ(PTYRunner::runPiped(homeDir.file("nothing"), {}, tools.environment(), 5, {}), "");
    EXPECT_EQ(PTYRunner::runInTerminal(homeDir.file("nothing"), {}, tools.environment(), 5, {}), "");
}

// The files of a tool's state that the product reads itself, each with a FIFO or a link to
// /dev/zero in its place (the tool may make either): the read never waits for a writer and never
// takes the device's endless bytes, and what reads it goes on. Codex's credentials, compared before
// and after its sign-in; the manifest of a package an install inside the tool's state depends on,
// read to show the install in the box.
TEST_F(AISignInTest, AFIFOOrADeviceLinkAtAStateFileTheProductReadsIsReadAsNothing) {
    // The install lies inside Codex's own state folder, so the tool can change its files. The
    // manifest names dep as a dependency, which is what leads the product to read dep's manifest
    // too.
    const QString install = home + "/codex-home/packages/standalone/current";
    orvtest::writeFile(install + "/package.json", R"({"name":"codex","dependencies":{"dep":"1"}})");
    orvtest::writeFile(install + "/bin/codex", "#!/bin/sh\n");
    QFile(install + "/bin/codex").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only the folder is made: its package.json is what the loop below plants.
    QDir().mkpath(install + "/node_modules/dep");

    struct StateFile {
        const char* name;
        QString path;
        // Reads it as the product does; true when what reads it went on as it should.
        std::function<bool()> read;
    };
    const StateFile files[] = {
        {"Codex's credentials", home + "/codex-home/auth.json",
         [&] {
             tools.setScenario(
                 "call\n when login status\n out Not logged in\n"
                 "call\n when login\n out Visit https://auth.openai.example/x to sign in\n");
             // The message alone would not show that the sign-in got past its first read of the
             // credentials, so the login command must also have been run.
             const auto outcome = AISignIn::signIn(AIBackend::codex, {}, environment());
             return outcome == "Sign-in didn’t complete. Try again." && tools.runs().contains({"login"});
         }},
        {"the manifest of a dependency in the tool's state", install + "/node_modules/dep/package.json",
         [&] {
             // The dependency's folder must still be listed though its manifest can't be read, or
             // the install would lack a part in the box.
             const auto found = AIToolSandbox::installPaths(install + "/bin/codex", QProcessEnvironment());
             return found.paths.contains(install) && found.paths.contains(install + "/node_modules/dep");
         }},
    };
    for (const StateFile& file : files) {
        for (const char* planted : {"fifo", "device"}) {
            SCOPED_TRACE(std::string(file.name) + ", " + planted);
            // Clears what the previous round planted, as neither mkfifo nor the link replaces an
            // existing file. Removing a link leaves /dev/zero alone.
            QFile::remove(file.path);
            QDir().mkpath(QFileInfo(file.path).path());
            if (QByteArray(planted) == "fifo")
                ASSERT_EQ(::mkfifo(QFile::encodeName(file.path).constData(), 0600), 0);
            else
                ASSERT_TRUE(QFile::link("/dev/zero", file.path));
            // Polled while the reader still runs, so it is atomic. wentOn can be a plain bool
            // because it is looked at only after the join.
            std::atomic<bool> done{false};
            bool wentOn = false;
            // The read gets a thread of its own, so that one stuck in the FIFO can be noticed and
            // released.
            std::thread reader([&] {
                wentOn = file.read();
                done = true;
            });
            // Kept in a variable, not asserted here: leaving the test before the join would
            // destroy a running thread, which ends the whole process.
            const bool returned = orvtest::waitUntil([&] { return done.load(); }, 60000);
            if (!returned) {
                // A reader stuck in the FIFO's open is let go by a writer that comes and goes.
                const int writer = ::open(QFile::encodeName(file.path).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) ::close(writer);
            }
            reader.join();
            EXPECT_TRUE(returned);
            EXPECT_TRUE(wentOn);
        }
    }
}

}  // namespace
