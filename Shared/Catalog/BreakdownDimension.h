#pragma once
// A dimension by which a breakdown splits a report metric. The text form (raw value, JSON) is the
// case name. `allCases()` lists only the five dimensions that every view offers; `sourceInfo` and
// `appVersion` exist for the reports that carry them.
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

class BreakdownDimension {
public:
    enum Value { source, pageType, territory, device, product, sourceInfo, appVersion };

    constexpr BreakdownDimension() = default;
    constexpr BreakdownDimension(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static std::optional<BreakdownDimension> fromRawValue(const QString& rawValue);
    QString rawValue() const;
    // source, pageType, territory, device, product.
    static const QList<BreakdownDimension>& allCases();

    // The analytics report columns that carry this dimension (the product has two: the in-app
    // purchase's and the subscription's name).
    QStringList reportColumns() const;

    // The text a category is shown with: "Unknown" for an empty category; for `territory` the English
    // (en_US) region name of a known code, else the code itself; other dimensions show the category.
    QString displayValue(const QString& category) const;

    static BreakdownDimension fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

private:
    Value m_value = source;
};

inline size_t qHash(BreakdownDimension dimension, size_t seed = 0) {
    return ::qHash(int(dimension), seed);
}

}  // namespace orv
