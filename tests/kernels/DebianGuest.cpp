/*
 * Runs a program in a qemu virtual machine that boots its own kernel over this machine's root,
 * mounted read-only, and brings back its exit status, console and files. DebianGuest::run packs
 * busybox, the needed modules and a shell script as /init into an initramfs, boots it and follows
 * the serial console until the marker of a running program appears and then until qemu ends. The
 * results come back through a second, writable share. Whether KVM is worth trying is remembered
 * for the whole process, so later runs go straight to emulation once KVM has stayed silent.
 */
#include "DebianGuest.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <functional>

#include "support/TestSupport.h"

namespace orvtest {

namespace {

// Only the end of the console is kept, so a guest that prints without pause can't fill the memory.
constexpr qsizetype kConsoleBytes = 64 * 1024;
// The most that is read of each result file; the rest of a longer one is dropped.
constexpr qint64 kFileBytes = 4 * 1024 * 1024;
// Under KVM the kernel prints its first line within a second; a KVM that boots no such guest (as this
// machine's, which boots only paravirtual ones) prints nothing at all.
constexpr int kKvmFirstWordMs = 8000;
// A boot takes 10-27 s under TCG; the limit leaves room for a loaded machine with two cores.
constexpr int kBootLimitMs = 180000;
// Counted from the moment the program is seen running, separately from the boot's limit.
constexpr int kRunLimitMs = 600000;
// The text that ends the boot phase. The first stage's own messages share the prefix but not the
// next word, so neither its "booted" line nor its failures count as a running program.
constexpr const char* kBooted = "orv-guest: running ";
// The modules the first stage loads (each after those it depends on): the PCI transport of virtio,
// 9p over it for the shares, overlay for the writable layer, tun for the box's own network.
const QStringList kModules = {"virtio_pci", "9pnet_virtio", "9p", "overlay", "tun"};

// A variable that is set but empty counts as unset. The "/root" is added in both cases, so the
// variable names the folder above the unpacked files.
QString folder() {
    const QString named = qEnvironmentVariable("ORVENNA_BOX_KERNEL_DIR");
    return (named.isEmpty() ? QStringLiteral("/var/cache/orvenna-box-kernel") : named) + "/root";
}

QString qemu() {
    return QStandardPaths::findExecutable(QStringLiteral("qemu-system-x86_64"));
}

// Single quotes for the first stage's shell.
QString quoted(const QString& text) {
    // A quote inside the text closes the string, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    return "'" + QString(text).replace(u'\'', QStringLiteral("'\\''")) + "'";
}
// An empty list gives an empty text, which leaves the script's for loop with nothing to go
// through.
QString quoted(const QStringList& words) {
    QStringList all;
    for (const QString& word : words) all.append(quoted(word));
    return all.join(u' ');
}

// A newc archive, as the kernel unpacks an initramfs.
class Cpio {
public:
    // The high bits of the mode give the kind of entry: 040000 a folder, 0100000 a regular file,
    // 020000 a character device.
    void folder(const QString& name) { entry(name, 040755, {}); }
    void file(const QString& name, const QByteArray& bytes, unsigned mode) {
        entry(name, 0100000 | mode, bytes);
    }
    void characterDevice(const QString& name, unsigned mode, unsigned major, unsigned minor) {
        entry(name, 020000 | mode, {}, major, minor);
    }
    // The trailer marks the archive's end, so call this once and add nothing after it.
    QByteArray finish() {
        entry(QStringLiteral("TRAILER!!!"), 0, {});
        return m_bytes;
    }

private:
    // Writes one entry: the magic, 13 fields of 8 hex digits each, the name with its closing zero
    // byte, and the content. A file of mode 0755 has the mode field 000081ed.
    void entry(const QString& name, unsigned mode, const QByteArray& bytes, unsigned major = 0,
               unsigned minor = 0) {
        const QByteArray path = QFile::encodeName(name);
        const unsigned fields[] = {
            ++m_inode, mode, 0,     0,     mode & 040000 ? 2u : 1u,   0, unsigned(bytes.size()),
            0,         0,    major, minor, unsigned(path.size() + 1), 0};
        m_bytes += "070701";
        for (const unsigned field : fields) m_bytes += QByteArray::number(field, 16).rightJustified(8, '0');
        m_bytes += path + '\0';
        // Name and content each have to end on a multiple of 4. The header is 6 + 13 * 8 = 110
        // bytes, so after "init" and its zero byte, 115 in all, one more byte follows. Counting
        // from the archive's start works because every entry starts aligned.
        pad();
        m_bytes += bytes;
        pad();
    }
    void pad() {
        while (m_bytes.size() % 4) m_bytes += '\0';
    }
    QByteArray m_bytes;
    unsigned m_inode = 0;
};

// The modules' files in an order insmod takes them: each after what its .modinfo says it depends on.
QStringList moduleFiles(const QString& modules, QString& error) {
    QMap<QString, QString> byName;
    QDirIterator it(modules, {QStringLiteral("*.ko")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // File names may have a dash where dependency lists have an underscore, so both sides are
        // brought to underscores before they are compared.
        byName.insert(info.completeBaseName().replace(u'-', u'_'), info.filePath());
    }
    QStringList ordered;
    QSet<QString> seen;
    const std::function<bool(const QString&)> add = [&](const QString& name) {
        if (seen.contains(name)) return true;
        // Marked before its dependencies are followed, so modules that name each other can't
        // recurse without end.
        seen.insert(name);
        const QString path = byName.value(name);
        const QByteArray bytes = readFile(path);
        if (bytes.isEmpty()) {
            error = "no module " + name + " in " + modules;
            return false;
        }
        // The length is given because the leading zero byte would otherwise end the literal. That
        // byte makes the match start at a field's beginning, not inside another field.
        const qsizetype at = bytes.indexOf(QByteArray("\0depends=", 9));
        if (at >= 0) {
            const qsizetype from = at + 9;
            for (const QByteArray& needed : bytes.mid(from, bytes.indexOf('\0', from) - from).split(','))
                if (!needed.isEmpty() && !add(QString::fromLatin1(needed).replace(u'-', u'_'))) return false;
        }
        // Added only after its dependencies: for a module a with "depends=b,c" the order is b, c,
        // a. An empty list splits into one empty name, which is skipped above.
        ordered.append(path);
        return true;
    };
    // One module that can't be found makes the whole list empty, which the caller takes as failure
    // and explains with `error`.
    for (const QString& name : kModules)
        if (!add(name)) return {};
    return ordered;
}

// The guest's user: this process's where it is not root, else one no account of this machine has (its
// group of the same number).
uid_t guestUser() {
    if (::getuid() != 0) return ::getuid();
    QSet<uint> taken;
    for (const QByteArray& line : readFile(QStringLiteral("/etc/passwd")).split('\n'))
        if (const QList<QByteArray> fields = line.split(':'); fields.size() > 2)
            taken.insert(fields[2].toUInt());
    // With 1000 and 1001 taken this gives 1002.
    uid_t uid = 1000;
    while (taken.contains(uid)) ++uid;
    return uid;
}

// The folders above `path` that a user who is neither owner nor in the group can't search: where this
// process is root, the guest's user is such a user, and a checkout in a private folder (mktemp -d's) is
// made searchable in the guest's layer (never on the host).
QStringList closedFolders(const QString& path) {
    QStringList closed;
    // Goes from the program's own folder up to the root, which is not itself looked at.
    for (QDir dir = QFileInfo(path).absoluteDir(); !dir.isRoot(); dir.cdUp())
        if (!(QFileInfo(dir.absolutePath()).permissions() & QFile::ExeOther))
            closed.append(dir.absolutePath());
    return closed;
}

// The top folder under /tmp of a program that lives there, else nothing.
QString keptFromTemporaryFolder(const QString& program) {
    const QString temporary = QStringLiteral("/tmp/");
    if (!program.startsWith(temporary)) return {};
    // For /tmp/build/tests/init this is /tmp/build, the folder the script binds aside before it
    // mounts the guest's /tmp and then moves back.
    return temporary + program.mid(temporary.size()).section(u'/', 0, 0);
}

// The first stage: /init of the initramfs, run by busybox's shell.
constexpr const char* kFirstStage = R"(#!/bin/busybox sh
b=/bin/busybox
stop() {
    echo "orv-guest: $*"
    $b poweroff -f
}
$b mount -t devtmpfs dev /dev || stop "no /dev"
for module in @MODULES@; do
    $b insmod "/modules/$module" || stop "can't load $module"
done
$b mkdir -p /host /layer /guest
$b mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 host /host ||
    stop "can't mount the host's root"
$b mount -t tmpfs -o mode=0755 layer /layer && $b mkdir /layer/upper /layer/work || stop "no layer"
$b mount -t overlay -o lowerdir=/host,upperdir=/layer/upper,workdir=/layer/work guest /guest ||
    stop "can't lay the layer over the host's root"
g=/guest
# A build under /tmp would be hidden by the guest's own /tmp: its folder is kept from the host's.
kept=@KEPT_FROM_TMP@
if [ -n "$kept" ]; then
    $b mkdir -p /kept && $b mount --bind "$g$kept" /kept || stop "can't keep $kept"
fi
$b mount -t proc proc $g/proc && $b mount -t sysfs sysfs $g/sys && $b mount -t devtmpfs dev $g/dev &&
    $b mkdir -p $g/dev/pts $g/dev/shm &&
    $b mount -t devpts -o gid=5,mode=0620,ptmxmode=000 devpts $g/dev/pts &&
    $b mount -t tmpfs -o mode=1777,nosuid,nodev shm $g/dev/shm &&
    $b mount -t tmpfs -o mode=1777,nosuid,nodev tmp $g/tmp &&
    $b mount -t tmpfs -o mode=0755,nosuid,nodev run $g/run || stop "can't make the system's folders"
if [ -n "$kept" ]; then
    $b mkdir -p "$g$kept" && $b mount --move /kept "$g$kept" || stop "can't put $kept back"
fi
# As systemd and Debian's udev make them.
$b ln -s /proc/self/fd $g/dev/fd && $b ln -s /proc/self/fd/0 $g/dev/stdin &&
    $b ln -s /proc/self/fd/1 $g/dev/stdout && $b ln -s /proc/self/fd/2 $g/dev/stderr &&
    $b chmod 0666 $g/dev/net/tun || stop "can't make /dev's links and /dev/net/tun"
$b ip link set lo up || stop "no loopback"
for folder in @CLOSED_FOLDERS@; do
    $b chmod o+x "$g$folder" || stop "can't open $folder to the tests' user"
done
if [ @USER_NAMESPACES@ = refused ]; then
    echo 0 > $g/proc/sys/user/max_user_namespaces || stop "can't refuse user namespaces"
fi
if ! $b grep -q "^[^:]*:[^:]*:@UID@:" $g/etc/passwd; then
    echo "orvtest:x:@UID@:@GID@:the tests' user:@HOME@:/bin/sh" >> $g/etc/passwd &&
        echo "orvtest:x:@GID@:" >> $g/etc/group || stop "can't add the tests' user"
fi
$b mkdir -p $g@HOME@ $g/run/orv-guest/out $g/run/orv-guest/result &&
    $b chown @UID@:@GID@ $g@HOME@ $g/run/orv-guest/out && $b chmod 0700 $g@HOME@ $g/run/orv-guest/out &&
    $b mount -t 9p -o trans=virtio,version=9p2000.L result $g/run/orv-guest/result ||
    stop "can't make the user's home and the result's share"
echo "orv-guest: booted"
exec $b env -i @ENVIRONMENT@ $b switch_root $g @INIT@ /run/orv-guest @UID@ @GID@ @COMMAND@
)";

// A qemu option's value: commas doubled.
QString optionValue(QString text) {
    // A comma separates qemu's options, so the path /a,b has to be passed as /a,,b.
    return text.replace(u',', QStringLiteral(",,"));
}

// qemu's arguments for a boot of the unpacked kernel with `initramfs`, `result` as the result's share.
QStringList qemuArguments(bool kvm, const QString& initramfs, const QString& result) {
    // The first serial port goes to qemu's standard output, which is where the console is read
    // from. With panic=-1 a panicking kernel restarts at once, and -no-reboot turns that into
    // qemu's end, so a panic shows without waiting for the limit.
    QStringList arguments = {"-nodefaults", "-no-user-config", "-display",  "none",
                             "-serial",     "stdio",           "-no-reboot"};
    // The host's processor model needs KVM; emulation takes "max", all that TCG can offer.
    arguments << "-accel" << (kvm ? "kvm" : "tcg") << "-cpu" << (kvm ? "host" : "max");
    // One to four processors: a machine with 16 threads still gives the guest 4.
    arguments << "-smp" << QString::number(qBound(1, QThread::idealThreadCount(), 4)) << "-m"
              << "1600";
    arguments << "-kernel" << folder() + "/boot/vmlinuz-" + DebianGuest::release() << "-initrd" << initramfs
              << "-append"
              << "console=ttyS0 rdinit=/init panic=-1";
    // This machine's root spans several file systems (/proc, /dev, ...): their inode numbers are remapped
    // so that none stands for two files in the guest.
    arguments << "-virtfs"
              << "local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap";
    arguments << "-virtfs"
              << "local,path=" + optionValue(result) + ",mount_tag=result,security_model=none";
    return arguments;
}

bool kvmMayBoot = true;  // until a KVM boot here has shown nothing

// How a boot ended. `ran` means that the program started, even if it later passed its limit;
// `silent` that KVM printed nothing; `hung` that qemu was still going without the marker; `failed`
// that qemu ended before it.
enum class Boot { ran, silent, hung, failed };

// The guest's console, its last kConsoleBytes kept.
struct Console {
    void add(const QByteArray& bytes) {
        total += bytes.size();
        // The marker may be split between two reads, so the search starts one marker's length
        // before the new bytes. It comes before the trimming, which could otherwise cut the marker
        // away, and `booted` stays set once it was seen.
        const qsizetype from = qMax<qsizetype>(0, text.size() - qsizetype(qstrlen(kBooted)));
        text += bytes;
        if (!booted) booted = text.indexOf(kBooted, from) >= 0;
        if (text.size() > kConsoleBytes) text.remove(0, text.size() - kConsoleBytes);
    }
    QByteArray text;
    // Counts every byte that came, also those trimmed from the text.
    qint64 total = 0;
    bool booted = false;
};

}  // namespace

QString DebianGuest::release() {
    const QStringList kernels =
        QDir(folder() + "/boot").entryList({QStringLiteral("vmlinuz-*")}, QDir::Files);
    // Exactly one kernel is expected; none or several give an empty release, which unavailable()
    // reports. The 8 characters cut off are "vmlinuz-".
    return kernels.size() == 1 ? kernels.first().mid(8) : QString();
}

// Returns the first reason why the guest can't run the program, or an empty text when none was
// found.
QString DebianGuest::unavailable(const QString& program) {
    if (qemu().isEmpty())
        return QStringLiteral("qemu-system-x86_64 is not installed (scripts/setup installs qemu-system-x86)");
    if (release().isEmpty() || !QFileInfo(folder() + "/lib/modules/" + release()).isDir())
        return "Debian 12's kernel is not unpacked in " + folder() + " (scripts/setup unpacks it)";
    if (!QFileInfo(folder() + "/bin/busybox").isExecutable())
        return "busybox-static is not unpacked in " + folder() + " (scripts/setup unpacks it)";
    // Matters only for root: any other user keeps the same number in the guest, while root's
    // program is run by an unprivileged user who needs both the read and the execute bit for
    // others.
    if (const QFile::Permissions others = QFile::ReadOther | QFile::ExeOther;
        ::getuid() == 0 && (QFileInfo(program).permissions() & others) != others)
        return "the guest's user, who is not root, can't read and run " + program;
    return {};
}

DebianGuest::Outcome DebianGuest::run(const Run& run) {
    Outcome outcome;
    TempDir work;
    const QString result = work.file("result");
    const QString modules = folder() + "/lib/modules/" + release() + "/kernel";
    QString error;
    const QStringList files = moduleFiles(modules, error);
    if (files.isEmpty()) {
        outcome.error = error;
        return outcome;
    }

    Cpio initramfs;
    // The kernel creates no missing parent folders while unpacking, so these come before the
    // entries inside them.
    for (const char* name : {"bin", "dev", "modules"}) initramfs.folder(QString::fromLatin1(name));
    // The kernel opens the console for /init before anything mounts /dev.
    initramfs.characterDevice(QStringLiteral("dev/console"), 0600, 5, 1);
    initramfs.file(QStringLiteral("bin/busybox"), readFile(folder() + "/bin/busybox"), 0755);
    QStringList names;
    for (const QString& path : files) {
        // The names keep the order of moduleFiles, and the script loads them in that order.
        names.append(QFileInfo(path).fileName());
        initramfs.file("modules/" + names.last(), readFile(path), 0644);
    }
    const uid_t uid = guestUser();
    // The group follows the user: this process's own, or for root the same number as the user
    // picked above.
    const gid_t gid = ::getuid() != 0 ? ::getgid() : gid_t(uid);
    const QString home = QStringLiteral("/home/orvtest");
    QStringList environment = {
        "HOME=" + home, QStringLiteral("USER=orvtest"), QStringLiteral("LOGNAME=orvtest"),
        QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin"),
        QStringLiteral("LANG=C.UTF-8")};
    // The run's variables come after the defaults, and env lets the last setting of a name win, so
    // a run can replace PATH or LANG.
    environment += run.environment;
    // Lists go in quoted for the shell, so spaces and quotes in them survive. The command is
    // filled in last, so its own words are not searched for the other placeholders.
    initramfs.file(QStringLiteral("init"),
                   QString::fromLatin1(kFirstStage)
                       .replace(QStringLiteral("@MODULES@"), quoted(names))
                       .replace(QStringLiteral("@CLOSED_FOLDERS@"),
                                quoted(::getuid() == 0 ? closedFolders(run.command.value(0)) : QStringList()))
                       .replace(QStringLiteral("@USER_NAMESPACES@"),
                                run.userNamespaces ? QStringLiteral("allowed") : QStringLiteral("refused"))
                       .replace(QStringLiteral("@UID@"), QString::number(uid))
                       .replace(QStringLiteral("@GID@"), QString::number(gid))
                       .replace(QStringLiteral("@HOME@"), home)
                       .replace(QStringLiteral("@ENVIRONMENT@"), quoted(environment))
                       .replace(QStringLiteral("@KEPT_FROM_TMP@"),
                                quoted(keptFromTemporaryFolder(QStringLiteral(ORV_GUEST_INIT))))
                       .replace(QStringLiteral("@INIT@"), quoted(QStringLiteral(ORV_GUEST_INIT)))
                       .replace(QStringLiteral("@COMMAND@"), quoted(run.command))
                       .toUtf8(),
                   0755);
    writeFile(work.file("initramfs"), initramfs.finish());

    const auto boot = [&](bool kvm) {
        // Each boot starts with an empty result folder, so a status left by an earlier attempt
        // can't be taken for this one's.
        QDir(result).removeRecursively();
        QDir().mkpath(result);
        QProcess guest;
        // qemu's own messages go into the kept console too, beside the guest's.
        guest.setProcessChannelMode(QProcess::MergedChannels);
        guest.start(qemu(), qemuArguments(kvm, work.file("initramfs"), result));
        guest.closeWriteChannel();
        ++outcome.boots;
        outcome.accelerator = kvm ? QStringLiteral("kvm") : QStringLiteral("tcg");
        Console console;
        QElapsedTimer clock;
        clock.start();
        // Reads the console until `done` holds, qemu ends or the time is up. Each wait lasts a
        // second at most, so that all three are looked at again even when nothing is printed. The
        // last read and second call of `done` catch output that came just before qemu ended.
        const auto waitUntil = [&](const std::function<bool()>& done, int limitMs) {
            const QDeadlineTimer deadline(limitMs);
            while (!done() && guest.state() != QProcess::NotRunning && !deadline.hasExpired()) {
                guest.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
                console.add(guest.readAll());
            }
            console.add(guest.readAll());
            return done();
        };
        Boot how = Boot::ran;
        // Any byte at all proves that KVM boots the guest; the marker is then awaited with the
        // longer limit.
        if (kvm && !waitUntil([&] { return console.total > 0; }, kKvmFirstWordMs))
            how = Boot::silent;
        else if (!waitUntil([&] { return console.booted; }, kBootLimitMs))
            how = guest.state() == QProcess::NotRunning ? Boot::failed : Boot::hung;
        else {
            outcome.bootSeconds = double(clock.elapsed()) / 1000;
            // The first stage and the program both end by powering the guest off, so qemu's end is
            // the program's end. Passing the limit leaves `how` at `ran` but sets the error.
            if (!waitUntil([&] { return guest.state() == QProcess::NotRunning; }, kRunLimitMs))
                outcome.error = QStringLiteral("the program didn't end within %1 s").arg(kRunLimitMs / 1000);
            // The clock runs on from qemu's start: a marker at 15 s and an end at 95 s give 80 s
            // of running.
            outcome.runSeconds = double(clock.elapsed()) / 1000 - outcome.bootSeconds;
        }
        if (guest.state() != QProcess::NotRunning) {
            guest.kill();
            guest.waitForFinished();
        }
        console.add(guest.readAll());
        outcome.console = console.text;
        // A qemu that never started has no exit code, so its error text is used instead.
        if (how == Boot::failed)
            outcome.error =
                "qemu ended before the guest ran the program: " +
                (guest.error() == QProcess::FailedToStart ? guest.errorString()
                                                          : "exit " + QString::number(guest.exitCode()));
        return how;
    };

    bool kvm = false;
    // Opening the device shows that this user may use it, which its mere presence would not. The
    // descriptor is closed at once, as qemu opens its own.
    if (const int device = kvmMayBoot ? ::open("/dev/kvm", O_RDWR | O_CLOEXEC) : -1; device >= 0) {
        ::close(device);
        kvm = true;
    }
    Boot how = boot(kvm);
    // Falls back to emulation for this run and all later ones in the process, so the wait for a
    // first word is paid once.
    if (how == Boot::silent) {
        kvmMayBoot = kvm = false;
        how = boot(false);
    }
    // A hung boot gets one more try with the same accelerator. With a silent KVM before it, one
    // run can thus boot three times.
    if (how == Boot::hung) how = boot(kvm);
    if (how == Boot::hung) {
        outcome.error =
            QStringLiteral("the guest's boot hung twice (no program within %1 s)").arg(kBootLimitMs / 1000);
        return outcome;
    }
    if (how != Boot::ran || !outcome.error.isEmpty()) return outcome;

    // The exit status comes through the share as text. If the file is missing or empty the number
    // doesn't parse, and the run counts as failed rather than as exit code 0.
    const QByteArray status = readFile(result + "/status");
    bool parsed = false;
    const int code = status.trimmed().toInt(&parsed);
    if (!parsed) {
        outcome.error = QStringLiteral("the guest powered off without the program's exit status");
        return outcome;
    }
    outcome.exitCode = code;
    // Only files directly in the share are taken, under their bare names; the status has been read
    // already and is left out.
    for (const QFileInfo& info : QDir(result).entryInfoList(QDir::Files))
        if (info.fileName() != QLatin1String("status")) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly)) outcome.files.insert(info.fileName(), file.read(kFileBytes));
        }
    return outcome;
}

}  // namespace orvtest
