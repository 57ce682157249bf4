#pragma once
// A small made-up app for the timeline table's tests and screenshots: `days` days of App Store,
// sales and usage figures ending on `lastDay`, with a few timeline events.
#include <QList>
#include <cmath>

#include "Model/Metrics/AppEvent.h"
#include "Model/Metrics/DailyMetrics.h"
#include "platform/DayMath.h"

namespace orvtest {

inline orv::DailyMetricsByDay timelineDays(const QString& lastDay, int days) {
    orv::DailyMetricsByDay daily;
    const qint64 last = orv::DayMath::dayNumber(lastDay);
    for (int i = 0; i < days; ++i) {
        const qint64 n = last - days + 1 + i;
        // A weekly swing and a slow rise, so the figures differ from row to row.
        const double wave = 1 + 0.3 * std::sin(double(n) * 0.9) + double(i) / days;
        orv::DailyMetrics d;
        d.impressions = std::round(4200 * wave);
        d.uniqueImpressions = std::round(3100 * wave);
        d.pageViews = std::round(640 * wave);
        d.firstTimeDownloads = std::round(120 * wave);
        d.redownloads = std::round(18 * wave);
        d.sales = std::round(380 * wave * 100) / 100;
        d.proceeds = std::round(266 * wave * 100) / 100;
        d.refunds = double(i % 9 == 0);
        d.payingUsers = std::round(21 * wave);
        d.activeSubscriptions = std::round(800 + i * 1.5);
        d.appStoreSessions = std::round(5400 * wave);
        d.totalSessionDuration = std::round(5400 * wave * 230);
        d.uniqueDevices = std::round(1900 * wave);
        d.installations = std::round(150 * wave);
        d.deletions = std::round(31 * wave);
        d.crashes = double(i % 5);
        d.crashingDevices = double(i % 5 > 0);
        d.ratingCount = 1200 + i;
        daily[orv::DayMath::dayString(n)] = d;
    }
    return daily;
}

inline orv::AppEvent timelineEvent(const char* date, const char* label, orv::EventType type,
                                   std::optional<QString> platform = std::nullopt) {
    orv::AppEvent e;
    e.date = QString::fromLatin1(date);
    e.label = QString::fromUtf8(label);
    e.type = type;
    e.platform = platform;
    return e;
}

}  // namespace orvtest
