#include "Catalog/BreakdownDimension.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <optional>

namespace orv {

namespace {

// The English name of a region code, or nothing when ICU does not know the code (it then answers
// with the code itself and a default warning).
std::optional<QString> regionName(const QString& code) {
    // Only plain region codes reach ICU: anything else could be read as more of a locale identifier.
    if (code.isEmpty() || code.size() > 3) return std::nullopt;
    for (QChar c : code)
        if (c.unicode() > 0x7f || !c.isLetterOrNumber()) return std::nullopt;
    static const icu::Locale english("en_US");
    const icu::Locale region((QStringLiteral("und_") + code.toUpper()).toLatin1().constData());
    icu::UnicodeString name;
    region.getDisplayCountry(english, name);
    if (region.isBogus() || name.isEmpty()) return std::nullopt;
    const QString text(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
    if (text.compare(code, Qt::CaseInsensitive) == 0) return std::nullopt;
    return text;
}

}  // namespace

const QList<BreakdownDimension>& BreakdownDimension::allCases() {
    static const QList<BreakdownDimension> cases = {source, pageType, territory, device, product};
    return cases;
}

QString BreakdownDimension::displayValue(const QString& category) const {
    if (category.isEmpty()) return QStringLiteral("Unknown");
    if (m_value == territory) {
        if (auto name = regionName(category)) return *name;
    }
    return category;
}

QStringList BreakdownDimension::reportColumns() const {
    switch (m_value) {
        case source:
            return {QStringLiteral("Source Type")};
        case pageType:
            return {QStringLiteral("Page Type")};
        case territory:
            return {QStringLiteral("Territory")};
        case device:
            return {QStringLiteral("Device")};
        case product:
            return {QStringLiteral("Content Name"), QStringLiteral("Subscription Name")};
        case sourceInfo:
            return {QStringLiteral("Source Info")};
        case appVersion:
            return {QStringLiteral("App Version")};
    }
    return {};
}

}  // namespace orv
