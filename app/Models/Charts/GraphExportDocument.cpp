#include "app/Models/Charts/GraphExportDocument.h"

#include <QRegularExpression>

#include "app/Models/Charts/BreakdownLoad.h"

namespace orv {

QString GraphExportDocument::fileName() const {
    const QString separator = QStringLiteral(" \u2013 ");
    QString name = appName + separator + metricName;
    if (dimension) name += QStringLiteral(" by ") + breakdownTableTitle(*dimension);
    name += separator + range;
    // No file name holds a slash, and many shared drives refuse a colon. A colon that ends a name's first
    // part ("Levenry: Demo Baking App") reads as a spaced dash; one inside a word ("9:41") as a hyphen.
    name.replace(u'/', u'-');
    static const QRegularExpression separatingColon(QStringLiteral("\\s*:\\s+"));
    name.replace(separatingColon, QStringLiteral(" - ")).replace(u':', u'-');
    // A control character (a line break, a tab, an escape) has no business in a file name.
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    name.replace(QStringLiteral("  "), QStringLiteral(" "));
    return name.trimmed();
}

QStringList GraphExportDocument::subtitleParts() const {
    QStringList parts{range, QStringLiteral("\u2022"), QStringLiteral("By ") + grain.word()};
    if (dimension)
        parts << QStringLiteral("\u2022") << QStringLiteral("By ") + breakdownTableTitle(*dimension);
    return parts;
}

}  // namespace orv
