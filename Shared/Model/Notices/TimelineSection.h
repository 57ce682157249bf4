#pragma once
// The three sections (tabs) of an app's timeline table and dashboard: App Store metrics, sales and
// subscriptions, usage. The raw value of each is its case name; it keys the stored per-section maps
// (a tracked app's highlight cards, the table's column widths and header highlights).
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

class TimelineSection {
public:
    enum Value { appStore, sales, usage };

    constexpr TimelineSection() = default;
    constexpr TimelineSection(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Exact match of "appStore", "sales", "usage"; nothing for any other text.
    static std::optional<TimelineSection> fromRawValue(const QString& rawValue);
    QString rawValue() const;
    // In the order above.
    static const QList<TimelineSection>& allCases();

private:
    Value m_value = appStore;
};

inline size_t qHash(TimelineSection section, size_t seed = 0) {
    return ::qHash(int(section), seed);
}

}  // namespace orv
