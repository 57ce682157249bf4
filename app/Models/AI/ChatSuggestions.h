#pragma once
// The ready-made questions the chat offers: on the empty chat, by where the user is (at most five),
// and after a chat started from an insight card, by the insight's kind (three, or none: the kind's row
// holds its questions). Fixed English texts; a few insert a period unit or a column title.
//
// Pure; any thread.
#include <QStringList>

#include "Model/Insights/Insight.h"
#include "app/Models/AI/AIContext.h"

namespace orv {

struct ChatSuggestions {
    ChatSuggestions() = delete;

    static QStringList forContext(const AIContext& context);
    static QStringList forInsight(const Insight& insight);

    static QStringList overview(TimelineSection section, TimelineMode mode, int selectedSets);
    static QStringList graph(const GraphableColumn& column, GraphGranularity granularity);
    static QStringList general(const TrackedApp& app);
};

}  // namespace orv
