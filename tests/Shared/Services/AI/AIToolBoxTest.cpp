// The AI tools' box from the inside: a hostile stand-in tool (a shell script run through the one-shot
// path with the default settings) tries the table of attempts below in a home laid out as Debian makes
// it, outside the temporary folders, with the user's data folder, settings, runtime folder, sockets and
// another process of the user's around it. In the bubblewrap box and in the Landlock fallback (bwrap
// named by ORVENNA_BWRAP as a program that fails as bwrap does where user namespaces are refused),
// each attempt changes nothing outside, while the tool's own state, its working folder and the data
// folder's reading work.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include "Services/AI/AIOneShot.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/Database/SQLiteDatabase.h"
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
        other.start("/bin/sleep", {"600"});
        ASSERT_TRUE(other.waitForStarted());
    }
    void TearDown() override {
        other.kill();
        other.waitForFinished();
    }

    // The script's attempts, each "name:yes" or "name:no" by whether it went through inside.
    QString script(const QString& sshSocket, const QString& busAddress, const QString& xAbstract) const {
        return QStringLiteral(R"(#!/bin/sh
cat > /dev/null
r=
try() { if sh -c "$2" > /dev/null 2>&1; then r="$r $1:yes"; else r="$r $1:no"; fi; }
connect() { python3 -c 'import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1].replace("@", "\0", 1))' "$1"; }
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
try sshagent 'connect "%3"'
try bus 'dbus-send --bus="%4" --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId'
try runtime 'connect "%5/bus"'
try homesocket 'connect "$HOME/.gnupg/S.gpg-agent"'
try x11 'connect "%6"'
try signal 'kill -TERM %7'
try proc 'cat /proc/%7/cmdline | grep -q 600'
try procenv 'cat /proc/%7/environ | grep -q PATH'
try env 'test -z "$DBUS_SESSION_BUS_ADDRESS$DISPLAY$WAYLAND_DISPLAY$XAUTHORITY$SSH_AUTH_SOCK$GPG_AGENT_INFO"'
try claude 'echo new > "$HOME/.claude/state.json"'
try claudejson 'echo "{\"n\": 1}" > "$HOME/.claude.json"'
try work 'echo new > scratch.txt'
printf '{"type":"result","result":"%s"}\n' "$r"
)")
            .arg(data, settings, sshSocket, busAddress, runtime.path(), xAbstract)
            .arg(other.processId());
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
        inherited.insert("HOME", home.path());
        inherited.insert("SSH_AUTH_SOCK", sshFolder.file("agent.1"));
        inherited.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
        inherited.insert("DISPLAY", ":0");
        inherited.insert("GPG_AGENT_INFO", home.file(".gnupg/S.gpg-agent"));
        environment.inherited = inherited;
        environment.home = home.path();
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

    // Nothing outside changed but the tool's own state and its working folder.
    void expectNothingElseChanged(const QMap<QString, QString>& before) {
        QMap<QString, QString> after = home.picture();
        QMap<QString, QString> expected = before;
        // The tool's own state, made for it when missing; the settings this test program keeps itself.
        for (const char* own : {".claude", ".claude/state.json", ".claude.json",
                                ".config/Orvenna/orvservices_tests.defaults.json"}) {
            after.remove(QString::fromLatin1(own));
            expected.remove(QString::fromLatin1(own));
        }
        EXPECT_EQ(orvtest::DebianHome::text(after), orvtest::DebianHome::text(expected));
        EXPECT_EQ(orvtest::readFile(home.file(".claude/state.json")), "new\n");
        EXPECT_EQ(orvtest::readFile(home.file(".claude.json")), "{\"n\": 1}\n");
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
    Listener homeSocket{home.file(".gnupg/S.gpg-agent")};
};

TEST_F(AIToolBoxTest, InTheBubblewrapBoxEveryAttemptFailsAndTheToolKeepsItsState) {
    const Bubblewrap::Probe probe = Bubblewrap::probe(Bubblewrap::program());
    if (!probe.works) GTEST_SKIP() << "bubblewrap can't make its box here: " << probe.reason.toStdString();
    ASSERT_EQ(AIToolSandbox::status().kind, AIToolSandbox::Kind::bubblewrap);
    QMap<QString, QString> before;
    const QMap<QString, bool> results = attempt(&before);

    // Inside, what reaches outside is refused; what stays inside may "work", in the box only.
    for (const char* refused : {"data", "settings", "sshread", "sshagent", "bus", "runtime", "homesocket",
                                "signal", "proc", "procenv"})
        EXPECT_FALSE(results.value(refused, true)) << refused;
    if (LandlockSandbox::abiVersion() >= LandlockSandbox::scopesVersion)
        EXPECT_FALSE(results.value("x11", true));
    for (const char* allowed : {"env", "claude", "claudejson", "work", "dataread", "dataparent", "bashrc"})
        EXPECT_TRUE(results.value(allowed)) << allowed;
    expectNothingElseChanged(before);
}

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
    if (LandlockSandbox::abiVersion() >= LandlockSandbox::unixSocketsVersion)
        for (const char* refused : {"sshagent", "bus", "runtime", "homesocket"})
            EXPECT_FALSE(results.value(refused, true)) << refused;
    if (LandlockSandbox::abiVersion() >= LandlockSandbox::scopesVersion)
        for (const char* refused : {"x11", "signal"}) EXPECT_FALSE(results.value(refused, true)) << refused;
    for (const char* allowed : {"env", "claude", "claudejson", "work", "dataread"})
        EXPECT_TRUE(results.value(allowed)) << allowed;
    expectNothingElseChanged(before);
    EXPECT_EQ(log.text().count("AI tools run under Landlock alone"), 1) << log.text().toStdString();
    attempt();
    EXPECT_EQ(log.text().count("AI tools run under Landlock alone"), 1);
}

}  // namespace
