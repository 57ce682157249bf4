#pragma once
// The state behind the Insights tab: the shown app's cards as its controller loaded them, the chosen
// filter and sort, the report offers being made, the card to bring into view and the card drawn
// highlighted. The view draws from it and reports the user's actions through it; the controller
// fills it, remembers each app's filter and carries the actions out.
//
// The shown list is the cards that match the filter, in load order, sorted by the chosen sort with
// the local calendar day of their creation; it is computed on demand, never stored. The sort is one
// setting for all apps, kept in the UI state; the filter is not kept here.
//
// Setters change nothing and signal nothing for an equal value, except setInsights(), which always
// checks that the filter is still offered (falling back to All and signalling contextDidChange).
// The view calls the request functions; each emits its signal for the controller, and an action
// the controller does not handle simply has no receiver. Fix, reviews and chat are offered on cards
// only while the controller says it handles them (setOffers).
//
// Main thread only.
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "Model/Insights/Insight.h"
#include "app/Models/Insights/InsightSort.h"
#include "app/Models/Shell/HelpTopic.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class InsightsModel : public QObject {
    Q_OBJECT
public:
    // How a change of the shown list reaches the screen: at once, or with the list's spring.
    enum class Animation { none, spring };

    struct RevealRequest {
        QString id;
        qint64 serial = 0;
        bool operator==(const RevealRequest&) const = default;
    };

    // `defaults` holds the UI state (the stored sort); `chatAvailable` says whether an AI chat
    // back end is there (none: never).
    explicit InsightsModel(qsw::UserDefaults& defaults, std::function<bool()> chatAvailable = {},
                           QObject* parent = nullptr);

    const std::optional<QString>& appID() const { return m_appID; }
    void setAppID(const std::optional<QString>& appID);
    bool isDemo() const { return m_isDemo; }
    void setDemo(bool isDemo, Animation animation = Animation::none);
    const QList<Insight>& insights() const { return m_insights; }
    void setInsights(const QList<Insight>& insights, Animation animation = Animation::none);
    // Removes the cards with these ids, in place, then revalidates the filter.
    void removeInsights(const QSet<QString>& ids, Animation animation);
    // Appends cards at the end, then revalidates the filter.
    void appendInsights(const QList<Insight>& insights, Animation animation);
    const Insight::Filter& filter() const { return m_filter; }
    void setFilter(const Insight::Filter& filter, Animation animation = Animation::none);
    InsightSort sort() const { return m_sort; }
    // A real change is stored in the UI state and signals contextDidChange.
    void setSort(InsightSort sort);
    const QSet<QString>& generating() const { return m_generating; }
    // Whether the key was new.
    bool insertGenerating(const QString& key);
    void removeGenerating(const QString& key);
    bool chatAvailable() const { return m_chatAvailable; }
    void setChatAvailable(bool available);
    // Re-reads whether a chat back end is there.
    void refreshChatAvailability();
    // Replaces what says whether a chat back end is there, and re-reads it.
    void setChatAvailability(std::function<bool()> chatAvailable);
    const std::optional<RevealRequest>& revealRequest() const { return m_revealRequest; }
    const std::optional<QString>& highlightedID() const { return m_highlightedID; }
    void setHighlightedID(const std::optional<QString>& id);

    // Which optional card actions have a receiver.
    bool offersFix() const { return m_offersFix; }
    bool offersReviews() const { return m_offersReviews; }
    bool offersChat() const { return m_offersChat; }
    void setOffers(bool fix, bool reviews, bool chat);

    bool matches(const Insight& insight, const Insight::Filter& filter) const;
    QList<Insight::Filter> availableFilters() const;
    QList<Insight> shownInsights() const;
    void revalidateFilter();
    void reveal(const QString& insightID);
    // The key of a report offer in `generating`, and the confetti key of a card: the app's id, "|"
    // and the card's id (the id alone without an app).
    QString cardKey(const Insight& insight) const;
    // What the tab shows, for the AI chat ("Insights tab, 3 insights showing, all categories, ...").
    QString chatContext() const;

    // ---- the view's requests ----
    // A pill: the filter with the list's spring, then contextDidChange.
    void chooseFilter(const Insight::Filter& filter);
    void requestDismiss(const Insight& insight) { Q_EMIT dismissRequested(insight); }
    void requestOpen(const Insight& insight) { Q_EMIT openRequested(insight); }
    void requestGenerate(const Insight& insight) { Q_EMIT generateRequested(insight); }
    void requestReadMore(HelpTopic topic) { Q_EMIT readMoreRequested(topic); }
    void requestFix(const Insight& insight) { Q_EMIT fixRequested(insight); }
    void requestShowReviews(const Insight& insight) { Q_EMIT showReviewsRequested(insight); }
    void requestHideKind(const Insight& insight) { Q_EMIT hideKindRequested(insight); }
    void requestChat(const Insight& insight) { Q_EMIT chatRequested(insight); }
    void requestClearAll() { Q_EMIT clearAllRequested(); }

Q_SIGNALS:
    // The shown list or the pills may differ (cards, filter, sort or demo mode changed).
    void shownListChanged(orv::InsightsModel::Animation animation);
    void appIDChanged();
    void generatingChanged();
    void highlightedIDChanged();
    void offersChanged();
    void revealRequested(const orv::InsightsModel::RevealRequest& request);
    void contextDidChange();

    void dismissRequested(const orv::Insight& insight);
    void openRequested(const orv::Insight& insight);
    void generateRequested(const orv::Insight& insight);
    void readMoreRequested(orv::HelpTopic topic);
    void fixRequested(const orv::Insight& insight);
    void showReviewsRequested(const orv::Insight& insight);
    void hideKindRequested(const orv::Insight& insight);
    void chatRequested(const orv::Insight& insight);
    void clearAllRequested();

private:
    qsw::UserDefaults& m_defaults;
    std::function<bool()> m_chatAvailability;
    std::optional<QString> m_appID;
    QList<Insight> m_insights;
    QSet<QString> m_generating;
    bool m_isDemo = false;
    Insight::Filter m_filter;
    InsightSort m_sort;
    bool m_chatAvailable = false;
    std::optional<RevealRequest> m_revealRequest;
    std::optional<QString> m_highlightedID;
    bool m_offersFix = false;
    bool m_offersReviews = false;
    bool m_offersChat = false;
};

}  // namespace orv
