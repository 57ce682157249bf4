#pragma once
// Per-day, per-territory totals of unique impressions, downloads and pre-order events, read from the
// impressions, downloads and pre-orders breakdown files, for the two territory conversion detectors.
// A day enters only when every territory split is complete and adds up to the day's reported totals;
// nothing is guessed. The readings are built once per review and kept in the review input's cache
// under "TerritoryConversionData.readings" (an empty result too), so both detectors read one copy.
//
// Pure apart from that cache; any thread (the build runs under the cache's lock).
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Model/Metrics/BreakdownFile.h"
#include "Services/Insights/BreakdownNeed.h"
#include "Services/Insights/InsightReviewInput.h"

namespace orv {

class TerritoryConversionData {
public:
    TerritoryConversionData() = delete;

    struct Totals {
        double impressions = 0;  // unique impressions
        double firstTime = 0;    // first-time downloads
        double downloads = 0;    // first-time downloads plus redownloads
        double fulfilled = 0;    // the part of downloads that fulfilled earlier pre-orders
        double placed = 0;       // pre-orders placed
        double canceled = 0;     // pre-orders canceled
        int downloadDays = 0;    // days (or territories) with downloads

        Totals& operator+=(const Totals& other);
        bool operator==(const Totals&) const = default;
        // Downloads that fulfilled no earlier pre-order, plus pre-orders placed net of cancellations.
        double conversions() const { return downloads - fulfilled + placed - canceled; }
        double rate() const { return conversions() / impressions; }
    };

    // Totals by upper-case code, ascending, as one block per day (years of 175 territories are a few
    // hundred thousand of them); looked up like a map.
    class CodeTotals {
    public:
        using Entry = std::pair<QString, Totals>;
        using iterator = std::vector<Entry>::iterator;
        using const_iterator = std::vector<Entry>::const_iterator;

        iterator begin() { return m_entries.begin(); }
        iterator end() { return m_entries.end(); }
        const_iterator begin() const { return m_entries.begin(); }
        const_iterator end() const { return m_entries.end(); }
        std::size_t size() const { return m_entries.size(); }
        bool empty() const { return m_entries.empty(); }
        const_iterator find(const QString& code) const;
        std::size_t count(const QString& code) const { return find(code) != end() ? 1 : 0; }
        // Throws std::out_of_range for a code it does not hold.
        const Totals& at(const QString& code) const;
        // The code's totals, made (zero) in place when new.
        Totals& operator[](const QString& code);
        // Adds a code after those held (cheaper than operator[] when the codes come in order).
        void append(const QString& code, const Totals& totals);
        // Gives back the room left from adding.
        void shrink() { m_entries.shrink_to_fit(); }
        bool operator==(const CodeTotals&) const = default;

    private:
        std::vector<Entry> m_entries;
    };

    struct Reading {
        CodeTotals territories;  // by upper-case code
        Totals total;
        bool operator==(const Reading&) const = default;
    };

    using Readings = std::map<QString, Reading>;

    // The impressions, downloads and pre-orders reports, in that order.
    static const QStringList& requiredReports();
    // Their territory splits the readings are built from, each of one metric.
    static QList<BreakdownNeed> breakdownNeeds();
    // The readings of the input, built on the first call of a review and cached.
    static std::shared_ptr<const Readings> readings(const InsightReviewInput& input);
    static Readings buildReadings(const InsightReviewInput& input);
    // Code -> amount of one metric on one day, upper-cased codes merged; nothing unless the split is
    // covered, finite, non-negative and adds up to `total`.
    static std::optional<std::map<QString, double>> territorySplit(const BreakdownFile& file,
                                                                   const QString& metric, const QString& day,
                                                                   double total);
    // The same from the metric's territory table (InsightReviewInput::dailySplits).
    static std::optional<std::map<QString, double>> territorySplit(const DailySplits& table,
                                                                   const QString& day, double total);
    static bool isTerritoryCode(const QString& text);
    // A territory's daily series over the calendar days from the first to the last reading, with running
    // sums, so that any window's totals are one subtraction.
    struct Series {
        qint64 firstDay = 0;
        int size = 0;
        std::vector<int> reportedSums;    // days with a reading before each index
        std::vector<Totals> totalSums;    // the readings' totals
        std::vector<Totals> countrySums;  // the territory's totals (empty while none is chosen)

        QString dayAt(int index) const;
        bool hasReading(int index) const { return reportedSums[index + 1] != reportedSums[index]; }
        int reported(int from, int through) const { return reportedSums[through + 1] - reportedSums[from]; }
        Totals all(int from, int through) const;
        Totals country(int from, int through) const;
    };
    // The timeline of the readings; `code` empty leaves the territory's sums out.
    static Series series(const Readings& readings, const QString& code);
    // The timelines of many territories of one set of readings: each call walks the readings once,
    // going on in each day's codes from where the last code stopped when the codes come ascending (as
    // territoryCodes() gives them). The readings must outlive it.
    class SeriesWalk {
    public:
        explicit SeriesWalk(const Readings& readings);
        Series series(const QString& code);

    private:
        std::vector<std::pair<qint64, const Reading*>> m_days;  // index from the first day, reading
        std::vector<std::size_t> m_cursor;                      // per reading: codes before the last code
        qint64 m_firstDay = 0;
        int m_size = 0;
        QString m_last;
    };
    // The territory codes of the readings that name regions, ascending.
    static QStringList territoryCodes(const Readings& readings);

    // A rate as a percent to a tenth, the tenth shown only when not 0: 0.04166 gives "4.2".
    static QString rateText(double rate);
};

}  // namespace orv
