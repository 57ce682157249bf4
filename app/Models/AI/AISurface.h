#pragma once
// The screen an AI chat message refers to: the dashboard (its section and mode), a graph (its column
// and granularity), or one of the other tabs. Sent with every chat message as part of AIContext.
#include <optional>

#include "Model/Notices/TimelineSection.h"
#include "app/Models/Charts/GraphGranularity.h"
#include "app/Models/Common/GraphableColumn.h"
#include "app/Models/Dashboard/TimelineMode.h"

namespace orv {

struct AISurface {
    enum class Kind { overview, graph, insights, listing, reviews, territories, comparison };
    Kind kind = Kind::overview;
    // overview
    std::optional<TimelineSection> section;
    std::optional<TimelineMode> mode;
    // How many sets of rows are selected: 0, 1 or more.
    int selectedSets = 0;
    // graph
    std::optional<GraphableColumn> column;
    std::optional<GraphGranularity> granularity;

    bool operator==(const AISurface&) const = default;
};

}  // namespace orv
