#pragma once
// One line of the data-status strip of an app's dashboard: what it is about, how it looks, what it
// says, the button offered with it and whether the user may close it. The application builds notices
// from stored state; a dismissed notice is remembered by its kind's raw value (per app, or for the
// help cards in the configuration).
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>

#include "Model/Notices/TimelineSection.h"
#include "platform/TextEnum.h"

namespace orv {

struct Notice {
    // The raw value is the case name.
    class Kind : public TextEnum<Kind> {
    public:
        enum Value {
            helpDataTiming,
            historyAppStore,
            historySales,
            historyUsage,
            helpDataCollection,
            helpInsightsTiming,
            helpReportsTiming,
            helpCrashData,
            backfillFailed,
            agentUnavailable,
            reportsNeedSwitchingOn,
            historyNeedsSwitchingOn,
        };
        static constexpr int count = historyNeedsSwitchingOn + 1;
        static constexpr auto kRawValues = enumTexts<count>(
            u"helpDataTiming", u"historyAppStore", u"historySales", u"historyUsage", u"helpDataCollection",
            u"helpInsightsTiming", u"helpReportsTiming", u"helpCrashData", u"backfillFailed",
            u"agentUnavailable", u"reportsNeedSwitchingOn", u"historyNeedsSwitchingOn");

        constexpr Kind() = default;
        constexpr Kind(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        // The kinds under which the four help cards' dismissals are kept.
        bool isHelpCard() const;

    private:
        Value m_value = helpDataTiming;
    };

    enum class Style { info, warning, problem };
    // The button the dashboard offers with the notice.
    enum class Action { activateReports, showSalesImport };

    Kind kind;
    Style style = Style::info;
    QString text;
    std::optional<Action> action;
    bool dismissible = false;

    bool operator==(const Notice&) const = default;

    // The notice of a section's history import. `reports` are the short names of the reports
    // concerned, in display order; `waiting` means Apple has not sent the history yet. The sales
    // import is offered only when allowed and one of the reports is one whose history the sales
    // reports can stand in for.
    static Notice historyImport(TimelineSection section, bool waiting, const QStringList& reports,
                                bool salesImportAllowed);
};

}  // namespace orv
