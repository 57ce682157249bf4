#include "Catalog/MetricKey.h"

#include <array>

#include "platform/JsonCoding.h"

namespace orv {

namespace {

struct Entry {
    const char16_t* key;
    const char16_t* title;
};

// The page-view headline counts unique views, and the revenue headline is what users call sales.
constexpr std::array<Entry, MetricKey::count> kEntries = {{
    {u"impressions", u"Impressions"},
    {u"uniqueImpressions", u"Unique impressions"},
    {u"pageViews", u"Unique page views"},
    {u"imprToPageView", u"Tap-Through Rate"},
    {u"totalDownloads", u"Total downloads"},
    {u"firstTimeDownloads", u"First-time downloads"},
    {u"redownloads", u"Redownloads"},
    {u"pageViewToDownload", u"Page conversion rate"},
    {u"conversionRate", u"Conversion rate"},
    {u"revenue", u"Sales"},
    {u"proceeds", u"Proceeds"},
    {u"refunds", u"Refunds"},
    {u"refundedSales", u"Refunded sales"},
}};

}  // namespace

std::optional<MetricKey> MetricKey::fromRawValue(const QString& rawValue) {
    for (size_t i = 0; i < kEntries.size(); ++i)
        if (rawValue == QStringView(kEntries[i].key)) return MetricKey(Value(i));
    return std::nullopt;
}

QString MetricKey::rawValue() const {
    return QString::fromUtf16(kEntries[size_t(m_value)].key);
}

QString MetricKey::title() const {
    return QString::fromUtf16(kEntries[size_t(m_value)].title);
}

const QList<MetricKey>& MetricKey::allCases() {
    static const QList<MetricKey> cases = [] {
        QList<MetricKey> list;
        for (int i = 0; i < count; ++i) list.append(Value(i));
        return list;
    }();
    return cases;
}

MetricKey MetricKey::fromJsonValue(const QJsonValue& value, const QString& path) {
    const QString text = json::Coder<QString>::decode(value, path);
    if (auto key = fromRawValue(text)) return *key;
    throw json::DecodingError(
        json::DecodingError::dataCorrupted, path,
        QStringLiteral("Cannot initialize MetricKey from invalid String value ") + text);
}

}  // namespace orv
