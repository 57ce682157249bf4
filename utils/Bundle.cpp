/*
 * Builds the version texts from values fixed at compile time, except that a non-empty application
 * version set at run time wins over the built-in one. The overloads without arguments pass those
 * values to the ones with arguments, which do the parsing and formatting and depend on their input
 * alone.
 */
#include "utils/Bundle.h"

#include <QCoreApplication>

namespace qsw {

QString Bundle::shortVersion() {
    const QString configured = QCoreApplication::applicationVersion();
    return configured.isEmpty() ? QStringLiteral(ORVENNA_VERSION) : configured;
}

QString Bundle::buildVersion() {
#ifdef ORVENNA_BUILD_VERSION
    return QStringLiteral(ORVENNA_BUILD_VERSION);
#else
    return QStringLiteral("1");
#endif
}

qint64 Bundle::buildNumber() {
    return buildNumber(buildVersion());
}

qint64 Bundle::buildNumber(const QString& buildVersion) {
    // QString::toLongLong would also accept surrounding blanks; the build must be digits only.
    const qsizetype digitsFrom =
        buildVersion.startsWith(QLatin1Char('+')) || buildVersion.startsWith(QLatin1Char('-')) ? 1 : 0;
    // An empty text or a lone sign has no digits and gives 0.
    if (buildVersion.size() == digitsFrom) return 0;
    for (qsizetype i = digitsFrom; i < buildVersion.size(); ++i) {
        if (buildVersion[i] < QLatin1Char('0') || buildVersion[i] > QLatin1Char('9')) return 0;
    }
    // "+312" gives 312; digits past the range of qint64 clear ok and give 0.
    bool ok = false;
    const qint64 number = buildVersion.toLongLong(&ok);
    return ok ? number : 0;
}

QString Bundle::versionAndBuild() {
    return versionAndBuild(shortVersion(), buildVersion());
}

QString Bundle::versionAndBuild(const QString& shortVersion, const QString& buildVersion) {
    const auto orUnknown = [](const QString& text) { return text.isEmpty() ? QStringLiteral("?") : text; };
    return orUnknown(shortVersion) + QStringLiteral(" (") + orUnknown(buildVersion) + QLatin1Char(')');
}

}  // namespace qsw
