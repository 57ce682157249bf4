#include "Services/Analytics/ReportMetricExtractors.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace orv {

namespace {

using Row = ReportMetricExtractors::Row;
using Extractor = ReportMetricExtractors::Extractor;
using Rule = ReportMetricExtractors::Rule;
using ColumnIndex = ReportMetricExtractors::ColumnIndex;
using State = ReportMetricExtractors::SubscriptionStateClass;
using Cell = std::optional<std::string_view>;

// ---- cell texts ----

bool isASCIICell(std::string_view cell) {
    for (const char c : cell)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

QString cellText(std::string_view cell) {
    return QString::fromUtf8(cell.data(), qsizetype(cell.size()));
}

// Whether the lower-case ASCII `part` starts at `at` of the ASCII `cell`, ignoring letter case.
bool matchesAt(std::string_view cell, size_t at, std::string_view part) {
    if (at + part.size() > cell.size()) return false;
    for (size_t k = 0; k < part.size(); ++k)
        if (asciiLower(cell[at + k]) != part[k]) return false;
    return true;
}

// `part` is lower-case ASCII.
bool containsIgnoringCase(std::string_view cell, std::string_view part) {
    if (!isASCIICell(cell)) return cellText(cell).contains(QLatin1String(part), Qt::CaseInsensitive);
    if (part.size() > cell.size()) return false;
    for (size_t at = 0; at + part.size() <= cell.size(); ++at)
        if (matchesAt(cell, at, part)) return true;
    return false;
}

bool equalsIgnoringCase(std::string_view cell, std::string_view part) {
    if (!isASCIICell(cell)) return cellText(cell).compare(QLatin1String(part), Qt::CaseInsensitive) == 0;
    return cell.size() == part.size() && matchesAt(cell, 0, part);
}

// Trims spaces and tabs (Unicode space separators and U+0009), not line breaks.
QString trimmedOfWhiteSpace(const QString& text) {
    auto isWhite = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isWhite(text[first])) ++first;
    while (last > first && isWhite(text[last - 1])) --last;
    return text.mid(first, last - first);
}

// The cell trimmed of spaces and tabs, in lower case, compared with any of `choices` (lower-case
// ASCII).
bool trimmedLowerIsOneOf(std::string_view cell, std::initializer_list<std::string_view> choices) {
    if (!isASCIICell(cell)) {
        const QString text = trimmedOfWhiteSpace(cellText(cell)).toLower();
        for (const std::string_view choice : choices)
            if (text == QLatin1String(choice)) return true;
        return false;
    }
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t')) cell.remove_prefix(1);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t')) cell.remove_suffix(1);
    for (const std::string_view choice : choices)
        if (equalsIgnoringCase(cell, choice)) return true;
    return false;
}

