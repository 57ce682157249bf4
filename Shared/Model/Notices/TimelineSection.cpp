/*
 * Converts a section to and from its raw text through one name table; a name's position in the
 * table is its enum number, so both must keep the same order.
 */
#include "Model/Notices/TimelineSection.h"

#include <array>

namespace orv {

namespace {
constexpr std::array<const char16_t*, 3> kNames = {u"appStore", u"sales", u"usage"};
}

std::optional<TimelineSection> TimelineSection::fromRawValue(const QString& rawValue) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (rawValue == QStringView(kNames[i])) return TimelineSection(Value(i));
    return std::nullopt;
}

QString TimelineSection::rawValue() const {
    return QString::fromUtf16(kNames[size_t(m_value)]);
}

const QList<TimelineSection>& TimelineSection::allCases() {
    static const QList<TimelineSection> cases = {appStore, sales, usage};
    return cases;
}

}  // namespace orv
