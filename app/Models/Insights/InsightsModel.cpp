/*
 * Holds the Insights tab's cards, filter, sort and offers, and derives the shown list and the
 * pills from them on demand. Setters store the new value before they emit, so a receiver that
 * reads the model back sees the new state. Changes to the cards end in revalidateFilter, which
 * keeps the filter among those availableFilters returns. matches decides what a filter lets
 * through, and shownInsights, reveal and chatContext all build on it.
 */
#include "app/Models/Insights/InsightsModel.h"

#include <QTimeZone>

#include "app/Models/Common/UIState.h"
#include "app/Models/Insights/InsightListHelpers.h"

namespace orv {

InsightsModel::InsightsModel(qsw::UserDefaults& defaults, std::function<bool()> chatAvailable,
                             QObject* parent)
    : QObject(parent), m_defaults(defaults), m_chatAvailability(std::move(chatAvailable)) {
    const std::optional<QString> stored = UIState::load(m_defaults).insightSort;
    // A missing sort and a stored text that names no known sort both end as latest.
    m_sort = stored ? InsightSort::fromRawValue(*stored).value_or(InsightSort(InsightSort::latest))
                    : InsightSort(InsightSort::latest);
    // An empty function is tested before the call, since calling an empty std::function throws.
    m_chatAvailable = m_chatAvailability && m_chatAvailability();
}

void InsightsModel::setAppID(const std::optional<QString>& appID) {
    if (m_appID == appID) return;
    m_appID = appID;
    Q_EMIT appIDChanged();
}

// Demo mode changes which error cards matches lets through, so the shown list may differ with the
// same cards. The filter is not rechecked here.
void InsightsModel::setDemo(bool isDemo, Animation animation) {
    if (m_isDemo == isDemo) return;
    m_isDemo = isDemo;
    Q_EMIT shownListChanged(animation);
}

void InsightsModel::setInsights(const QList<Insight>& insights, Animation animation) {
    if (!(m_insights == insights)) {
        m_insights = insights;
        Q_EMIT shownListChanged(animation);
    }
    // Runs for an equal list too, because the filter or demo mode may have changed since the last
    // check.
    revalidateFilter();
}

void InsightsModel::removeInsights(const QSet<QString>& ids, Animation animation) {
    const qsizetype removed = m_insights.removeIf([&](const Insight& i) { return ids.contains(i.id()); });
    if (removed > 0) Q_EMIT shownListChanged(animation);
    revalidateFilter();
}

void InsightsModel::appendInsights(const QList<Insight>& insights, Animation animation) {
    if (!insights.isEmpty()) {
        m_insights.append(insights);
        Q_EMIT shownListChanged(animation);
    }
    revalidateFilter();
}

void InsightsModel::setFilter(const Insight::Filter& filter, Animation animation) {
    if (m_filter == filter) return;
    m_filter = filter;
    Q_EMIT shownListChanged(animation);
}

void InsightsModel::setSort(InsightSort sort) {
    if (m_sort == sort) return;
    m_sort = sort;
    // Stored before the signals, so a receiver that reads the UI state finds the new sort.
    UIState::setInsightSort(sort, m_defaults);
    Q_EMIT shownListChanged(Animation::spring);
    Q_EMIT contextDidChange();
}

// The result lets a caller start work for a key once: a second insert returns false until
// removeGenerating takes the key out.
bool InsightsModel::insertGenerating(const QString& key) {
    if (m_generating.contains(key)) return false;
    m_generating.insert(key);
    Q_EMIT generatingChanged();
    return true;
}

void InsightsModel::removeGenerating(const QString& key) {
    if (m_generating.remove(key)) Q_EMIT generatingChanged();
}

void InsightsModel::setChatAvailable(bool available) {
    if (m_chatAvailable == available) return;
    m_chatAvailable = available;
    Q_EMIT offersChanged();
}

void InsightsModel::refreshChatAvailability() {
    setChatAvailable(m_chatAvailability && m_chatAvailability());
}

void InsightsModel::setChatAvailability(std::function<bool()> chatAvailable) {
    m_chatAvailability = std::move(chatAvailable);
    refreshChatAvailability();
}

void InsightsModel::setHighlightedID(const std::optional<QString>& id) {
    if (m_highlightedID == id) return;
    m_highlightedID = id;
    Q_EMIT highlightedIDChanged();
}

void InsightsModel::setOffers(bool fix, bool reviews, bool chat) {
    if (m_offersFix == fix && m_offersReviews == reviews && m_offersChat == chat) return;
    m_offersFix = fix;
    m_offersReviews = reviews;
    m_offersChat = chat;
    Q_EMIT offersChanged();
}

// In demo mode, error cards pass only the errors filter; All and Problems hide them.
bool InsightsModel::matches(const Insight& insight, const Insight::Filter& filter) const {
    const bool error = insight.isError();
    switch (filter.which()) {
        case Insight::Filter::Case::all:
            return !(m_isDemo && error);
        case Insight::Filter::Case::problems:
            return insight.severity == Insight::Severity::problem && !(m_isDemo && error);
        case Insight::Filter::Case::category:
            break;
    }
    const Insight::Category wanted = *filter.category();
    if (m_isDemo && error && wanted != Insight::Category::errors) return false;
    const std::optional<Insight::Category> category = insight.kind().category();
    // A card whose kind has no category can show under All or Problems only.
    if (!category) return false;
    // Notices pass whichever category is chosen, so a category filter can show cards of two
    // categories.
    return *category == wanted || *category == Insight::Category::notices;
}

QList<Insight::Filter> InsightsModel::availableFilters() const {
    QSet<int> categories;
    bool problem = false;
    bool error = false;
    for (const Insight& insight : m_insights) {
        if (const auto category = insight.kind().category())
            categories.insert(int(Insight::Category::Value(*category)));
        const bool isError = insight.isError();
        error = error || isError;
        // Leaves out demo error cards just as matches does, so Problems is not offered when it
        // would show nothing.
        if (insight.severity == Insight::Severity::problem && !(m_isDemo && isError)) problem = true;
    }
    QList<Insight::Filter> filters = {Insight::Filter(Insight::Filter::Case::all)};
    // Walks the enum values so that the pills keep a fixed order, whatever order the cards came
    // in. This relies on the declared order from discovery to reports.
    for (int c = Insight::Category::discovery; c <= Insight::Category::reports; ++c)
        if (categories.contains(c))
            filters.append(Insight::Filter(Insight::Category(Insight::Category::Value(c))));
    if (problem) filters.append(Insight::Filter(Insight::Filter::Case::problems));
    if (error) filters.append(Insight::Filter(Insight::Category(Insight::Category::errors)));
    return filters;
}

QList<Insight> InsightsModel::shownInsights() const {
    QList<Insight> shown;
    for (const Insight& insight : m_insights)
        if (matches(insight, m_filter)) shown.append(insight);
    // The zone is read on each call, as sorting by creation day depends on the local calendar.
    return InsightListHelpers::sortedInsights(std::move(shown), m_sort, QTimeZone::systemTimeZone());
}

void InsightsModel::revalidateFilter() {
    // All is in every list of available filters, so falling back to it always gives a valid
    // filter.
    if (availableFilters().contains(m_filter)) return;
    const bool changed = !(m_filter == Insight::Filter(Insight::Filter::Case::all));
    m_filter = Insight::Filter(Insight::Filter::Case::all);
    if (changed) Q_EMIT shownListChanged(Animation::none);
    Q_EMIT contextDidChange();
}

void InsightsModel::reveal(const QString& insightID) {
    const QList<Insight> shown = shownInsights();
    const bool found =
        std::any_of(shown.begin(), shown.end(), [&](const Insight& i) { return i.id() == insightID; });
    // The card may be hidden by the filter, so All is chosen before the request goes out. An id
    // that no card has still produces a request.
    if (!found) {
        setFilter(Insight::Filter(Insight::Filter::Case::all));
        Q_EMIT contextDidChange();
    }
    // The serial makes two requests for the same card unequal: the first reveal gets 1, the next
    // 2. It is stored before the signal, so revealRequest() already returns it.
    m_revealRequest = RevealRequest{insightID, m_revealRequest ? m_revealRequest->serial + 1 : 1};
    Q_EMIT revealRequested(*m_revealRequest);
}

QString InsightsModel::cardKey(const Insight& insight) const {
    // App "42" and card "a" give "42|a", which keeps equal card ids of two apps apart.
    return m_appID ? *m_appID + u'|' + insight.id() : insight.id();
}

QString InsightsModel::chatContext() const {
    if (!m_appID) return QStringLiteral("Insights tab, no app selected");
    const QList<Insight> shown = shownInsights();
    const qsizetype n = shown.size();
    QString text = QStringLiteral("Insights tab, %1 insight%2 showing").arg(n).arg(n == 1 ? "" : "s");
    if (m_filter.which() == Insight::Filter::Case::all)
        text += QStringLiteral(", all categories");
    else
        text += QStringLiteral(", filtered to ") + m_filter.title();
    text += QStringLiteral(", sorted by ") + m_sort.rawValue();
    if (n > 0) {
        QStringList titles;
        // Names at most 8 titles, while the count above covers the whole shown list: 12 cards read
        // "12 insights showing" followed by 8 titles.
        for (qsizetype i = 0; i < std::min<qsizetype>(n, 8); ++i)
            titles.append(QStringLiteral("\u201c") + shown[i].title + QStringLiteral("\u201d"));
        text += QStringLiteral(". Showing: ") + titles.join(QStringLiteral(", "));
    }
    return text;
}

void InsightsModel::chooseFilter(const Insight::Filter& filter) {
    setFilter(filter, Animation::spring);
    // Signalled even when the same pill is chosen again, where setFilter stays silent.
    Q_EMIT contextDidChange();
}

}  // namespace orv
