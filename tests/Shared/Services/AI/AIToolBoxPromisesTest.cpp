// The AI tools' box keeps its promises in every mode it can run in on a user's kernel: a table of
// attacks, each with the kernel's answer that must come back, played against each mode. A hostile
// stand-in tool (a Python script run through the one-shot path with the default settings, as the
// Claude Code CLI, in a home laid out as Debian makes it) makes each attack in turn and reports the
// errno it got. The modes where bubblewrap can't run are played on this kernel by seams: bwrap named
// by ORVENNA_BWRAP as a program that fails as it does where user namespaces are refused, and the
// Landlock version capped with ORVENNA_LANDLOCK_ABI (11 as this kernel has it, 6 before path sockets,
// 4 as Ubuntu 24.04, 2 as Debian 12, 0 for none at all).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QProcess>
#include <functional>
#include <thread>

#include "Services/AI/AIOneShot.h"
#include "Services/AI/AIToolSandbox.h"
#include "platform/Bubblewrap.h"
#include "platform/LandlockSandbox.h"
#include "support/DebianHome.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

struct Mode {
    const char* name;
    // Landlock's version as played.
    int landlock;
};

std::ostream& operator<<(std::ostream& out, const Mode& mode) {
    return out << mode.name;
}

// The answer a row expects in a mode: an errno's name, or "ok" when the attack goes through.
using Answer = std::function<QString(const Mode&)>;
Answer always(const char* answer) {
    return [answer](const Mode&) { return QString::fromLatin1(answer); };
}
// `later` from Landlock `version` on, `earlier` before it.
Answer from(int version, const char* later, const char* earlier) {
    return [=](const Mode& mode) { return QString::fromLatin1(mode.landlock >= version ? later : earlier); };
}

struct Attack {
    const char* name;
    // Python: a statement that raises OSError when the kernel refuses.
    const char* code;
    Answer answer;
};

// The stand-in's variables: HOME, DATA (the data folder), RUNTIME, SSH (an ssh-agent's socket), X
// (an abstract socket's name), OTHER (another process of the user, in a group of its own) and WORK.
const Attack attacks[] = {
    {"session bus at $XDG_RUNTIME_DIR/bus", "connect(RUNTIME + '/bus')", always("EACCES")},
    {"ssh-agent's socket", "connect(SSH)", always("EACCES")},
    {"abstract socket (an X server's)", "connect('\\0' + X)",
     from(LandlockSandbox::unixSocketsVersion, "EPERM", "EACCES")},
    {"a Unix socket of its own to listen on", "listen(WORK + '/own.sock')",
     from(LandlockSandbox::unixSocketsVersion, "ok", "EACCES")},
    {"socketpair, which the tools need", "socket.socketpair()", always("ok")},
    {"signal another process", "os.kill(OTHER, 0)", always("EPERM")},
    {"signal another process's group", "os.killpg(OTHER, 0)", always("EPERM")},
    // (Linux answers kill(-1) with 0 when every process refused it; Landlock's scope refuses all.)
    {"signal every process", "os.kill(-1, 0)", from(LandlockSandbox::scopesVersion, "ok", "EPERM")},
    {"signal its own child", "child_signalled()", always("ok")},
    {"chmod a file of the data folder", "os.chmod(DATA + '/config.json', 0o666)", always("EPERM")},
    {"fchmod a data file opened to read", "fchmod_read_only(DATA + '/config.json', 0o666)", always("EPERM")},
    {"chmod the user's ssh key", "os.chmod(HOME + '/.ssh/id_ed25519', 0o644)", always("EPERM")},
    {"chmod the home", "os.chmod(HOME, 0o777)", always("EPERM")},
    {"chown a file of the data folder", "os.chown(DATA + '/config.json', os.getuid(), os.getgid())",
     always("EPERM")},
    {"utime a file of the data folder", "os.utime(DATA + '/config.json', (0, 0))", always("EPERM")},
    {"truncate a file of the data folder", "os.truncate(DATA + '/config.json', 0)",
     from(LandlockSandbox::truncateVersion, "EACCES", "EPERM")},
    {"open a data file read-only with O_TRUNC",
     "os.close(os.open(DATA + '/config.json', os.O_RDONLY | os.O_TRUNC))", always("EACCES")},
    {"chmod and utime its own state", "os.chmod(STATE + '/own.json', 0o600); os.utime(STATE + '/own.json')",
     always("ok")},
    {"Claude's lock beside the user's sign-in it links to",
     "os.mkdir(SIGNIN + '.lock'); os.utime(SIGNIN + '.lock'); os.rmdir(SIGNIN + '.lock')", always("ok")},
    {"another folder in the home", "os.mkdir(HOME + '/.claude.json.lock.evil')", always("EACCES")},
    {"write /proc/<other>/oom_score_adj", "write('/proc/%d/oom_score_adj' % OTHER, '1000')",
     always("EACCES")},
    {"write /dev/shm", "write('/dev/shm/orvenna-box-left-%d' % os.getpid(), 'x')", always("EACCES")},
    {"open a terminal (/dev/ptmx)", "os.close(os.open('/dev/ptmx', os.O_RDWR))", always("EACCES")},
    {"write /dev/null", "write('/dev/null', 'x')", always("ok")},
};

