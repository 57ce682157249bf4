#include "Model/Notices/Notice.h"

#include <algorithm>
#include <array>

#include "Catalog/ReportSpec.h"
#include "Model/Metrics/ValueFormatting.h"

namespace orv {

namespace {
constexpr std::array<const char16_t*, 12> kNames = {
    u"helpDataTiming",     u"historyAppStore",    u"historySales",           u"historyUsage",
    u"helpDataCollection", u"helpInsightsTiming", u"helpReportsTiming",      u"helpCrashData",
    u"backfillFailed",     u"agentUnavailable",   u"reportsNeedSwitchingOn", u"historyNeedsSwitchingOn",
};

// Whether a report short name belongs to a report the sales reports can stand in for.
bool isSalesCoverable(const QString& shortName) {
    const QSet<QString>& coverable = ReportSpec::salesCoverableReportNames();
    for (const ReportSpec& spec : ReportSpec::all())
        if (spec.shortName == shortName && coverable.contains(spec.name)) return true;
    return false;
}
}  // namespace

std::optional<Notice::Kind> Notice::Kind::fromRawValue(const QString& rawValue) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (rawValue == QStringView(kNames[i])) return Kind(Value(i));
    return std::nullopt;
}

QString Notice::Kind::rawValue() const {
    return QString::fromUtf16(kNames[size_t(m_value)]);
}

const QList<Notice::Kind>& Notice::Kind::allCases() {
    static const QList<Kind> cases = [] {
        QList<Kind> all;
        for (size_t i = 0; i < kNames.size(); ++i) all.append(Kind(Value(i)));
        return all;
    }();
    return cases;
}

bool Notice::Kind::isHelpCard() const {
    switch (m_value) {
        case helpDataCollection:
        case helpInsightsTiming:
        case helpReportsTiming:
        case helpCrashData:
            return true;
        default:
            return false;
    }
}

Notice Notice::historyImport(TimelineSection section, bool waiting, const QStringList& reports,
                             bool salesImportAllowed) {
    Notice notice;
    switch (section) {
        case TimelineSection::appStore:
            notice.kind = Kind::historyAppStore;
            break;
        case TimelineSection::sales:
            notice.kind = Kind::historySales;
            break;
        case TimelineSection::usage:
            notice.kind = Kind::historyUsage;
            break;
    }
    const QString names = joinedList(reports);
    notice.text =
        waiting
            ? QStringLiteral("Apple hasn\u2019t sent %1 history yet. Orvenna will keep checking.").arg(names)
            : QStringLiteral("Importing %1 history from Apple.").arg(names);
    notice.style = waiting ? Style::warning : Style::info;
    notice.dismissible = waiting;
    if (salesImportAllowed && std::any_of(reports.begin(), reports.end(), isSalesCoverable))
        notice.action = Action::showSalesImport;
    return notice;
}

}  // namespace orv
