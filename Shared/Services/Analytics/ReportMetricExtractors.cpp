#include "Services/Analytics/ReportMetricExtractors.h"

#include <QRegularExpression>
#include <charconv>

namespace orv {

namespace {

using Row = ReportMetricExtractors::Row;
using Extractor = ReportMetricExtractors::Extractor;
using State = ReportMetricExtractors::SubscriptionStateClass;

bool containsIgnoringCase(const QString& text, QLatin1String part) {
    return text.contains(part, Qt::CaseInsensitive);
}

bool equalsIgnoringCase(const QString& text, QLatin1String other) {
    return text.compare(other, Qt::CaseInsensitive) == 0;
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

bool matchesFirstTime(const QString& downloadType) {
    static const QRegularExpression pattern(QStringLiteral("first.time"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(downloadType).hasMatch();
}

bool matchesFirstTimeOrRedownload(const QString& downloadType) {
    static const QRegularExpression pattern(QStringLiteral("first.time|redownload"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(downloadType).hasMatch();
}

// An extractor over the "Download Type" cell; a row without it gives nothing.
Extractor byDownloadType(std::function<bool(const QString& downloadType, const Row& row)> belongs) {
    return [belongs = std::move(belongs)](const Row& row) -> std::optional<double> {
        const auto type = row[QStringLiteral("Download Type")];
        if (!type || !belongs(*type, row)) return std::nullopt;
        return ReportMetricExtractors::value(row, QStringLiteral("Counts"));
    };
}

enum class InstallEvent { install, remove, other };

std::optional<InstallEvent> installEvent(const Row& row) {
    const auto event = row[QStringLiteral("Event")];
    if (!event) return std::nullopt;
    if (equalsIgnoringCase(*event, QLatin1String("Install"))) return InstallEvent::install;
    if (equalsIgnoringCase(*event, QLatin1String("Delete"))) return InstallEvent::remove;
    return InstallEvent::other;
}

bool isInstallExcludingUpdates(const Row& row) {
    const QString type =
        trimmedOfWhiteSpace(row[QStringLiteral("Download Type")].value_or(QString())).toLower();
    return type == QLatin1String("first-time download") || type == QLatin1String("redownload") ||
           type == QLatin1String("restore") || type == QLatin1String("auto-download");
}

// An extractor over the row's subscription state class; a row without "State Metric" gives nothing.
Extractor byState(std::function<bool(State)> counts) {
    return [counts = std::move(counts)](const Row& row) -> std::optional<double> {
        const auto state = row[QStringLiteral("State Metric")];
        if (!state) return std::nullopt;
        return counts(ReportMetricExtractors::subscriptionStateClass(*state))
                   ? ReportMetricExtractors::value(row, QStringLiteral("Counts"))
                   : 0.0;
    };
}

// Every row gives the column's value.
Extractor column(const QString& header) {
    return [header](const Row& row) -> std::optional<double> {
        return ReportMetricExtractors::value(row, header);
    };
}

Extractor column(const QString& first, const QString& second) {
    return [first, second](const Row& row) -> std::optional<double> {
        return ReportMetricExtractors::value(row, first, second);
    };
}

// The first of three spellings a report may use for one column.
Extractor column(const QString& first, const QString& second, const QString& third) {
    return [first, second, third](const Row& row) -> std::optional<double> {
        if (auto n = ReportMetricExtractors::number(row, first)) return *n;
        return ReportMetricExtractors::value(row, second, third);
    };
}

// Refund rows are the purchase rows with a negative count.
bool isRefundRow(const Row& row) {
    const auto purchases = ReportMetricExtractors::number(row, QStringLiteral("Purchases"));
    return purchases && *purchases < 0;
}

QHash<QString, Extractor> discoveryStandard() {
    return {
        {QStringLiteral("impressions"),
         [](const Row& row) -> std::optional<double> {
             if (!ReportMetricExtractors::isImpressionRow(row)) return std::nullopt;
             return ReportMetricExtractors::value(row, QStringLiteral("Counts"));
         }},
        {QStringLiteral("uniqueImpressions"),
         [](const Row& row) -> std::optional<double> {
             if (!ReportMetricExtractors::isImpressionRow(row)) return std::nullopt;
             return ReportMetricExtractors::value(row, QStringLiteral("Unique Counts"));
         }},
        // The page-view metric counts unique views.
        {QStringLiteral("pageViews"),
         [](const Row& row) -> std::optional<double> {
             if (!ReportMetricExtractors::isProductPageViewRow(row)) return std::nullopt;
             return ReportMetricExtractors::value(row, QStringLiteral("Unique Counts"));
         }},
    };
}

QHash<QString, Extractor> discoveryDetailed() {
    return {
        {QStringLiteral("appReferrerImpressions"),
         [](const Row& row) -> std::optional<double> {
             if (!ReportMetricExtractors::isImpressionRow(row)) return std::nullopt;
             const auto sourceType = row[QStringLiteral("Source Type")];
             if (!sourceType || !equalsIgnoringCase(*sourceType, QLatin1String("App referrer")))
                 return std::nullopt;
             return ReportMetricExtractors::value(row, QStringLiteral("Counts"));
         }},
    };
}

QHash<QString, Extractor> downloads() {
    return {
        {QStringLiteral("firstTimeDownloads"),
         byDownloadType([](const QString& t, const Row&) { return matchesFirstTime(t); })},
        {QStringLiteral("redownloads"), byDownloadType([](const QString& t, const Row&) {
             return containsIgnoringCase(t, QLatin1String("redownload"));
         })},
        {QStringLiteral("restores"), byDownloadType([](const QString& t, const Row&) {
             return containsIgnoringCase(t, QLatin1String("restore"));
         })},
        // Pre-order downloads are counted in first-time downloads and redownloads as well.
        {QStringLiteral("preOrderDownloads"), byDownloadType([](const QString& t, const Row& row) {
             return matchesFirstTimeOrRedownload(t) && ReportMetricExtractors::isPreOrderRow(row);
         })},
    };
}

QHash<QString, Extractor> installationsAndDeletions() {
    // Both events belong to all three metrics, so a day with only deletions has 0 installations
    // rather than none.
    return {
        {QStringLiteral("installations"),
         [](const Row& row) -> std::optional<double> {
             const auto event = installEvent(row);
             if (!event || *event == InstallEvent::other) return std::nullopt;
             return *event == InstallEvent::install
                        ? ReportMetricExtractors::value(row, QStringLiteral("Counts"))
                        : 0.0;
         }},
        {QStringLiteral("installationsExcludingUpdates"),
         [](const Row& row) -> std::optional<double> {
             const auto event = installEvent(row);
             if (!event || *event == InstallEvent::other) return std::nullopt;
             if (*event == InstallEvent::install && isInstallExcludingUpdates(row))
                 return ReportMetricExtractors::value(row, QStringLiteral("Counts"));
             return 0.0;
         }},
        {QStringLiteral("deletions"),
         [](const Row& row) -> std::optional<double> {
             const auto event = installEvent(row);
             if (!event || *event == InstallEvent::other) return std::nullopt;
             return *event == InstallEvent::remove
                        ? ReportMetricExtractors::value(row, QStringLiteral("Counts"))
                        : 0.0;
         }},
    };
}

QHash<QString, Extractor> purchases() {
    const QString sales = QStringLiteral("Sales");
    const QString salesInUSD = QStringLiteral("Sales in USD");
    // Refund rows add their negative numbers into units, proceeds and sales, which are therefore net.
    return {
        {QStringLiteral("units"), column(QStringLiteral("Purchases"))},
        {QStringLiteral("proceeds"), column(QStringLiteral("Proceeds in USD"), QStringLiteral("Proceeds"))},
        {QStringLiteral("sales"), column(salesInUSD, sales)},
        {QStringLiteral("payingUsers"), column(QStringLiteral("Paying Users"))},
        {QStringLiteral("refunds"),
         [](const Row& row) -> std::optional<double> {
             if (!isRefundRow(row)) return std::nullopt;
             return -*ReportMetricExtractors::number(row, QStringLiteral("Purchases"));
         }},
        {QStringLiteral("refundedSales"),
         [sales, salesInUSD](const Row& row) -> std::optional<double> {
             if (!isRefundRow(row)) return std::nullopt;
             // Refund rows carry negative sales, so the refunded amount is normally positive.
             return -ReportMetricExtractors::value(row, salesInUSD, sales);
         }},
    };
}

QHash<QString, Extractor> subscriptionState() {
    return {
        {QStringLiteral("activeSubscriptions"), byState([](State s) { return s != State::inactive; })},
        {QStringLiteral("paidSubscriptions"), byState([](State s) { return s == State::paid; })},
        {QStringLiteral("freeTrials"), byState([](State s) { return s == State::trial; })},
    };
}

}  // namespace

QHash<QString, Extractor> ReportMetricExtractors::forReport(const QString& reportName) {
    if (reportName == QLatin1String("App Store Discovery and Engagement Standard"))
        return discoveryStandard();
    if (reportName == QLatin1String("App Store Discovery and Engagement Detailed"))
        return discoveryDetailed();
    if (reportName == QLatin1String("App Downloads Standard")) return downloads();
    if (reportName == QLatin1String("App Store Installation and Deletion Standard"))
        return installationsAndDeletions();
    if (reportName == QLatin1String("App Crashes"))
        return {{QStringLiteral("crashes"), column(QStringLiteral("Crashes"))},
                {QStringLiteral("crashingDevices"), column(QStringLiteral("Unique Devices"))}};
    if (reportName == QLatin1String("App Sessions Standard"))
        return {{QStringLiteral("appStoreSessions"), column(QStringLiteral("Sessions"))},
                {QStringLiteral("totalSessionDuration"), column(QStringLiteral("Total Session Duration"))},
                {QStringLiteral("uniqueDevices"), column(QStringLiteral("Unique Devices"))}};
    if (reportName == QLatin1String("App Opt In"))
        return {{QStringLiteral("optInDownloadingUsers"), column(QStringLiteral("Downloading Users"))},
                {QStringLiteral("usersOptingIn"), column(QStringLiteral("Users Opting-In"))}};
    if (reportName == QLatin1String("App Store Pre-Orders Standard"))
        return {{QStringLiteral("preOrdersPlaced"), column(QStringLiteral("Pre-Orders Placed"))},
                {QStringLiteral("preOrdersCanceled"),
                 // App Store Connect documents the column as "Pre-Order Canceled"; reports seen so
                 // far also used the two plural spellings.
                 column(QStringLiteral("Pre-Orders Canceled"), QStringLiteral("Pre-Orders Cancelled"),
                        QStringLiteral("Pre-Order Canceled"))}};
    if (reportName == QLatin1String("App Store Purchases Standard")) return purchases();
    if (reportName == QLatin1String("App Store Subscription State Report Standard"))
        return subscriptionState();
    return {};
}

std::optional<double> ReportMetricExtractors::number(const Row& row, const QString& header) {
    const auto cell = row[header];
    if (!cell || cell->isEmpty()) return std::nullopt;
    QByteArray text;
    text.reserve(cell->size());
    for (QChar c : *cell) {
        if (c == u',') continue;
        if (c.unicode() > 0x7f) return std::nullopt;
        text.append(char(c.unicode()));
    }
    // from_chars never skips white space and ignores the locale; it only lacks the leading "+".
    const char* begin = text.constData();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '+' || *begin == '-')) return std::nullopt;
    }
    if (begin == end) return std::nullopt;
    double result = 0;
    const auto [stop, error] = std::from_chars(begin, end, result);
    if (error != std::errc() || stop != end) return std::nullopt;
    return result;
}

double ReportMetricExtractors::value(const Row& row, const QString& header) {
    return number(row, header).value_or(0);
}

double ReportMetricExtractors::value(const Row& row, const QString& first, const QString& second) {
    if (auto n = number(row, first)) return *n;
    return number(row, second).value_or(0);
}

bool ReportMetricExtractors::isProductPageViewRow(const Row& row) {
    const auto event = row[QStringLiteral("Event")];
    const auto pageType = row[QStringLiteral("Page Type")];
    if (!event || !pageType) return false;
    return containsIgnoringCase(*event, QLatin1String("page view")) &&
           (containsIgnoringCase(*pageType, QLatin1String("product page")) ||
            containsIgnoringCase(*pageType, QLatin1String("store sheet")));
}

bool ReportMetricExtractors::isImpressionRow(const Row& row) {
    const auto event = row[QStringLiteral("Event")];
    if (!event) return false;
    return containsIgnoringCase(*event, QLatin1String("impression")) || isProductPageViewRow(row);
}

bool ReportMetricExtractors::isPreOrderRow(const Row& row) {
    const auto cell = row[QStringLiteral("Pre-Order")];
    if (!cell) return false;
    const QString flag = trimmedOfWhiteSpace(*cell).toLower();
    return !flag.isEmpty() && flag != QLatin1String("no") && flag != QLatin1String("n") &&
           flag != QLatin1String("false") && flag != QLatin1String("0");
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

}  // namespace orv
