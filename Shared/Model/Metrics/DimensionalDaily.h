#pragma once
// The daily totals of one breakdown dimension as the charts carry them: day -> category -> value.
#include <QString>
#include <map>

namespace orv {

struct DimensionalDaily {
    std::map<QString, std::map<QString, double>> byDate;

    bool operator==(const DimensionalDaily&) const = default;
};

}  // namespace orv
