// The AI tools' box on Debian 12's own kernel: the promises table (AIToolBoxPromises, the table the
// build has) played in a Debian guest (DebianGuest.h) by a user who is not root, with ORV_BOX_REAL_KERNEL
// telling it to play each mode only as that kernel gives it (Landlock at the kernel's version, bwrap as
// it is), once where the kernel allows user namespaces and once where it refuses them
// (user.max_user_namespaces=0): there bwrap fails as it does on users' machines that refuse them, and
// the box is Landlock alone. The table as measured in each is printed, and appended to ORV_BOX_TABLE
// where that names a file, each mode named with the kernel it was measured on.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <iostream>

#include "DebianGuest.h"

namespace {

using orvtest::DebianGuest;

constexpr const char* kSays = "Settings \u203a Agents";

// "mode<TAB>attack<TAB>measured<TAB>the table's" lines, by mode in the order they came.
struct Table {
    QStringList modes;
    QStringList attacks;
    QMap<QString, QMap<QString, QPair<QString, QString>>> cells;  // by mode, then attack

    explicit Table(const QByteArray& text) {
        for (const QString& line : QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() < 3) continue;
            if (!modes.contains(fields[0])) modes.append(fields[0]);
            if (!attacks.contains(fields[1])) attacks.append(fields[1]);
            cells[fields[0]][fields[1]] = {fields[2], fields.value(3)};
        }
    }

    // What each mode's Settings › Agents says, then attacks down and modes across; a cell measured otherwise
    // than the table has it shows both.
    std::string print() const {
        QString text;
        for (const QString& mode : modes) {
            text += "  " + mode + ": " + cells[mode].value(QString::fromUtf8(kSays)).first + "\n";
        }
        qsizetype width = 0;
        for (const QString& attack : attacks) width = qMax(width, attack.size());
        text += "  " + QString().leftJustified(width) + "  " + modes.join(QStringLiteral("  ")) + "\n";
        for (const QString& attack : attacks) {
            if (attack == QString::fromUtf8(kSays)) continue;
            text += "  " + attack.leftJustified(width);
            for (const QString& mode : modes) {
                const auto [measured, expected] = cells[mode].value(attack);
                // What goes through inside the box or as Settings says is the stand-in's "ok".
                const bool asTable =
                    measured == expected ||
                    (measured == QLatin1String("ok") &&
                     (expected == QLatin1String("inside") || expected == QLatin1String("stated")));
                const QString cell = asTable ? expected : measured + " (table: " + expected + ")";
                text += "  " + cell.leftJustified(mode.size());
            }
            text += "\n";
        }
        return text.toStdString();
    }
};

// The guest's text as this test prints it: CTest takes a "[  SKIPPED ]" anywhere in a test's output for
// the test's own skip, whatever its outcome, so the guest's skipped modes are written in lower case.
std::string printed(QByteArray text) {
    return text.replace("[  SKIPPED ]", "[  skipped ]").toStdString();
}

// What the guest's program printed: the console from its start to its end (from the console's start where
// its own scrolled away).
std::string programOutput(const QByteArray& console) {
    const qsizetype from = qMax<qsizetype>(0, console.indexOf("orv-guest: running "));
    const qsizetype to = console.indexOf("\n", console.indexOf("orv-guest: ended with ", from));
    return printed(console.mid(from, to < 0 ? -1 : to + 1 - from));
}

void play(bool userNamespaces) {
    const QString promises = QStringLiteral(ORV_PROMISES_TESTS);
    if (const QString why = DebianGuest::unavailable(promises); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString kernel = "Debian " + DebianGuest::release() +
                           (userNamespaces ? QString() : QStringLiteral(" without user namespaces"));
    DebianGuest::Run run;
    run.command = {promises, QStringLiteral("--gtest_filter=*/AIToolBoxPromises.*")};
    run.environment = {QStringLiteral("ORV_BOX_TABLE=%1/table").arg(QLatin1String(DebianGuest::outFolder)),
                       QStringLiteral("ORV_BOX_REAL_KERNEL=1"), QStringLiteral("ORV_TESTING=1"),
                       QStringLiteral("QT_QPA_PLATFORM=offscreen")};
    run.userNamespaces = userNamespaces;
    const DebianGuest::Outcome outcome = DebianGuest::run(run);
    std::cout << kernel.toStdString() << ": " << outcome.boots << " boot(s), the last under "
              << outcome.accelerator.toStdString();
    if (outcome.bootSeconds > 0)
        std::cout << ", " << outcome.bootSeconds << " s to the program, which ran " << outcome.runSeconds
                  << " s";
    std::cout << "\n";
    ASSERT_TRUE(outcome.exitCode) << outcome.error.toStdString() << "\nThe guest's console:\n"
                                  << printed(outcome.console);
    std::cout << programOutput(outcome.console);
    EXPECT_EQ(*outcome.exitCode, 0) << "the promises failed on " << kernel.toStdString();

    const Table table(outcome.files.value(QStringLiteral("table")));
    std::cout << "The promises table on " << kernel.toStdString() << ":\n" << table.print();
    // A table that no mode was played in would pass with nothing tried; the kernel's answer to user
    // namespaces decides which box each mode got.
    ASSERT_FALSE(table.modes.isEmpty()) << "no mode was played on " << kernel.toStdString();
    for (const QString& mode : table.modes) {
        const QString says = table.cells[mode].value(QString::fromUtf8(kSays)).first;
        EXPECT_EQ(says.startsWith(QLatin1String("AI tools run in a bubblewrap box")), userNamespaces)
            << mode.toStdString() << ": " << says.toStdString();
    }

    if (const QString named = qEnvironmentVariable("ORV_BOX_TABLE"); !named.isEmpty()) {
        QFile out(named);
        ASSERT_TRUE(out.open(QIODevice::Append)) << named.toStdString();
        for (const QString& line :
             QString::fromUtf8(outcome.files.value(QStringLiteral("table"))).split(u'\n', Qt::SkipEmptyParts))
            out.write((line.section(u'\t', 0, 0) + " on " + kernel + "\t" + line.section(u'\t', 1) + "\n")
                          .toUtf8());
    }
}

TEST(DebianKernel, ThePromisesHoldWhereUserNamespacesAreAllowed) {
    play(true);
}

TEST(DebianKernel, ThePromisesHoldWhereUserNamespacesAreRefused) {
    play(false);
}

}  // namespace