bool isEmptyAfterTrimming(std::string_view cell) {
    if (!isASCIICell(cell)) return trimmedOfWhiteSpace(cellText(cell)).isEmpty();
    for (const char c : cell)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// "first", any one character, "time", ignoring letter case (a line never holds a line break).
bool matchesFirstTime(std::string_view downloadType) {
    if (!isASCIICell(downloadType)) {
        static const QRegularExpression pattern(QStringLiteral("first.time"),
                                                QRegularExpression::CaseInsensitiveOption);
        return pattern.match(cellText(downloadType)).hasMatch();
    }
    for (size_t at = 0; at + 10 <= downloadType.size(); ++at)
        if (matchesAt(downloadType, at, "first") && matchesAt(downloadType, at + 6, "time")) return true;
    return false;
}

double valueOf(Cell cell) {
    return ReportMetricExtractors::number(cell).value_or(0);
}

// ---- binding to a header ----

// Positions of the columns a rule reads; -1 for a column the header lacks.
struct Columns {
    const ColumnIndex& index;
    int operator()(const char* header) const { return index.value(QLatin1String(header), -1); }
};

// A rule that binds its columns with `bind` and reads rows with what `bind` returns.
template <typename Bind>
Rule bound(Bind bind) {
    return [bind = std::move(bind)](const ColumnIndex& index) -> Extractor { return bind(Columns{index}); };
}

// Every row gives the first of the headers whose cell holds a number, else 0.
Rule column(std::initializer_list<const char*> headers) {
    const std::vector<const char*> names(headers);
    return bound([names](const Columns& columns) -> Extractor {
        std::vector<int> positions;
        for (const char* name : names) positions.push_back(columns(name));
        return [positions](const Row& row) -> std::optional<double> {
            for (const int position : positions)
                if (const auto n = ReportMetricExtractors::number(row[position])) return *n;
            return 0.0;
        };
    });
}

// ---- App Store Discovery and Engagement ----

struct EventColumns {
    int event = -1;
    int pageType = -1;

    explicit EventColumns(const Columns& columns) : event(columns("Event")), pageType(columns("Page Type")) {}

    // A view of the product page or of the in-app store sheet.
    bool isProductPageView(const Row& row) const {
        const Cell eventCell = row[event];
        const Cell pageCell = row[pageType];
        if (!eventCell || !pageCell) return false;
        return containsIgnoringCase(*eventCell, "page view") &&
               (containsIgnoringCase(*pageCell, "product page") ||
                containsIgnoringCase(*pageCell, "store sheet"));
    }
    // An impression, or a product page view (which App Store Connect counts as impressions too).
    bool isImpression(const Row& row) const {
        const Cell eventCell = row[event];
        if (!eventCell) return false;
        return containsIgnoringCase(*eventCell, "impression") || isProductPageView(row);
    }
};

Rule impressionsOf(const char* header) {
    return bound([header](const Columns& columns) -> Extractor {
        const EventColumns rows(columns);
        const int value = columns(header);
        return [rows, value](const Row& row) -> std::optional<double> {
            if (!rows.isImpression(row)) return std::nullopt;
            return valueOf(row[value]);
        };
    });
}

QHash<QString, Rule> discoveryStandard() {
    return {
        {QStringLiteral("impressions"), impressionsOf("Counts")},
        {QStringLiteral("uniqueImpressions"), impressionsOf("Unique Counts")},
        // The page-view metric counts unique views.
        {QStringLiteral("pageViews"), bound([](const Columns& columns) -> Extractor {
             const EventColumns rows(columns);
             const int unique = columns("Unique Counts");
             return [rows, unique](const Row& row) -> std::optional<double> {
                 if (!rows.isProductPageView(row)) return std::nullopt;
                 return valueOf(row[unique]);
             };
         })},
    };
}

QHash<QString, Rule> discoveryDetailed() {
    return {
        {QStringLiteral("appReferrerImpressions"), bound([](const Columns& columns) -> Extractor {
             const EventColumns rows(columns);
             const int sourceType = columns("Source Type");
             const int counts = columns("Counts");
             return [rows, sourceType, counts](const Row& row) -> std::optional<double> {
                 if (!rows.isImpression(row)) return std::nullopt;
                 const Cell source = row[sourceType];
                 if (!source || !equalsIgnoringCase(*source, "app referrer")) return std::nullopt;
                 return valueOf(row[counts]);
             };
         })},
    };
}

// ---- App Downloads ----

// A rule over the "Download Type" cell (and "Pre-Order" when `preOrderOnly`); a row without the
// download type gives nothing.
Rule byDownloadType(bool (*belongs)(std::string_view downloadType), bool preOrderOnly = false) {
    return bound([belongs, preOrderOnly](const Columns& columns) -> Extractor {
        const int downloadType = columns("Download Type");
        const int preOrder = columns("Pre-Order");
        const int counts = columns("Counts");
        return [=](const Row& row) -> std::optional<double> {
            const Cell type = row[downloadType];
            if (!type || !belongs(*type)) return std::nullopt;
            if (preOrderOnly) {
                // "Pre-Order" holds something other than empty, no, n, false or 0.
                const Cell flag = row[preOrder];
                if (!flag || isEmptyAfterTrimming(*flag) ||
                    trimmedLowerIsOneOf(*flag, {"no", "n", "false", "0"}))
                    return std::nullopt;
            }
            return valueOf(row[counts]);
        };
    });
}

QHash<QString, Rule> downloads() {
    return {
        {QStringLiteral("firstTimeDownloads"), byDownloadType(matchesFirstTime)},
        {QStringLiteral("redownloads"),
         byDownloadType([](std::string_view t) { return containsIgnoringCase(t, "redownload"); })},
        {QStringLiteral("restores"),
         byDownloadType([](std::string_view t) { return containsIgnoringCase(t, "restore"); })},
        // Pre-order downloads are counted in first-time downloads and redownloads as well.
        {QStringLiteral("preOrderDownloads"),
         byDownloadType(
             [](std::string_view t) { return matchesFirstTime(t) || containsIgnoringCase(t, "redownload"); },
             true)},
    };
}

// ---- App Store Installation and Deletion ----

enum class InstallEvent { install, remove, other };

// Both events belong to all three metrics, so a day with only deletions has 0 installations rather
// than none. `counts` says whether a row of the family adds its count.
Rule byInstallEvent(bool (*counts)(InstallEvent, const Row&, int downloadType)) {
    return bound([counts](const Columns& columns) -> Extractor {
        const int event = columns("Event");
        const int downloadType = columns("Download Type");
        const int value = columns("Counts");
        return [=](const Row& row) -> std::optional<double> {
            const Cell cell = row[event];
            if (!cell) return std::nullopt;
            const InstallEvent kind = equalsIgnoringCase(*cell, "install")  ? InstallEvent::install
                                      : equalsIgnoringCase(*cell, "delete") ? InstallEvent::remove
                                                                            : InstallEvent::other;
            if (kind == InstallEvent::other) return std::nullopt;
            return counts(kind, row, downloadType) ? valueOf(row[value]) : 0.0;
        };
    });
}

bool isInstallExcludingUpdates(const Row& row, int downloadType) {
    const Cell type = row[downloadType];
    return type &&
           trimmedLowerIsOneOf(*type, {"first-time download", "redownload", "restore", "auto-download"});
}

QHash<QString, Rule> installationsAndDeletions() {
    return {
        {QStringLiteral("installations"),
         byInstallEvent([](InstallEvent kind, const Row&, int) { return kind == InstallEvent::install; })},
        {QStringLiteral("installationsExcludingUpdates"),
         byInstallEvent([](InstallEvent kind, const Row& row, int downloadType) {
             return kind == InstallEvent::install && isInstallExcludingUpdates(row, downloadType);
         })},
        {QStringLiteral("deletions"),
         byInstallEvent([](InstallEvent kind, const Row&, int) { return kind == InstallEvent::remove; })},
    };
}

// ---- App Store Purchases ----

QHash<QString, Rule> purchases() {
    // Refund rows are the purchase rows with a negative count; they add their negative numbers into
    // units, proceeds and sales, which are therefore net.
    return {
        {QStringLiteral("units"), column({"Purchases"})},
        {QStringLiteral("proceeds"), column({"Proceeds in USD", "Proceeds"})},
        {QStringLiteral("sales"), column({"Sales in USD", "Sales"})},
        {QStringLiteral("payingUsers"), column({"Paying Users"})},
        {QStringLiteral("refunds"), bound([](const Columns& columns) -> Extractor {
             const int purchases = columns("Purchases");
             return [purchases](const Row& row) -> std::optional<double> {
                 const auto units = ReportMetricExtractors::number(row[purchases]);
                 if (!units || *units >= 0) return std::nullopt;
                 return -*units;
             };
         })},
        {QStringLiteral("refundedSales"), bound([](const Columns& columns) -> Extractor {
             const int purchases = columns("Purchases");
             const Extractor sales = column({"Sales in USD", "Sales"})(columns.index);
             return [purchases, sales](const Row& row) -> std::optional<double> {
                 const auto units = ReportMetricExtractors::number(row[purchases]);
                 if (!units || *units >= 0) return std::nullopt;
                 // Refund rows carry negative sales, so the refunded amount is normally positive.
                 return -*sales(row);
             };
         })},
    };
}

// ---- App Store Subscription State ----

// A rule over the row's subscription state class; a row without "State Metric" gives nothing.
Rule byState(bool (*counts)(State)) {
    return bound([counts](const Columns& columns) -> Extractor {
        const int state = columns("State Metric");
        const int value = columns("Counts");
        return [=](const Row& row) -> std::optional<double> {
            const Cell cell = row[state];
            if (!cell) return std::nullopt;
            return counts(ReportMetricExtractors::subscriptionStateClass(*cell)) ? valueOf(row[value]) : 0.0;
        };
    });
}

QHash<QString, Rule> subscriptionState() {
    return {
        {QStringLiteral("activeSubscriptions"), byState([](State s) { return s != State::inactive; })},
        {QStringLiteral("paidSubscriptions"), byState([](State s) { return s == State::paid; })},
        {QStringLiteral("freeTrials"), byState([](State s) { return s == State::trial; })},
    };
}

}  // namespace

