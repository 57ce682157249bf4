/*
 * Gathers facts about the build and the computer and lays them out as labelled rows. machine()
 * fills what the system can tell, using the firmware and memory helpers, and leaves the remaining
 * fields at their defaults. rows() only formats the fields, so whoever fills in the rest must do
 * so before calling it.
 */
#include "app/Models/Feedback/FeedbackEnvironment.h"

#include <unistd.h>

#include <QFile>
#include <QLocale>
#include <QSysInfo>
#include <QThread>

#include "app/Models/Common/ByteCountText.h"
#include "utils/Bundle.h"

namespace orv {

namespace {

// A space, a middle dot and a space.
const QString separator = QStringLiteral(" \u00B7 ");

QString firmwareText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // simplified() removes the line break at the end, without which the exact comparison with the
    // placeholders would fail. An unreadable file and a placeholder both give an empty text, so
    // the caller needs a single test.
    const QString text = QString::fromUtf8(file.read(256)).simplified();
    // Boards without a maker's entry often carry these placeholders.
    static const QStringList placeholders = {
        QStringLiteral("To Be Filled By O.E.M."), QStringLiteral("Default string"),
        QStringLiteral("System Product Name"), QStringLiteral("System manufacturer")};
    return placeholders.contains(text) ? QString() : text;
}

quint64 physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 on failure, which becomes 0 here instead of a huge unsigned number. Both
    // factors are widened before multiplying, so the product does not overflow a 32-bit long:
    // 4,194,304 pages of 4,096 bytes make 17,179,869,184.
    return pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 0;
}

}  // namespace

FeedbackEnvironment FeedbackEnvironment::machine() {
    FeedbackEnvironment facts;
    facts.appVersion = qsw::Bundle::versionAndBuild();
#ifdef QT_DEBUG
    facts.isDebugBuild = true;
#endif
    facts.osVersion = QSysInfo::prettyProductName();
    if (!QSysInfo::kernelVersion().isEmpty())
        facts.osVersion += QStringLiteral(", kernel ") + QSysInfo::kernelVersion();
    facts.hardwareModel = readHardwareModel();
    facts.architecture = QSysInfo::currentCpuArchitecture();
    facts.processorCount = QThread::idealThreadCount();
    facts.memoryBytes = physicalMemory();
    const QStringList languages = QLocale::system().uiLanguages();
    facts.language =
        languages.isEmpty() || languages.first().isEmpty() ? QStringLiteral("unknown") : languages.first();
    const QLocale::Territory territory = QLocale::system().territory();
    facts.region =
        territory == QLocale::AnyTerritory ? QStringLiteral("unknown") : QLocale::territoryToCode(territory);
    return facts;
}

QString FeedbackEnvironment::readHardwareModel(const QString& dmiFolder) {
    const QString vendor = firmwareText(dmiFolder + QStringLiteral("/sys_vendor"));
    const QString product = firmwareText(dmiFolder + QStringLiteral("/product_name"));
    if (product.isEmpty()) return vendor.isEmpty() ? QStringLiteral("unknown") : vendor;
    // Avoids naming the maker twice: "Acme" with "Acme Book" stays "Acme Book", while "Acme" with
    // "Book" is joined to the same text. The prefix test is case-sensitive.
    if (vendor.isEmpty() || product.startsWith(vendor)) return product;
    return vendor + u' ' + product;
}

QList<FeedbackEnvironmentRow> FeedbackEnvironment::rows() const {
    QList<FeedbackEnvironmentRow> rows;
    rows.append({QStringLiteral("App"),
                 appVersion + separator +
                     (isDebugBuild ? QStringLiteral("Debug") : QStringLiteral("Release")) + separator +
                     (audience == BuildAudience::beta ? QStringLiteral("Beta") : QStringLiteral("Public"))});
    rows.append({QStringLiteral("Linux"), osVersion});
    rows.append(
        {QStringLiteral("Computer"), hardwareModel + separator + architecture + separator +
                                         QStringLiteral("%1 cores").arg(processorCount) + separator +
                                         ByteCountText::format(memoryBytes, ByteCountText::Style::memory)});
    rows.append({QStringLiteral("Language"), language + QStringLiteral(" \u00B7 region ") + region});
    rows.append(
        {QStringLiteral("Appearance"), isDarkMode ? QStringLiteral("Dark") : QStringLiteral("Light")});
    rows.append({QStringLiteral("Accounts"), QString::number(accountCount)});
    QString apps = QString::number(appCount);
    // The total is printed as given, without subtracting the demo apps: 5 apps and 2 demo apps
    // read "5 (2 demo)".
    if (demoAppCount >= 1) apps += QStringLiteral(" (%1 demo)").arg(demoAppCount);
    rows.append({QStringLiteral("Apps"), apps});
    // This row appears even without an AI tool, unlike the two optional rows below, which are left
    // out when unset. Those come last, so the nine before them keep their positions.
    rows.append({QStringLiteral("AI"), aiBackend.value_or(QStringLiteral("None installed"))});
    rows.append({QStringLiteral("Background agent"), agent});
    if (viewingApp) rows.append({QStringLiteral("Viewing"), u'`' + *viewingApp + u'`'});
    if (screen) rows.append({QStringLiteral("Screen"), *screen});
    return rows;
}

}  // namespace orv
