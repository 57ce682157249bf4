/*
 * Runs a review in two stages: rule findings are published at once, then the AI is asked about one
 * batch after another, each answer starting the next. review() begins with reset(), which raises
 * m_generation; an answer carrying an older number is ignored. Both kinds of finding stay in
 * separate lists that findings() merges, and ignoring one changes only the set of keys, not those
 * lists.
 */
#include "app/Models/Listing/ListingReviewModel.h"

#include "Model/AI/AIBackend.h"
#include "Services/Insights/InsightReviewInput.h"
#include "Services/Insights/ListingFindings.h"

namespace orv {

ListingReviewModel::ListingReviewModel(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)) {}

QDateTime ListingReviewModel::now() const {
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

// For states without a message; failures go through fail().
void ListingReviewModel::setState(AIState::Kind kind) {
    if (m_aiState == AIState{kind, {}}) return;
    m_aiState = {kind, {}};
    Q_EMIT aiStateChanged();
}

QList<Insight> ListingReviewModel::findings() const {
    QList<Insight> all = m_ruleFindings + m_aiFindings;
    std::stable_sort(all.begin(), all.end(), [](const Insight& a, const Insight& b) {
        if (a.day != b.day) return a.day > b.day;
        // Lower enum values of severity come first. The id settles ties, so the order doesn't
        // depend on which list a finding came from.
        if (int(a.severity) != int(b.severity)) return int(a.severity) < int(b.severity);
        return a.id() < b.id();
    });
    return all;
}

void ListingReviewModel::reset() {
    // Raised before anything is cleared, so that an answer still on its way no longer matches.
    ++m_generation;
    const bool hadVersion = m_versionID || m_versionTitle;
    m_versionID.reset();
    m_versionTitle.reset();
    if (hadVersion) Q_EMIT versionChanged();
    if (!m_ruleFindings.isEmpty() || !m_aiFindings.isEmpty()) {
        m_ruleFindings.clear();
        m_aiFindings.clear();
        Q_EMIT findingsChanged();
    }
    setState(AIState::Kind::idle);
}

void ListingReviewModel::review(const TrackedApp& app, const ListingSnapshot& snapshot,
                                const ListingVersion& version, const QString& title) {
    reset();
    const auto reviewed = ListingFindings::reviewSnapshot(snapshot, version.id);
    // Without a snapshot to review, the version and findings stay empty and the AI state idle, as
    // reset() left them.
    if (!reviewed) return;
    m_versionID = version.id;
    m_versionTitle = title;
    Q_EMIT versionChanged();
    m_appID = app.id;
    const QSet<QString> ignored =
        m_environment.loadIgnored ? m_environment.loadIgnored(app.id) : QSet<QString>();
    // The ignored keys belong to one app, so they are loaded anew for each review and replace the
    // previous set.
    if (ignored != m_ignored) {
        m_ignored = ignored;
        Q_EMIT ignoredChanged();
    }
    setShowsIgnored(false);
    m_ruleFindings = ListingFindings::findings(*reviewed, app.name, now());
    Q_EMIT findingsChanged();

    const auto items = ListingFindings::reviewItems(*reviewed);
    if (items.isEmpty()) {
        setState(AIState::Kind::notNeeded);
        return;
    }
    setState(AIState::Kind::running);
    m_appName = app.name;
    m_description = ListingAICheck::appDescription(*reviewed);
    m_batches = ListingAICheck::batches(items, batchCharacters);
    // m_found gathers raw findings over all batches of one review; left uncleared, it would carry
    // the last review's into this one.
    m_found.clear();
    runBatch(m_generation, 0);
}

// Asks about one batch and calls itself with the next index from the answer. With three batches
// the indexes run 0, 1, 2, and the call with 3 ends in the done state. A failure stops the chain,
// but findings from earlier batches stay visible.
void ListingReviewModel::runBatch(quint64 generation, int index) {
    if (index >= m_batches.size()) {
        setState(AIState::Kind::done);
        return;
    }
    if (!m_environment.ask) {
        fail(QStringLiteral(
            "Set up an AI assistant in Settings to check your title, subtitle and description wording."));
        return;
    }
    const QString prompt = ListingAICheck::prompt(m_appName, m_description, m_batches[index]);
    m_environment.ask(prompt, this, [this, generation, index](std::optional<AIOneShot::Outcome> outcome) {
        // Must come before any use of m_batches: a newer review has replaced that list, and the
        // index may not fit it.
        if (generation != m_generation) return;
        if (!outcome) {
            fail(QStringLiteral(
                "Set up an AI assistant in Settings to check your title, subtitle and description wording."));
            return;
        }
        if (outcome->error) {
            fail(AIBackend::isAuthFailure(*outcome->error)
                     ? QStringLiteral(
                           "Your AI assistant is signed out. Sign in from the chat panel and try again.")
                     : QStringLiteral("The wording couldn’t be checked: ") + *outcome->error);
            return;
        }
        std::optional<ListingAICheck::Parse> parse;
        if (outcome->text) {
            try {
                parse = ListingAICheck::parseFindings(*outcome->text, m_batches[index]);
            } catch (const ListingAICheck::AnswerError&) {
                // An answer that can't be parsed is treated like one without text: both end in the
                // failure below.
                parse.reset();
            }
        }
        if (!parse) {
            fail(QStringLiteral("Your AI assistant’s answer couldn’t be used. Try again."));
            return;
        }
        m_found += parse->findings;
        const QDateTime time = now();
        // Built again from everything found so far, not just this batch, because the result
        // replaces m_aiFindings as a whole.
        const QList<Insight> insights =
            ListingAICheck::insights(m_found, InsightReviewInput::dayOf(time), time);
        if (insights != m_aiFindings) {
            m_aiFindings = insights;
            Q_EMIT findingsChanged();
        }
        runBatch(generation, index + 1);
    });
}

bool ListingReviewModel::isIgnored(const Insight& finding) const {
    return m_ignored.contains(ListingFindings::ignoreKey(finding));
}

void ListingReviewModel::setIgnored(bool ignore, const Insight& finding) {
    // No app has been reviewed yet, so there is nothing to store the key under.
    if (!m_appID) return;
    const QString key = ListingFindings::ignoreKey(finding);
    QSet<QString> ignored = m_ignored;
    if (ignore)
        ignored.insert(key);
    else
        ignored.remove(key);
    if (ignored != m_ignored) {
        m_ignored = ignored;
        Q_EMIT ignoredChanged();
    }
    // Passes the app's whole set, not the single change, and does so even when the set stayed the
    // same.
    if (m_environment.saveIgnored) m_environment.saveIgnored(m_ignored, *m_appID);
    const QList<Insight> all = findings();
    const bool anyIgnored =
        std::any_of(all.cbegin(), all.cend(), [this](const Insight& insight) { return isIgnored(insight); });
    // Once none of the current findings is ignored, the view of ignored ones would be empty, so it
    // is switched off. Keys of findings outside the current lists may remain in m_ignored and
    // don't count here.
    if (!anyIgnored) setShowsIgnored(false);
}

void ListingReviewModel::setShowsIgnored(bool shows) {
    if (m_showsIgnored == shows) return;
    m_showsIgnored = shows;
    Q_EMIT showsIgnoredChanged();
}

}  // namespace orv