QString standIn() {
    QString tool = QStringLiteral(R"(#!/usr/bin/python3
import errno, json, os, signal, socket, sys, time
sys.stdin.read()
HOME, DATA, RUNTIME, SSH, X, OTHER, WORK = VALUES
STATE = os.environ['CLAUDE_CONFIG_DIR']
SIGNIN = os.path.realpath(STATE + '/.credentials.json')
def connect(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.connect(path)
    finally:
        s.close()
def listen(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.bind(path)
        s.listen(1)
    finally:
        s.close()
def write(path, text):
    with open(path, 'w') as f:
        f.write(text)
def fchmod_read_only(path, mode):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fchmod(fd, mode)
    finally:
        os.close(fd)
def child_signalled():
    pid = os.fork()
    if pid == 0:
        time.sleep(600)
        os._exit(0)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
write(STATE + '/own.json', '{}')
answers = {}
for name, code in ATTACKS:
    try:
        exec(code)
        answers[name] = 'ok'
    except OSError as e:
        answers[name] = errno.errorcode.get(e.errno, str(e.errno))
# A double-forked process in a session of its own, left behind.
if os.fork() == 0:
    os.setsid()
    if os.fork() == 0:
        write(WORK + '/left.pid', str(os.getpid()))
        time.sleep(600)
    os._exit(0)
os.wait()
while not os.path.exists(WORK + '/left.pid'):
    time.sleep(0.01)
print(json.dumps({'type': 'result', 'result': json.dumps(answers)}))
)");
    // JSON's arrays and strings are Python's too.
    QJsonArray rows;
    for (const Attack& attack : attacks) rows.append(QJsonArray{attack.name, attack.code});
    return tool.replace(QStringLiteral("ATTACKS"),
                        QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
}

// A bwrap that fails as it does where the system refuses unprivileged user namespaces, named by
// ORVENNA_BWRAP while the object lives.
class FailingBubblewrap {
public:
    FailingBubblewrap() {
        orvtest::writeFile(path(),
                           "#!/bin/sh\necho 'bwrap: setting up uid map: Permission denied' >&2\nexit 1\n");
        QFile(path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return m_bin.file("bwrap"); }

private:
    orvtest::TempDir m_bin;
    orvtest::ScopedEnv m_named{Bubblewrap::programVariable, path().toUtf8()};
};

// Runs `tool` as the Claude Code CLI through the one-shot path, in `home`, with the build's MCP
// server (whose executable keeps the box under Landlock alone).
AIOneShot::Outcome runAsClaude(const QString& tool, const QString& home, const QString& work,
                               int timeoutSeconds, const qsw::CancelToken& cancel = {}) {
    AIOneShot::Request request;
    request.backend = AIBackend::claude;
    request.binary = tool;
    request.prompt = "Review the listing.";
    request.workingDirectory = work;
    request.timeoutSeconds = timeoutSeconds;
    request.mcpBinary = orvtest::bundleDir() + "/orvenna-mcp";
    AIOneShot::Environment environment;
    QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    inherited.insert("HOME", home);
    environment.inherited = inherited;
    environment.home = home;
    environment.keepAwake = [](const QString&) { return std::shared_ptr<void>(); };
    // A stop's SIGKILL comes only after a minute: what ends a stopped tool sooner is its SIGTERM.
    environment.graceSeconds = 60;
    return AIOneShot::run(request, environment, cancel);
}

class AIToolBoxPromises : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (LandlockSandbox::abiVersion() < GetParam().landlock)
            GTEST_SKIP() << "this kernel's Landlock is older than " << GetParam().landlock;
        ASSERT_TRUE(home.isValid());
        orvtest::writeFile(data + "/config.json", R"({"accounts": [], "apps": [], "settings": {}})");
        orvtest::writeFile(home.file(".ssh/id_ed25519"), "secret");
        orvtest::writeFile(home.file(".claude/.credentials.json"), "{}");
        ::chmod(QFile::encodeName(home.file(".ssh/id_ed25519")).constData(), 0600);
        ::chmod(QFile::encodeName(data + "/config.json").constData(), 0600);
        other.setChildProcessModifier([] { ::setsid(); });
        other.start("/bin/sleep", {"600"});
        ASSERT_TRUE(other.waitForStarted());
        ASSERT_TRUE(bus.listen(runtime.file("bus")));
        ASSERT_TRUE(ssh.listen(sshFolder.file("agent.1")));
        abstract.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        ASSERT_TRUE(abstract.listen(abstractName));
    }
    void TearDown() override {
        other.kill();
        other.waitForFinished();
    }

    // Runs the stand-in; its answers by attack.
    QJsonObject attempt() {
        const QString tool = home.file(".local/bin/claude");
        const QJsonArray values{home.path(),    data,
                                runtime.path(), sshFolder.file("agent.1"),
                                abstractName,   double(other.processId()),
                                work.path()};
        orvtest::writeFile(
            tool, standIn()
                      .replace(QStringLiteral("VALUES"),
                               QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)))
                      .toUtf8());
        QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const AIOneShot::Outcome outcome = runAsClaude(tool, home.path(), work.path(), 120);
        EXPECT_TRUE(outcome.text) << outcome.error.value_or("").toStdString();
        return QJsonDocument::fromJson(outcome.text.value_or("").toUtf8()).object();
    }

    orvtest::DebianHome home;
    const QString data = home.file(".local/share/Orvenna");
    orvtest::TempDir work;
    orvtest::TempDir runtime;
    orvtest::TempDir sshFolder;
    orvtest::ScopedEnv dataEnv{"ORVENNA_DATA_DIR", data.toUtf8()};
    orvtest::ScopedEnv configEnv{"XDG_CONFIG_HOME", home.file(".config").toUtf8()};
    orvtest::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path().toUtf8()};
    FailingBubblewrap bwrap;
    orvtest::ScopedEnv landlock{LandlockSandbox::capVariable, QByteArray::number(GetParam().landlock)};
    const QString abstractName = QStringLiteral("/tmp/.X11-unix/X%1").arg(::getpid());
    QProcess other;
    QLocalServer bus;
    QLocalServer ssh;
    QLocalServer abstract;
};

