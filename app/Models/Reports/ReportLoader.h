#pragma once
// The document of a report card: the Markdown of a weekly, monthly or annual report insight of an
// app, read from the report store, or for the demo app the demo report of the insight's period.
// Nothing for any other kind, for a demo insight whose period cannot be read, or when the stored file
// is missing or unreadable. Shows nothing of its own.
//
// Main thread (the report store is the data store's).
#include <QString>
#include <functional>
#include <optional>

#include "Catalog/ReportPeriod.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"

namespace orv {

class ReportStore;

class ReportLoader {
public:
    ReportLoader() = delete;

    // The demo app's report of a period; empty until the demo reports exist.
    using DemoReport = std::function<std::optional<QString>(const ReportPeriod&)>;

    static std::optional<QString> loadReport(const Insight& insight, const TrackedApp& app,
                                             const ReportStore& store, const DemoReport& demoReport = {});
};

}  // namespace orv