QHash<QString, Rule> ReportMetricExtractors::forReport(AnalyticsReport report) {
    switch (report) {
        case AnalyticsReport::discoveryAndEngagementStandard:
            return discoveryStandard();
        case AnalyticsReport::discoveryAndEngagementDetailed:
            return discoveryDetailed();
        case AnalyticsReport::downloadsStandard:
            return downloads();
        case AnalyticsReport::installationAndDeletionStandard:
            return installationsAndDeletions();
        case AnalyticsReport::crashes:
            return {{QStringLiteral("crashes"), column({"Crashes"})},
                    {QStringLiteral("crashingDevices"), column({"Unique Devices"})}};
        case AnalyticsReport::sessionsStandard:
            return {{QStringLiteral("appStoreSessions"), column({"Sessions"})},
                    {QStringLiteral("totalSessionDuration"), column({"Total Session Duration"})},
                    {QStringLiteral("uniqueDevices"), column({"Unique Devices"})}};
        case AnalyticsReport::optIn:
            return {{QStringLiteral("optInDownloadingUsers"), column({"Downloading Users"})},
                    {QStringLiteral("usersOptingIn"), column({"Users Opting-In"})}};
        case AnalyticsReport::preOrdersStandard:
            return {{QStringLiteral("preOrdersPlaced"), column({"Pre-Orders Placed"})},
                    // App Store Connect documents the column as "Pre-Order Canceled"; reports seen so
                    // far also used the two plural spellings.
                    {QStringLiteral("preOrdersCanceled"),
                     column({"Pre-Orders Canceled", "Pre-Orders Cancelled", "Pre-Order Canceled"})}};
        case AnalyticsReport::purchasesStandard:
            return purchases();
        case AnalyticsReport::subscriptionStateStandard:
            return subscriptionState();
    }
    return {};
}

