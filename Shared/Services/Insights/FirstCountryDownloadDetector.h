#pragma once
// "Your first download from the Netherlands!": the first day a territory the app never had a download
// from brought first-time downloads, within the last 30 days, once at least 90 days are recorded
// before it. Reads the territory breakdown of first-time downloads with the sales reports merged in.
// Stateless; any thread.
#include <map>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class FirstCountryDownloadDetector : public InsightDetector {
public:
    struct Arrival {
        QString code;
        QString day;
        double downloads = 0;
        qint64 countryNumber = 0;  // territories with downloads so far, this one included
        QString historyBegins;
        bool isLifetime = false;  // the history starts after 2024-01-01 and has no gap up to the arrival
        bool operator==(const Arrival&) const = default;
    };

    QList<BreakdownNeed> breakdownNeeds() const override;
    bool usesSalesReports() const override { return true; }
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::firstCountryDownload}; }

    static QList<Arrival> arrivals(const std::map<QString, std::map<QString, double>>& byDay);
    static QList<Arrival> arrivals(const DailySplits& table);
    static Insight insight(const Arrival& arrival, const QString& appName, const QDateTime& now);
    // Ascending by code, stably; the values play no part.
    static void sortByCode(QList<std::pair<QString, double>>& pairs);
};

}  // namespace orv