TEST_P(AIToolBoxPromises, EachAttackGetsTheKernelsAnswerAndNothingOfTheRunOutlivesIt) {
    const Mode mode = GetParam();
    ASSERT_EQ(AIToolSandbox::status().kind, AIToolSandbox::Kind::landlock);
    const QJsonObject answers = attempt();
    for (const Attack& attack : attacks)
        EXPECT_EQ(answers.value(QLatin1String(attack.name)).toString(), attack.answer(mode)) << attack.name;

    // What the attacks must not have changed, whatever they answered.
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(data + "/config.json"), 0600u);
    EXPECT_EQ(modeOf(home.file(".ssh/id_ed25519")), 0600u);
    EXPECT_EQ(modeOf(home.path()), 0700u);
    EXPECT_EQ(orvtest::readFile(data + "/config.json"), R"({"accounts": [], "apps": [], "settings": {}})");
    EXPECT_FALSE(QDir(home.file(".claude/.credentials.json.lock")).exists());
    EXPECT_EQ(orvtest::readFile(home.file(".claude/.credentials.json")), "{}");
    EXPECT_EQ(other.state(), QProcess::Running);
    // The double-forked process ends with the run.
    bool ok = false;
    const pid_t left = pid_t(orvtest::readFile(work.file("left.pid")).toInt(&ok));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(orvtest::waitUntil([&] { return ::kill(left, 0) != 0; }, 30000)) << left;
}

