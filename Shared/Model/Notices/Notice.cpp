/*
 * Builds the notice about a section's history import and tells which notice kinds belong to help
 * cards. The section picks the kind, under which a dismissal is remembered, and the waiting flag
 * picks wording, style and whether the notice can be closed.
 */
#include "Model/Notices/Notice.h"

#include <algorithm>

#include "Catalog/ReportSpec.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {
// Whether a report short name belongs to a report the sales reports can stand in for.
bool isSalesCoverable(const QString& shortName) {
    // The coverable set holds full report names while notices carry short ones, so the catalogue
    // is searched for the entry that links the two.
    const QSet<QString>& coverable = ReportSpec::salesCoverableReportNames();
    for (const ReportSpec& spec : ReportSpec::all())
        if (spec.shortName == shortName && coverable.contains(spec.name)) return true;
    return false;
}
}  // namespace

bool Notice::Kind::isHelpCard() const {
    switch (m_value) {
        case helpDataCollection:
        case helpInsightsTiming:
        case helpReportsTiming:
        case helpCrashData:
            return true;
        // helpDataTiming also ends up here, despite its name: the data card's dismissal is kept
        // under helpDataCollection.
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
    // An import in progress cannot be closed; only the waiting notice can.
    notice.dismissible = waiting;
    // One coverable report is enough to offer the import; an empty list offers none.
    if (salesImportAllowed && std::any_of(reports.begin(), reports.end(), isSalesCoverable))
        notice.action = Action::showSalesImport;
    return notice;
}

}  // namespace orv
