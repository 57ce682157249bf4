#pragma once
// The model behind the Listing tab's review card of one version: the rule-based listing checks at
// once, then the AI wording check of titles, subtitles and descriptions batch by batch, findings
// published as each batch arrives. Findings the user ignores stay hidden per app, across reviews
// and launches, until the text they are about changes (their key holds a digest of it).
//
// Main thread; each signal fires only when its value really changed. A new review() or reset()
// drops the answers of the check running before.
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Model/Listing/ListingSnapshot.h"
#include "Services/AI/AIOneShot.h"

namespace orv {

class ListingReviewModel : public QObject {
    Q_OBJECT

public:
    struct AIState {
        enum class Kind { idle, notNeeded, running, done, failed };
        Kind kind = Kind::idle;
        QString message;  // failed
        bool operator==(const AIState&) const = default;
    };
    using AIDone = std::function<void(std::optional<AIOneShot::Outcome>)>;

    struct Environment {
        std::function<QSet<QString>(const QString& appID)> loadIgnored;
        std::function<void(const QSet<QString>& keys, const QString& appID)> saveIgnored;
        // purpose "listing-review", 300 seconds in the application.
        std::function<void(const QString& prompt, QObject* context, AIDone done)> ask;
        std::function<QDateTime()> now;
    };

    static constexpr int batchCharacters = 24000;

    explicit ListingReviewModel(Environment environment, QObject* parent = nullptr);

    const std::optional<QString>& versionID() const { return m_versionID; }
    const std::optional<QString>& versionTitle() const { return m_versionTitle; }
    const QList<Insight>& ruleFindings() const { return m_ruleFindings; }
    const QList<Insight>& aiFindings() const { return m_aiFindings; }
    const AIState& aiState() const { return m_aiState; }
    bool showsIgnored() const { return m_showsIgnored; }
    const std::optional<QString>& appID() const { return m_appID; }
    const QSet<QString>& ignored() const { return m_ignored; }
    // Whether the user ignored the finding (it then shows only among the ignored ones).
    bool isIgnored(const Insight& finding) const;

    // Rule and AI findings by day (latest first), severity, then id.
    QList<Insight> findings() const;
    void review(const TrackedApp& app, const ListingSnapshot& snapshot, const ListingVersion& version,
                const QString& title);
    void reset();
    void setIgnored(bool ignore, const Insight& finding);
    void setShowsIgnored(bool shows);

Q_SIGNALS:
    void versionChanged();
    void findingsChanged();
    void aiStateChanged();
    void ignoredChanged();
    void showsIgnoredChanged();

private:
    void runBatch(quint64 generation, int index);
    void fail(const QString& message) {
        if (m_aiState != AIState{AIState::Kind::failed, message}) {
            m_aiState = {AIState::Kind::failed, message};
            Q_EMIT aiStateChanged();
        }
    }
    void setState(AIState::Kind kind);
    QDateTime now() const;

    Environment m_environment;
    std::optional<QString> m_versionID;
    std::optional<QString> m_versionTitle;
    QList<Insight> m_ruleFindings;
    QList<Insight> m_aiFindings;
    AIState m_aiState;
    bool m_showsIgnored = false;
    std::optional<QString> m_appID;
    QSet<QString> m_ignored;

    quint64 m_generation = 0;
    QString m_appName;
    std::optional<QString> m_description;
    QList<QList<ListingAICheck::Item>> m_batches;
    QList<ListingAICheck::Finding> m_found;
};

}  // namespace orv