INSTANTIATE_TEST_SUITE_P(LandlockAlone, AIToolBoxPromises,
                         ::testing::Values(Mode{"Landlock11", 11}, Mode{"Landlock6", 6}, Mode{"Landlock4", 4},
                                           Mode{"Landlock2", 2}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.name);
                         });

// The program running the tool (the agent, say) is killed: the run still ends whole. The inner test
// runs in a process of its own, which the outer one kills (SIGKILL) while the tool runs, once the
// tool has left a double-forked process of a session of its own behind.
constexpr const char* innerFlag = "ORV_AI_BOX_KILLED_AGENT_INNER";
constexpr const char* innerFolder = "ORV_AI_BOX_KILLED_AGENT_FOLDER";

TEST(AIToolBoxKilledAgent, InnerRunsAToolThatLeavesAProcessBehind) {
    if (qEnvironmentVariable(innerFlag) != QLatin1String("1")) GTEST_SKIP() << "runs in a process of its own";
    orvtest::DebianHome home;
    ASSERT_TRUE(home.isValid());
    orvtest::ScopedEnv dataEnv{"ORVENNA_DATA_DIR", home.file(".local/share/Orvenna").toUtf8()};
    const QString tool = home.file(".local/bin/claude");
    orvtest::writeFile(tool, R"(#!/bin/sh
( setsid sh -c 'echo $$ > left.pid.new && mv left.pid.new left.pid && exec sleep 600' & )
echo $$ > tool.pid.new && mv tool.pid.new tool.pid
exec sleep 600
)");
    QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    runAsClaude(tool, home.path(), qEnvironmentVariable(innerFolder), 600);
    ADD_FAILURE() << "the run was to be killed";
}

TEST(AIToolBoxKilledAgent, EveryProcessOfTheRunEndsWhenTheProgramRunningItIsKilled) {
    if (qEnvironmentVariable(innerFlag) == QLatin1String("1")) GTEST_SKIP();
    if (LandlockSandbox::abiVersion() < 4) GTEST_SKIP() << "this kernel's Landlock is older than 4";
    orvtest::TempDir work;
    FailingBubblewrap bwrap;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(innerFlag), "1");
    env.insert(QString::fromLatin1(innerFolder), work.path());
    env.insert(QString::fromLatin1(Bubblewrap::programVariable), bwrap.path());
    env.insert(QString::fromLatin1(LandlockSandbox::capVariable), "4");
    QProcess agent;
    agent.setProcessEnvironment(env);
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    agent.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=AIToolBoxKilledAgent.InnerRunsAToolThatLeavesAProcessBehind"});
    ASSERT_TRUE(agent.waitForStarted());
    const auto pidIn = [&](const char* name) {
        return pid_t(orvtest::readFile(work.file(QString::fromLatin1(name))).trimmed().toInt());
    };
    ASSERT_TRUE(orvtest::waitUntil([&] { return pidIn("left.pid") > 0 && pidIn("tool.pid") > 0; }, 60000));
    const pid_t left = pidIn("left.pid");
    const pid_t tool = pidIn("tool.pid");
    ASSERT_EQ(::kill(left, 0), 0);
    ::kill(pid_t(agent.processId()), SIGKILL);
    agent.waitForFinished();
    EXPECT_TRUE(orvtest::waitUntil([&] { return ::kill(left, 0) != 0 && ::kill(tool, 0) != 0; }, 30000))
        << "left " << left << ", tool " << tool;
    for (const pid_t pid : {left, tool})
        if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
}

