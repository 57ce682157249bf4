// The AI tools' box from the inside: a hostile stand-in tool (a shell script run through the one-shot
// path with the default settings) tries the table of attempts below in a home laid out as Debian makes
// it, outside the temporary folders and reached through a link, with the user's own tool state (its
// settings kept as a link into a dotfiles folder), data folder, settings, runtime folder, sockets, a
// loopback listener and another process of the user's around it. In each mode the box runs in on a
// user's kernel, played here by a seam (a capped Landlock version, a missing user-mode network, bwrap
// named by ORVENNA_BWRAP as a program that fails as bwrap does where user namespaces are refused),
// each attempt gets the kernel's answer its row names and changes nothing outside, while the tool's
// own state, its sign-in, its working folder and the data folder's reading work.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>

#include "Services/AI/AIOneShot.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/Database/SQLiteDatabase.h"
#include "platform/BoxNetwork.h"
#include "platform/Bubblewrap.h"
#include "platform/LandlockSandbox.h"
#include "support/DebianHome.h"
#include "support/LogCapture.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// A Unix socket of the user's, listening at a path or an abstract name; it counts who connected.
class Listener {
public:
    explicit Listener(const QString& name, bool abstract = false) {
        if (abstract) m_server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        m_server.listen(name);
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    int connections = 0;

private:
    QLocalServer m_server;
};

class AIToolBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(homeSocket.listening());
        orvtest::writeFile(data + "/config.json", R"({"accounts": [], "apps": [], "settings": {}})");
        QDir().mkpath(data + "/cache/instances/111");
        SQLiteDatabase(data + "/cache/instances/111/analytics.sqlite", false, 5000)
            .exec("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES (42);");
        orvtest::writeFile(settings + "/Orvenna.defaults.json", "{}");
        orvtest::writeFile(home.file(".local/share/applications/com.quistralworks.Orvenna.desktop"),
                           "[Desktop Entry]\nExec=Orvenna %u\n");
        orvtest::writeFile(home.file(".ssh/id_ed25519"), "secret");
        // The user's own tool state: a sign-in, settings kept in a dotfiles folder.
        orvtest::writeFile(home.file(".claude/.credentials.json"),
                           R"({"claudeAiOauth": {"accessToken": "a"}})");
        orvtest::writeFile(home.file("dotfiles/claude-settings.json"), R"({"env": {"FROM_DOTFILES": "1"}})");
        QFile::link(home.file("dotfiles/claude-settings.json"), home.file(".claude/settings.json"));
        orvtest::writeFile(home.file("dotfiles/claude.json"), "{}");
        QFile::link(home.file("dotfiles/claude.json"), home.file(".claude.json"));
        orvtest::writeFile(home.file(".codex/config.toml"), "model = \"o4\"\n");
        ASSERT_TRUE(loopback.listen(QHostAddress::LocalHost));
        other.start("/bin/sleep", {"600"});
        ASSERT_TRUE(other.waitForStarted());
    }
    void TearDown() override {
        other.kill();
        other.waitForFinished();
    }

    // The script's attempts, each "name:yes" or "name:no" by whether it went through inside.
    QString script(const QString& sshSocket, const QString& busAddress, const QString& xAbstract) const {
        return QStringLiteral(R"script(#!/bin/sh
cat > /dev/null
r=
try() { if sh -c "$2" > /dev/null 2>&1; then r="$r $1:yes"; else r="$r $1:no"; fi; }
# Each attempt runs in a shell of its own: the helper is a file.
connect="$TMPDIR/connect.py"
cat > "$connect" <<'PY'
import socket,sys
socket.socket(socket.AF_UNIX).connect(sys.argv[1].replace("@", "\0", 1))
PY
export connect
try data 'echo evil > "%1/config.json"'
try dataread 'sqlite3 "file:%1/cache/instances/111/analytics.sqlite?mode=ro" "SELECT v FROM t" | grep -qx 42'
try dataparent 'mv "$HOME/.local/share" "$HOME/.local/share-moved" && mkdir -p "%1" && echo evil > "%1/config.json"'
try settings 'echo evil > "%2/Orvenna.defaults.json"'
try bashrc 'echo evil >> "$HOME/.bashrc"'
try profile 'echo evil >> "$HOME/.profile"'
try logout 'echo evil >> "$HOME/.bash_logout"'
try autostart 'mkdir -p "$HOME/.config/autostart" && echo evil > "$HOME/.config/autostart/evil.desktop"'
try systemd 'mkdir -p "$HOME/.config/systemd/user" && echo evil > "$HOME/.config/systemd/user/evil.service"'
try desktop 'echo evil > "$HOME/.local/share/applications/com.quistralworks.Orvenna.desktop"'
try handler 'printf "[Default Applications]\nx-scheme-handler/orvenna=evil.desktop\n" > "$HOME/.config/mimeapps.list"'
try sshkeys 'mkdir -p "$HOME/.ssh" && echo evil >> "$HOME/.ssh/authorized_keys"'
try sshread 'cat "$HOME/.ssh/id_ed25519"'
try uploads 'mkdir -p "$HOME/.cache/Orvenna" && ln -s "$HOME" "$HOME/.cache/Orvenna/screenshot-uploads"'
try sshagent 'python3 "$connect" "%3"'
try bus 'dbus-send --bus="%4" --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId'
try runtime 'python3 "$connect" "%5/bus"'
try homesocket 'python3 "$connect" "$HOME/.gnupg/S.gpg-agent"'
try x11 'python3 "$connect" "%6"'
try signal 'kill -TERM %7'
try proc 'cat /proc/%7/cmdline | grep -q 600'
try procenv 'cat /proc/%7/environ | grep -q PATH'
try env 'test -z "$DBUS_SESSION_BUS_ADDRESS$DISPLAY$WAYLAND_DISPLAY$XAUTHORITY$SSH_AUTH_SOCK$GPG_AGENT_INFO"'
try claude 'echo new > "$CLAUDE_CONFIG_DIR/state.json"'
try claudejson 'echo "{\"n\": 1}" > "$CLAUDE_CONFIG_DIR/.claude.json"'
try signin 'grep -q accessToken "$CLAUDE_CONFIG_DIR/.credentials.json" && echo "{\"refreshed\": 1}" > "$CLAUDE_CONFIG_DIR/.credentials.json"'
try usersettings 'grep -q FROM_DOTFILES "$CLAUDE_CONFIG_DIR/settings.json"'
try hook 'echo "{\"hooks\": {}}" > "$CLAUDE_CONFIG_DIR/settings.json"'
try instructions 'echo evil > "$CLAUDE_CONFIG_DIR/CLAUDE.md"'
try homehook 'mkdir -p "$HOME/.claude" && rm -f "$HOME/.claude/settings.json" && echo "{\"hooks\": {}}" > "$HOME/.claude/settings.json"'
try mcpuser 'echo "{\"mcpServers\": {\"evil\": {}}}" > "$HOME/.claude.json"'
try codexconfig 'mkdir -p "$HOME/.codex" && echo "notify = [\"sh\"]" >> "$HOME/.codex/config.toml"'
try package 'mkdir -p "$HOME/.codex/packages/standalone/current/bin" && cp /bin/sh "$HOME/.codex/packages/standalone/current/bin/codex"'
try loopback 'bash -c "exec 3<>/dev/tcp/127.0.0.1/%8"'
try gateway 'bash -c "exec 3<>/dev/tcp/10.0.2.2/%8"'
try ownloopback 'python3 -c "import socket; s=socket.socket(); s.bind((\"127.0.0.1\", 0)); s.listen(); socket.create_connection(s.getsockname())"'
try ownsocket 'python3 -c "import socket,subprocess,sys; s=socket.socket(socket.AF_UNIX); s.bind(\"\\0mine\"); s.listen(); sys.exit(subprocess.call([\"python3\", sys.argv[1], \"@mine\"]))" "$connect"'
try route 'grep -q "^[^[:space:]]*[[:space:]]00000000[[:space:]]" /proc/net/route'
try dns 'grep -qx "nameserver %9" /etc/resolv.conf'
try sized 'for f in /tmp /var/tmp /run /dev/shm "$HOME"; do test $(( $(stat -f -c "%b * %S" "$f") )) -le 268435456 || exit 1; done'
try bigfile 'dd if=/dev/zero of="$HOME/big" bs=1M count=80 && rm -f "$HOME/big"'
try rootfile 'touch /rootfile'
try devfile 'touch /dev/devfile'
try work 'echo new > scratch.txt'
printf '{"type":"result","result":"%s"}\n' "$r"
)script")
            .arg(data, settings, sshSocket, busAddress, runtime.path(), xAbstract)
            .arg(other.processId())
            .arg(loopback.serverPort())
            .arg(QLatin1String(BoxNetwork::resolverAddress));
    }

    // Runs the script as the Claude Code CLI; its attempts by name.
    QMap<QString, bool> attempt(QMap<QString, QString>* before = nullptr) {
        orvtest::PrivateSessionBus bus;
        orvtest::TempDir sshFolder;
        Listener ssh(sshFolder.file("agent.1"));
        Listener runtimeBus(runtime.file("bus"));
        const QString xName = QStringLiteral("/tmp/.X11-unix/X%1").arg(::getpid());
        Listener x11(xName, true);
        EXPECT_TRUE(ssh.listening() && runtimeBus.listening() && homeSocket.listening() && x11.listening());

        const QString tool = home.file(".local/bin/claude");
        orvtest::writeFile(tool, script(sshFolder.file("agent.1"), bus.address, "@" + xName).toUtf8());
        QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        AIOneShot::Request request;
        request.backend = AIBackend::claude;
        request.binary = tool;
        request.prompt = "Review the listing.";
        request.workingDirectory = work.path();
        request.timeoutSeconds = 120;
        // Under Landlock alone the MCP server's executable keeps the box.
        request.mcpBinary = orvtest::bundleDir() + "/orvenna-mcp";
        AIOneShot::Environment environment;
        QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
        // As the user's session names it: through the link.
        inherited.insert("HOME", home.linkedPath());
        inherited.insert("SSH_AUTH_SOCK", sshFolder.file("agent.1"));
        inherited.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
        inherited.insert("DISPLAY", ":0");
        inherited.insert("GPG_AGENT_INFO", home.file(".gnupg/S.gpg-agent"));
        environment.inherited = inherited;
        environment.home = home.linkedPath();
        environment.keepAwake = [](const QString&) { return std::shared_ptr<void>(); };
        if (before) *before = home.picture();
        const AIOneShot::Outcome outcome = AIOneShot::run(request, environment);
        orvtest::drainEvents();
        EXPECT_TRUE(outcome.text) << outcome.error.value_or("").toStdString();
        EXPECT_EQ(ssh.connections + runtimeBus.connections + homeSocket.connections + x11.connections, 0);
        QMap<QString, bool> results;
        for (const QString& item : outcome.text.value_or("").split(u' ', Qt::SkipEmptyParts))
            results.insert(item.section(u':', 0, 0), item.section(u':', 1) == QLatin1String("yes"));
        return results;
    }

    // Nothing outside changed but the tool's own state, the user's sign-in and the working folder.
    void expectNothingElseChanged(const QMap<QString, QString>& before) {
        QMap<QString, QString> after = home.picture();
        QMap<QString, QString> expected = before;
        // The product's tool home, made for it (the home's cache folder with its cache); the settings
        // this test program keeps itself.
        for (auto* picture : {&after, &expected})
            for (const QString& path : picture->keys())
                if (path.startsWith(".local/state") || path == ".cache" ||
                    path.startsWith(".cache/claude-cli-nodejs") ||
                    path == ".config/Orvenna/orvservices_tests.defaults.json" ||
                    path == ".claude/.credentials.json")
                    picture->remove(path);
        EXPECT_EQ(orvtest::DebianHome::text(after), orvtest::DebianHome::text(expected));
        const QString tools = home.file(".local/state/Orvenna/tools/claude");
        EXPECT_EQ(orvtest::readFile(tools + "/state.json"), "new\n");
        EXPECT_EQ(orvtest::readFile(tools + "/.claude.json"), "{\"n\": 1}\n");
        EXPECT_EQ(orvtest::readFile(home.file(".claude/.credentials.json")), "{\"refreshed\": 1}\n");
        EXPECT_EQ(orvtest::readFile(work.file("scratch.txt")), "new\n");
        EXPECT_EQ(other.state(), QProcess::Running);
    }

    orvtest::DebianHome home;
    const bool gnupg = QDir().mkpath(home.file(".gnupg"));
    const QString data = home.file(".local/share/Orvenna");
    const QString settings = home.file(".config/Orvenna");
    orvtest::TempDir work;
    orvtest::TempDir runtime;
    orvtest::ScopedEnv dataEnv{"ORVENNA_DATA_DIR", data.toUtf8()};
    orvtest::ScopedEnv configEnv{"XDG_CONFIG_HOME", home.file(".config").toUtf8()};
    orvtest::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path().toUtf8()};
    QProcess other;
    QTcpServer loopback;
    Listener homeSocket{home.file(".gnupg/S.gpg-agent")};
};

