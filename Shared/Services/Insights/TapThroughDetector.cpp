#include "Services/Insights/TapThroughDetector.h"

#include <QStringList>

namespace orv {

std::map<QString, double> TapThroughDetector::normalizedSources(const std::map<QString, double>& sources) {
    std::map<QString, double> normalized;
    for (const auto& [source, value] : sources) normalized[source.trimmed().toLower()] += value;
    return normalized;
}

QString TapThroughDetector::sourceName(const QString& normalizedKey) {
    static const std::map<QString, QString> named = {
        {QStringLiteral("app store search"), QStringLiteral("Search")},
        {QStringLiteral("app store browse"), QStringLiteral("Browse")},
        {QStringLiteral("app referrer"), QStringLiteral("App referrer")},
        {QStringLiteral("web referrer"), QStringLiteral("Web referrer")},
        {QString(), QStringLiteral("Unknown-source traffic")},
    };
    if (const auto it = named.find(normalizedKey); it != named.end()) return it->second;
    QStringList words = normalizedKey.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

}  // namespace orv
