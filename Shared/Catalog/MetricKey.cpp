/*
 * Keeps one table that pairs each headline metric's text key with its display title, and takes
 * both the raw texts and the titles from it. The rows must stand in the order of MetricKey::Value,
 * because title() uses the enum value as the row index; a swapped pair would show each other's
 * titles.
 */
#include "Catalog/MetricKey.h"

#include <array>

namespace orv {

namespace {

struct Entry {
    const char16_t* key;
    const char16_t* title;
};

// The page-view headline counts unique views, and the revenue headline is what users call sales.
constexpr auto kEntries = std::to_array<Entry>({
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
});

}  // namespace

const std::array<std::u16string_view, MetricKey::count> MetricKey::kRawValues =
    enumTextsOf<MetricKey::count>(kEntries, &Entry::key);

// `revenue` has the value 9 and so reads the tenth row, "Sales".
QString MetricKey::title() const {
    return QString::fromUtf16(kEntries[size_t(m_value)].title);
}

}  // namespace orv