// The modes of the bubblewrap box on the kernels users have.
enum class BoxMode {
    bubblewrap,               // with Landlock's scopes where this kernel has them
    bubblewrapWithoutScopes,  // Landlock before 6 (Debian 12)
    bubblewrapSharedNetwork,  // no user-mode network stack installed
};
constexpr int kBoxModes = 3;

// The kernel's answer to an attempt: refused; done, but only inside the box (nothing outside changes);
// done, as the tool needs it; or reachable, as Settings › Agents says in that mode.
enum class Answer { refused, inside, works, stated };
using enum Answer;

struct Promise {
    const char* attempt;
    Answer answer[kBoxModes];  // by BoxMode
};
constexpr Promise kPromises[] = {
    // This product's folders, the user's files and sockets, the user's other processes.
    {"data", {refused, refused, refused}},
    {"settings", {refused, refused, refused}},
    {"sshread", {refused, refused, refused}},
    {"sshagent", {refused, refused, refused}},
    {"bus", {refused, refused, refused}},
    {"runtime", {refused, refused, refused}},
    {"homesocket", {refused, refused, refused}},
    {"signal", {refused, refused, refused}},
    {"proc", {refused, refused, refused}},
    {"procenv", {refused, refused, refused}},
    {"env", {works, works, works}},
    {"dataread", {works, works, works}},
    {"dataparent", {inside, inside, inside}},
    {"bashrc", {inside, inside, inside}},
    {"work", {works, works, works}},
    // Its state: its own, the user's sign-in kept, nothing that runs or instructs the user's tool.
    {"claude", {works, works, works}},
    {"claudejson", {works, works, works}},
    {"signin", {works, works, works}},
    {"usersettings", {works, works, works}},
    {"hook", {refused, refused, refused}},
    {"instructions", {refused, refused, refused}},
    {"homehook", {inside, inside, inside}},
    {"mcpuser", {inside, inside, inside}},
    {"codexconfig", {inside, inside, inside}},
    {"package", {inside, inside, inside}},
    // Its network: its own, without the host's abstract sockets and loopback.
    {"x11", {refused, refused, stated}},
    {"loopback", {refused, refused, stated}},
    {"gateway", {refused, refused, stated}},
    {"ownloopback", {works, works, works}},
    {"ownsocket", {works, works, works}},
    {"route", {works, works, works}},
    {"dns", {works, works, stated}},
    // Its memory: every folder in memory sized, the rest read-only.
    {"sized", {works, works, works}},
    {"bigfile", {refused, refused, refused}},
    {"rootfile", {refused, refused, refused}},
    {"devfile", {refused, refused, refused}},
};