QHash<QString, Rule> ReportMetricExtractors::forReport(const QString& reportName) {
    const auto report = AnalyticsReport::fromRawValue(reportName);
    return report ? forReport(*report) : QHash<QString, Rule>();
}

std::optional<double> ReportMetricExtractors::number(std::optional<std::string_view> cell) {
    if (!cell || cell->empty()) return std::nullopt;
    // Report numbers are short: most are read from a buffer on the stack, without a copy when the
    // cell has no separators.
    const char* begin = cell->data();
    const char* end = begin + cell->size();
    char buffer[64];
    std::string longer;
    if (cell->find(',') != std::string_view::npos) {
        char* out = buffer;
        if (cell->size() > sizeof buffer) {
            longer.resize(cell->size());
            out = longer.data();
        }
        begin = out;
        for (const char c : *cell)
            if (c != ',') *out++ = c;
        end = out;
    }
    // from_chars never skips white space and ignores the locale; it only lacks the leading "+".
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '+' || *begin == '-')) return std::nullopt;
    }
    if (begin == end) return std::nullopt;
    double result = 0;
    const auto [stop, error] = std::from_chars(begin, end, result);
    if (error != std::errc() || stop != end || !std::isfinite(result)) return std::nullopt;
    return result;
}

ReportMetricExtractors::SubscriptionStateClass ReportMetricExtractors::subscriptionStateClass(
    const QString& stateMetric) {
    const QString state = stateMetric.toLower();
    if (state.contains(QLatin1String("churn")) || state == QLatin1String("suspended") ||
        state.contains(QLatin1String("billing retry")))
        return SubscriptionStateClass::inactive;
    if (state.contains(QLatin1String("free trial"))) return SubscriptionStateClass::trial;
    return SubscriptionStateClass::paid;
}

ReportMetricExtractors::SubscriptionStateClass ReportMetricExtractors::subscriptionStateClass(
    std::string_view stateMetric) {
    // Lower-casing is not case folding: only an ASCII cell can take the byte-wise road exactly.
    if (!isASCIICell(stateMetric)) return subscriptionStateClass(cellText(stateMetric));
    std::string state(stateMetric);
    for (char& c : state) c = asciiLower(c);
    if (state.find("churn") != std::string::npos || state == "suspended" ||
        state.find("billing retry") != std::string::npos)
        return SubscriptionStateClass::inactive;
    if (state.find("free trial") != std::string::npos) return SubscriptionStateClass::trial;
    return SubscriptionStateClass::paid;
}

}  // namespace orv
