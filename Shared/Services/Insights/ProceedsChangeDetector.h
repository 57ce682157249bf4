#pragma once
// "Proceeds dropped" / "Proceeds rose": daily proceeds settled clearly lower or higher than in a
// comparable four weeks before (DropScan's shift scan under this detector's count test), and which of
// downloads, purchases per download, the share not refunded and proceeds per purchase carried the
// change. Episodes that began within the last 60 days are told, drops first. Stateless; any thread.
#include <QList>
#include <map>
#include <optional>
#include <vector>

#include "Services/Insights/DropScan.h"
#include "Services/Insights/InsightDetector.h"

namespace orv {

class ProceedsChangeDetector : public InsightDetector {
public:
    struct Reading {
        double proceeds = 0;
        double purchases = 0;
        double refunds = 0;
        std::optional<double> downloads;
        bool operator==(const Reading&) const = default;
    };
    using Means = Reading;

    struct Explanation {
        enum class Cause { downloads, purchases, refunds, perPurchase };
        Means before;
        Means after;
        bool operator==(const Explanation&) const = default;

        bool downloadsKnown() const;
        std::vector<std::pair<Cause, double>> contributions() const;
        std::vector<Cause> causes() const;
        // The explanation sentence of the detail and the suffix of the summary.
        std::pair<QString, QString> sentences(bool rising) const;
    };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override {
        return {Insight::Kind::proceedsDropped, Insight::Kind::proceedsRose};
    }

    static std::map<QString, Reading> readings(const InsightReviewInput& input);
    static Means means(const QString& from, const QString& through,
                       const std::map<QString, Reading>& readings);
    static bool isSignificantShift(const std::vector<double>& window, const DropScan::Reference& reference,
                                   bool rising);
    static std::optional<double> perPurchase(const DropScan::Reference& reference);
    static Insight insight(const DropScan::Episode& episode, bool rising, const Explanation& explanation,
                           const QString& appName, const QDateTime& now);
    // 3 → "3", 12.25 → "12.3", 1234.4 → "1,234"; "0" when not above 0.
    static QString countText(double value);
    // $12.35 below 100, $1,235 from there; a negative or non-number amount reads $0.00.
    static QString moneyText(double value);
};

}  // namespace orv
