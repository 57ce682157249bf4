/*
 * Checks identifiers and names, then joins them to the data folder. The builders start from
 * entry(), which adds the first component under the root, and go deeper through DataPath::child,
 * which applies the same component rule again. Each path takes the read-only flag along when it is
 * built. Bad input throws before a path exists; only listing the stored apps reads the disk.
 */
#include "Services/Storage/DataPaths.h"

#include <QDir>
#include <QStringList>
#include <algorithm>

#include "Model/Insights/Insight.h"
#include "Services/Storage/DataPathError.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiHexDigit(QChar c) {
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isReportKind(const QString& text) {
    static const QStringList kinds = {Insight::Kind(Insight::Kind::weeklyReport).rawValue(),
                                      Insight::Kind(Insight::Kind::monthlyReport).rawValue(),
                                      Insight::Kind(Insight::Kind::annualReport).rawValue()};
    return kinds.contains(text);
}

}  // namespace

DataPaths::DataPaths(const QString& rootFolder) : m_root(QDir::cleanPath(QDir(rootFolder).absolutePath())) {}

DataPaths DataPaths::readOnly(const QString& rootFolder) {
    DataPaths paths(rootFolder);
    paths.m_readOnly = true;
    return paths;
}

DataPath DataPaths::entry(const QString& name) const {
    checkComponent(name);
    return DataPath(m_root, m_root + QLatin1Char('/') + name, m_readOnly);
}

DataPath DataPaths::appFile(const QString& folder, const QString& appID, const QString& suffix) const {
    checkAppID(appID);
    // Checked apart from the joined name so that the error quotes the suffix alone. An empty
    // suffix passes, since the app identifier already makes the name non-empty.
    if (suffix.contains(QLatin1Char('/')) || suffix.contains(QChar(0)))
        throw DataPathError::invalidComponent(suffix);
    return entry(folder).child(appID + suffix);
}

DataPath DataPaths::instanceCache() const {
    return entry(QStringLiteral("cache")).child(QStringLiteral("instances"));
}

DataPath DataPaths::appFolder(const QString& folder, const QString& appID) const {
    checkAppID(appID);
    return entry(folder).child(appID);
}

DataPath DataPaths::accountFolder(const QString& folder, const QUuid& accountID) const {
    // QUuid gives lower-case text; passing it through the text overload yields the same upper-case
    // folder name for both forms.
    return accountFolder(folder, accountID.toString(QUuid::WithoutBraces));
}

DataPath DataPaths::accountFolder(const QString& folder, const QString& accountID) const {
    return entry(folder).child(checkedAccountID(accountID));
}

DataPath DataPaths::reportDocument(const QString& appID, const QString& reportID) const {
    const QString name = reportDocumentName(reportID);
    return appFolder(QStringLiteral("reports"), appID).child(name);
}

QStringList DataPaths::storedAppIDs(const QString& folder) const {
    QStringList ids;
    for (const QString& name :
         QDir(entry(folder).path()).entryList({QStringLiteral("*.json")}, QDir::Files)) {
        // Drops the 5 characters of ".json": "123.json" gives "123" and is kept, while
        // "123-storefronts.json" gives "123-storefronts", which is no app identifier.
        const QString id = name.chopped(5);
        if (isAppID(id)) ids << id;
    }
    return ids;
}

bool DataPaths::isAppID(const QString& text) {
    // The emptiness test is needed because all_of answers true for an empty range.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

void DataPaths::checkAppID(const QString& text) {
    if (!isAppID(text)) throw DataPathError::invalidAppID(text);
}

bool DataPaths::isAccountID(const QString& text) {
    if (text.size() != 36) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The dashes of the 8-4-4-4-12 form: 8, then 8+1+4 = 13, 18 and 23. The length check above
        // keeps every index in range.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != QLatin1Char('-') : !isAsciiHexDigit(text[i])) return false;
    }
    return true;
}

QString DataPaths::checkedAccountID(const QString& text) {
    if (!isAccountID(text)) throw DataPathError::invalidAccountID(text);
    // One spelling per account, so that on a case-sensitive disk both letter cases reach the same
    // folder.
    return text.toUpper();
}

bool DataPaths::isReportID(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('|'));
    // split keeps empty parts, so an empty middle part still counts towards the three; its content
    // is not checked.
    return parts.size() == 3 && isReportKind(parts[0]) && DayMath::isCanonicalDay(parts[2]);
}

QString DataPaths::reportDocumentName(const QString& reportID) {
    if (!isReportID(reportID)) throw DataPathError::invalidReportID(reportID);
    const QStringList parts = reportID.split(QLatin1Char('|'));
    // "weeklyReport|x|2024-05-06" becomes "weeklyReport_2024-05-06.md". Identifiers differing only
    // in the middle part share a name. The unchecked middle never reaches the path.
    return parts[0] + QLatin1Char('_') + parts[2] + QStringLiteral(".md");
}

bool DataPaths::isDay(const QString& text) {
    return DayMath::isCanonicalDay(text);
}

bool DataPaths::isComponent(const QString& text) {
    return !text.isEmpty() && text != QLatin1String(".") && text != QLatin1String("..") &&
           !text.contains(QLatin1Char('/')) && !text.contains(QChar(0));
}

void DataPaths::checkComponent(const QString& text) {
    if (!isComponent(text)) throw DataPathError::invalidComponent(text);
}

}  // namespace orv
