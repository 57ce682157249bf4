#pragma once
// The body of a metrics file's compact copy (CompactCopy): a decoded AppMetricsFile in a form read
// back without parsing text. Its days' columns are numbers under the column keys the copy lists, each
// distinct text list (pending reports, coverage) is stored once and shared by the days that have it,
// and the rest of the file (dates, request, sync status) is the file's own JSON without its days.
//
// decode(encode(file)) == file for a file the JSON codec decoded. A body written under other column
// keys than this build's, or damaged, reads as nothing (the reader then decodes the file).
//
// Stateless; any thread.
#include <QByteArray>
#include <optional>

#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/DayFilter.h"

namespace orv {

class AppMetricsCompact {
public:
    AppMetricsCompact() = delete;

    // The copy's kind (CompactCopy) and its section; beside it the copy holds the days' DayExtent as
    // DayExtent::encode gives it.
    static const QByteArray& kind();
    static constexpr std::uint32_t section = 1;
    static constexpr std::uint32_t extentSection = 2;

    static QByteArray encode(AppMetricsFile file);
    // With `only`, the days it does not take are passed over (read, not built).
    static std::optional<AppMetricsFile> decode(const QByteArray& body, const DayFilter& only = {});
};

}  // namespace orv