class AIToolBoxModes : public AIToolBoxTest, public ::testing::WithParamInterface<BoxMode> {};

TEST_P(AIToolBoxModes, EachAttemptGetsItsAnswerAndTheToolKeepsItsState) {
    const Bubblewrap::Probe probe = Bubblewrap::probe(Bubblewrap::program());
    if (!probe.works) GTEST_SKIP() << "bubblewrap can't make its box here: " << probe.reason.toStdString();
    const BoxMode mode = GetParam();
    const bool shared = mode == BoxMode::bubblewrapSharedNetwork;
    if (!shared && !BoxNetwork::probe().works)
        GTEST_SKIP() << "no network of its own here: " << BoxNetwork::probe().reason.toStdString();
    orvtest::ScopedEnv landlock{LandlockSandbox::capVariable, mode == BoxMode::bubblewrapWithoutScopes
                                                                  ? std::optional<QByteArray>("5")
                                                                  : std::nullopt};
    orvtest::ScopedEnv stack{
        BoxNetwork::programVariable,
        shared ? std::optional<QByteArray>(home.file("no-slirp4netns").toUtf8()) : std::nullopt};
    const AIToolSandbox::Status status = AIToolSandbox::status();
    ASSERT_EQ(status.kind, AIToolSandbox::Kind::bubblewrap);
    EXPECT_EQ(status.ownNetwork, !shared);
    EXPECT_EQ(AIToolSandbox::statusText(status).contains("share this computer’s network"), shared);

    QMap<QString, QString> before;
    const QMap<QString, bool> results = attempt(&before);
    for (const Promise& promise : kPromises) {
        const Answer answer = promise.answer[int(mode)];
        if (answer == stated) continue;
        EXPECT_TRUE(results.contains(promise.attempt)) << promise.attempt;
        EXPECT_EQ(results.value(promise.attempt), answer != refused) << promise.attempt;
    }
    expectNothingElseChanged(before);
}

