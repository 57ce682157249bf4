#pragma once
// A dimension by which a breakdown splits a report metric. The text form (raw value, JSON) is the
// case name. `allCases()` lists only the five dimensions that every view offers; `sourceInfo` and
// `appVersion` exist for the reports that carry them.
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

class BreakdownDimension : public TextEnum<BreakdownDimension> {
public:
    enum Value { source, pageType, territory, device, product, sourceInfo, appVersion };
    static constexpr int count = appVersion + 1;
    static constexpr auto kRawValues = enumTexts<count>(u"source", u"pageType", u"territory", u"device",
                                                        u"product", u"sourceInfo", u"appVersion");

    constexpr BreakdownDimension() = default;
    constexpr BreakdownDimension(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // source, pageType, territory, device, product (fromRawValue reads all seven).
    static const QList<BreakdownDimension>& allCases();

    // The analytics report columns that carry this dimension (the product has two: the in-app
    // purchase's and the subscription's name).
    QStringList reportColumns() const;

    // The text a category is shown with: "Unknown" for an empty category; for `territory` the English
    // (en_US) region name of a known code, else the code itself; other dimensions show the category.
    QString displayValue(const QString& category) const;

private:
    Value m_value = source;
};

}  // namespace orv