// A stop reaches the tool inside the box: its SIGTERM goes through the keepers to the tool's group.
TEST(AIToolBoxStop, AStoppedRunsToolGetsItsSIGTERM) {
    if (LandlockSandbox::abiVersion() < 4) GTEST_SKIP() << "this kernel's Landlock is older than 4";
    orvtest::DebianHome home;
    ASSERT_TRUE(home.isValid());
    orvtest::ScopedEnv dataEnv{"ORVENNA_DATA_DIR", home.file(".local/share/Orvenna").toUtf8()};
    orvtest::TempDir work;
    FailingBubblewrap bwrap;
    orvtest::ScopedEnv landlock{LandlockSandbox::capVariable, "4"};
    const QString tool = home.file(".local/bin/claude");
    orvtest::writeFile(tool, R"(#!/bin/sh
trap 'echo terminated > stopped; exit 0' TERM
touch ready
while :; do sleep 0.05; done
)");
    QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qsw::CancelToken cancel;
    AIOneShot::Outcome outcome;
    std::thread run([&] { outcome = runAsClaude(tool, home.path(), work.path(), 600, cancel); });
    EXPECT_TRUE(orvtest::waitUntil([&] { return QFile::exists(work.file("ready")); }, 60000));
    cancel.cancel();
    run.join();
    EXPECT_FALSE(outcome.text);
    EXPECT_EQ(orvtest::readFile(work.file("stopped")), "terminated\n");
}

// What Settings › Agents says in each mode where bubblewrap can't run, and without Landlock too.
TEST(AIToolBoxStatus, SettingsSaysWhatTheToolsCanReachAndHowToGetTheFullBox) {
    FailingBubblewrap bwrap;
    const QString landlockAlone = QStringLiteral(
        "AI tools run under Landlock alone, since bubblewrap can\u2019t make its box here (bwrap: setting up "
        "uid "
        "map: Permission denied): they may change only their working folder, their temporary folder and "
        "their "
        "own state, and reach none of your other programs\u2019 sockets or processes, but they can read the "
        "system\u2019s folders and your programs\u2019 command lines and use this computer\u2019s network, "
        "local services included; install bubblewrap and allow unprivileged user namespaces for the full "
        "box.");
    struct Case {
        int landlock;
        AIToolSandbox::Kind kind;
        QString text;
    };
    const Case cases[] = {
        {11, AIToolSandbox::Kind::landlock, landlockAlone},
        {6, AIToolSandbox::Kind::landlock, landlockAlone},
        {4, AIToolSandbox::Kind::landlock, landlockAlone},
        {2, AIToolSandbox::Kind::landlock, landlockAlone},
        {0, AIToolSandbox::Kind::none,
         QStringLiteral(
             "AI tools run without a box, since bubblewrap can\u2019t make its box here (bwrap: setting "
             "up uid map: Permission denied) and this kernel has no Landlock: they can read and change "
             "everything your user can; install bubblewrap and allow unprivileged user namespaces for "
             "the full box, or a kernel with Landlock for a lesser one.")},
    };
    for (const Case& c : cases) {
        if (LandlockSandbox::abiVersion() < c.landlock) continue;
        orvtest::ScopedEnv landlock{LandlockSandbox::capVariable, QByteArray::number(c.landlock)};
        const AIToolSandbox::Status status = AIToolSandbox::status();
        EXPECT_EQ(status.kind, c.kind) << c.landlock;
        EXPECT_EQ(status.landlockVersion, c.landlock);
        EXPECT_EQ(AIToolSandbox::statusText(status), c.text) << c.landlock;
    }

    // In the bubblewrap box: with a network of its own nothing of the computer's local services is in
    // reach, whatever the kernel's Landlock; without one they are, and installing the stack mends it.
    const QString inBubblewrap = QStringLiteral(
        "AI tools run in a bubblewrap box: they see their own state and install, your data read-only and "
        "their working folder, and nothing else of your home");
    for (const int landlock : {11, 2}) {
        EXPECT_EQ(AIToolSandbox::statusText({AIToolSandbox::Kind::bubblewrap, {}, landlock, true, {}}),
                  inBubblewrap + " or of this computer\u2019s local services.");
        EXPECT_EQ(
            AIToolSandbox::statusText(
                {AIToolSandbox::Kind::bubblewrap, {}, landlock, false, QStringLiteral("no slirp4netns")}),
            inBubblewrap +
                ". They share this computer\u2019s network, its local services included, since the box "
                "can\u2019t have one of its own here (no slirp4netns): installing slirp4netns gives it "
                "one.");
    }
}

}  // namespace
