#pragma once
// Builders of breakdown files for detector tests: a value is set as (day, metric, dimension,
// category), e.g. file.set("2025-01-01", "impressions", "source", "App Store browse", 100).
#include <QString>

#include "Model/Metrics/BreakdownFile.h"
#include "platform/DayMath.h"

namespace orvtest {

struct BreakdownBuilder {
    orv::BreakdownFile file;

    BreakdownBuilder& set(const QString& day, const QString& metric, const QString& dimension,
                          const QString& category, double value) {
        if (!file.dimensions.contains(dimension)) file.dimensions.append(dimension);
        file.rows[day][metric][dimension][category] = value;
        return *this;
    }
    // `count` days from `first`, each with the same value.
    BreakdownBuilder& fill(const QString& first, int count, const QString& metric, const QString& dimension,
                           const QString& category, double value) {
        const qint64 start = orv::DayMath::dayNumber(first);
        for (int k = 0; k < count; ++k)
            set(orv::DayMath::dayString(start + k), metric, dimension, category, value);
        return *this;
    }
};

}  // namespace orvtest
