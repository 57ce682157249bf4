/*
 * Keeps a table of live runs by token digest and decides whether a process asking about a token
 * belongs to one of them. A run is added without a process, gets one through start() and leaves
 * through end() or endAll(). A question that meets an unnamed run is parked, and each of those
 * later changes re-examines the parked ones. Answers are collected under the mutex and called
 * after it is released, since a callback that re-entered the registry would deadlock on it.
 */
#include "agent/MCPLaunchRegistry.h"

#include <QRegularExpression>
#include <optional>

#include "platform/Digest.h"
#include "platform/ProcessTree.h"

namespace orv {

namespace {

// More questions waiting than any number of real runs asks at once: the rest are refused at once.
constexpr qsizetype kMaxWaiting = 256;

struct Held {
    std::weak_ptr<MCPLaunchRegistry> registry;
    QString digest;
    ~Held() {
        if (const auto live = registry.lock()) live->end(digest, MCPLaunchRegistry::agentItself);
    }
};

}  // namespace

QString MCPLaunchRegistry::digestOf(const QString& token) {
    return Digest::hexOf(token.toLatin1());
}

bool MCPLaunchRegistry::isDigest(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(text).hasMatch();
}

MCPServerWiring::Registration MCPLaunchRegistry::hold(const QString& token) {
    auto held = std::make_shared<Held>();
    held->registry = weak_from_this();
    held->digest = digestOf(token);
    add(held->digest, agentItself);
    const std::weak_ptr<MCPLaunchRegistry> registry = weak_from_this();
    const QString digest = held->digest;
    // Captures the digest and a weak pointer, not `held`: a caller that keeps this callback does
    // not keep the run alive.
    return {held, [registry, digest](pid_t process) {
                if (const auto live = registry.lock()) live->start(digest, agentItself, process);
            }};
}

bool MCPLaunchRegistry::add(const QString& digest, quint64 connection) {
    if (!isDigest(digest)) return false;
    const QMutexLocker lock(&m_mutex);
    // Adds an entry even when the digest is already there, so two registrations need two end()
    // calls.
    m_runs.insert(digest, {connection, 0});
    return true;
}

bool MCPLaunchRegistry::start(const QString& digest, quint64 connection, pid_t process) {
    if (process <= 0) return false;
    QList<std::pair<Question, bool>> decided;
    {
        const QMutexLocker lock(&m_mutex);
        auto run = m_runs.find(digest);
        // Skips runs of other owners and runs already named. If one connection added a digest
        // twice, its first start() names one entry, the second the other, and a third returns
        // false.
        while (run != m_runs.end() && run.key() == digest && (run->owner != connection || run->process != 0))
            ++run;
        if (run == m_runs.end() || run.key() != digest) return false;
        run->process = process;
        decided = takeDecided();
    }
    for (const auto& [question, answer] : decided) question.answer(answer);
    return true;
}

void MCPLaunchRegistry::end(const QString& digest, quint64 connection) {
    QList<std::pair<Question, bool>> decided;
    {
        const QMutexLocker lock(&m_mutex);
        for (auto run = m_runs.find(digest); run != m_runs.end() && run.key() == digest; ++run)
            if (run->owner == connection) {
                // One entry per call; the loop must stop here because erasing invalidates `run`.
                m_runs.erase(run);
                break;
            }
        decided = takeDecided();
    }
    for (const auto& [question, answer] : decided) question.answer(answer);
}

void MCPLaunchRegistry::endAll(quint64 connection) {
    QList<std::pair<Question, bool>> decided;
    {
        const QMutexLocker lock(&m_mutex);
        m_runs.removeIf([connection](const auto& entry) { return entry.value().owner == connection; });
        // Questions that were waiting on a removed run are now answered false, unless another run
        // of the digest still keeps them open.
        decided = takeDecided();
    }
    for (const auto& [question, answer] : decided) question.answer(answer);
}

void MCPLaunchRegistry::confirm(const QString& token, pid_t asker, std::function<void(bool)> answer) {
    if (!MCPServerWiring::isLaunchToken(token) || asker <= 0) return answer(false);
    Question question{digestOf(token), asker, std::move(answer)};
    std::optional<bool> now;
    {
        const QMutexLocker lock(&m_mutex);
        // Deciding and parking happen under one lock; otherwise a start() in between could pass
        // unnoticed and leave the question waiting.
        now = decide(question);
        if (!now && m_waiting.size() >= kMaxWaiting) now = false;
        if (!now) m_waiting.append(question);
    }
    if (now) question.answer(*now);
}

std::optional<bool> MCPLaunchRegistry::decide(const Question& question) const {
    bool waiting = false;
    for (auto run = m_runs.find(question.digest); run != m_runs.end() && run.key() == question.digest;
         ++run) {
        // An unnamed run does not settle the matter, as a later entry may still match. With one
        // unnamed run and one containing the asker the answer is true; with the unnamed one alone
        // it stays open.
        if (run->process == 0)
            waiting = true;
        else if (ProcessTree::isWithin(question.asker, run->process))
            return true;
    }
    if (waiting) return std::nullopt;
    return false;
}

QList<std::pair<MCPLaunchRegistry::Question, bool>> MCPLaunchRegistry::takeDecided() {
    QList<std::pair<Question, bool>> decided;
    for (qsizetype i = 0; i < m_waiting.size();) {
        if (const std::optional<bool> answer = decide(m_waiting.at(i))) {
            // Taking the entry moves the next one into position i, so i advances only when a
            // question stays.
            decided.append({m_waiting.takeAt(i), *answer});
        } else {
            ++i;
        }
    }
    return decided;
}

}  // namespace orv