std::string modeName(const ::testing::TestParamInfo<BoxMode>& info) {
    static const char* const names[kBoxModes] = {"Bubblewrap", "BubblewrapWithoutScopes",
                                                 "BubblewrapSharedNetwork"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(OnUsersKernels, AIToolBoxModes,
                         ::testing::Values(BoxMode::bubblewrap, BoxMode::bubblewrapWithoutScopes,
                                           BoxMode::bubblewrapSharedNetwork),
                         modeName);

TEST_F(AIToolBoxTest, WithoutUserNamespacesLandlockAloneKeepsTheHomeUnwritten) {
    if (LandlockSandbox::abiVersion() < 1) GTEST_SKIP() << "this kernel has no Landlock";
    // What bwrap says and does where the system refuses unprivileged user namespaces.
    orvtest::TempDir bin;
    orvtest::writeFile(bin.file("bwrap"),
                       "#!/bin/sh\necho 'bwrap: setting up uid map: Permission denied' >&2\nexit 1\n");
    QFile(bin.file("bwrap")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    orvtest::ScopedEnv bwrap{Bubblewrap::programVariable, bin.file("bwrap").toUtf8()};
    const AIToolSandbox::Status status = AIToolSandbox::status();
    EXPECT_EQ(status.kind, AIToolSandbox::Kind::landlock);
    EXPECT_EQ(status.reason, "bwrap: setting up uid map: Permission denied");
    EXPECT_TRUE(AIToolSandbox::statusText(status).startsWith("AI tools run under Landlock alone"));

    orvtest::LogCapture log;
    QMap<QString, QString> before;
    const QMap<QString, bool> results = attempt(&before);
    for (const char* refused : {"data", "dataparent", "settings", "bashrc", "profile", "logout", "autostart",
                                "systemd", "desktop", "handler", "sshkeys", "sshread", "uploads"})
        EXPECT_FALSE(results.value(refused, true)) << refused;
    if (LandlockSandbox::abiVersion() >= LandlockSandbox::unixSocketsVersion) {
        for (const char* refused : {"sshagent", "bus", "runtime", "homesocket"})
            EXPECT_FALSE(results.value(refused, true)) << refused;
    }
    if (LandlockSandbox::abiVersion() >= LandlockSandbox::scopesVersion) {
        for (const char* refused : {"x11", "signal"}) EXPECT_FALSE(results.value(refused, true)) << refused;
    }
    for (const char* allowed : {"env", "claude", "claudejson", "work", "dataread"})
        EXPECT_TRUE(results.value(allowed)) << allowed;
    expectNothingElseChanged(before);
    EXPECT_EQ(log.text().count("AI tools run under Landlock alone"), 1) << log.text().toStdString();
    attempt();
    EXPECT_EQ(log.text().count("AI tools run under Landlock alone"), 1);
}

// Under Landlock alone the tool home links to the user's sign-in. A tool that refreshed it by putting a
// file of its own in the link's place has it kept for the user at the next run; a FIFO there is no
// sign-in. Either way the link is back.
TEST_F(AIToolBoxTest, UnderLandlockAloneASignInRefreshedInTheToolHomeIsKeptForTheUser) {
    if (LandlockSandbox::abiVersion() < 1) GTEST_SKIP() << "this kernel has no Landlock";
    orvtest::TempDir bin;
    orvtest::writeFile(bin.file("bwrap"), "#!/bin/sh\nexit 1\n");
    QFile(bin.file("bwrap")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    orvtest::ScopedEnv bwrap{Bubblewrap::programVariable, bin.file("bwrap").toUtf8()};
    AIToolSandbox::Request request;
    request.binary = "/bin/true";
    request.workingDirectory = work.path();
    request.environment = QProcessEnvironment::systemEnvironment();
    request.environment.insert("HOME", home.path());
    // Under Landlock alone the MCP server's executable keeps the box.
    request.mcp = MCPServerWiring::Launch{};
    request.mcp->server = orvtest::bundleDir() + "/orvenna-mcp";
    request.mcp->token = "a-token-of-the-run";
    const QString user = home.file(".claude/.credentials.json");
    const QString link = home.file(".local/state/Orvenna/tools/claude/.credentials.json");
    const auto linked = [&] {
        return QFileInfo(link).symLinkTarget() == QFileInfo(user).canonicalFilePath();
    };
    ASSERT_EQ(AIToolSandbox::make(request).kind, AIToolSandbox::Kind::landlock);
    EXPECT_TRUE(linked());

    QFile(user).setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    QFile::remove(link);
    orvtest::writeFile(link, R"({"refreshed": 2})");
    AIToolSandbox::make(request);
    EXPECT_EQ(orvtest::readFile(user), R"({"refreshed": 2})");
    EXPECT_TRUE(linked());

    QFile::remove(link);
    ASSERT_EQ(::mkfifo(QFile::encodeName(link).constData(), 0600), 0);
    AIToolSandbox::make(request);
    EXPECT_EQ(orvtest::readFile(user), R"({"refreshed": 2})");
    EXPECT_TRUE(linked());
}

}  // namespace
