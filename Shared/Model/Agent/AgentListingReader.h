#pragma once
// The MCP server reads listings through the agent synchronously: it sends one request on a private
// thread and waits, with a time-out, for the reply. These are the small holders that cross between
// the waiting thread and the threads on which the connection's reply, interruption and
// invalidation handlers run, and the outcome of such a wait. Every holder guards its fields with its
// own lock; the holders are shared (std::shared_ptr) between the waiter and the handlers, so a
// handler that fires after the wait has ended still writes into a live object.
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <utility>

namespace orv {

class AgentListingReader {
public:
    class Outcome {
    public:
        enum class Case {
            // The agent answered with an error; message() is its text.
            refused,
            // The agent answered without an error.
            read,
            // The connection was interrupted or invalidated before an answer.
            notReachable,
            // No answer came within the time the caller waited.
            stillReading,
        };

        Outcome(Case kind) : m_kind(kind) {}
        static Outcome refused(QString message) { return Outcome(Case::refused, std::move(message)); }

        Case kind() const { return m_kind; }
        // Empty unless refused.
        QString message() const { return m_message; }

        // Same case and, for refused, the same text.
        bool operator==(const Outcome&) const = default;

    private:
        Outcome(Case kind, QString message) : m_kind(kind), m_message(std::move(message)) {}
        Case m_kind;
        QString m_message;
    };

    // Hands the outcome of one request from a handler to the waiting caller.
    class Reply {
    public:
        // Keeps the first outcome recorded and wakes the waiter; a later one is ignored. Answers
        // whether this one was kept.
        bool record(Outcome outcome) {
            {
                std::lock_guard lock(m_lock);
                if (m_outcome) return false;
                m_outcome = std::move(outcome);
            }
            m_arrived.release();
            return true;
        }
        // Waits up to `timeout` for an outcome; stillReading when none came.
        Outcome wait(std::chrono::milliseconds timeout) {
            if (!m_arrived.try_acquire_for(timeout)) return Outcome::Case::stillReading;
            std::lock_guard lock(m_lock);
            return *m_outcome;
        }
        std::optional<Outcome> outcome() const {
            std::lock_guard lock(m_lock);
            return m_outcome;
        }

    private:
        mutable std::mutex m_lock;
        std::counting_semaphore<> m_arrived{0};
        std::optional<Outcome> m_outcome;  // guarded by m_lock
    };

    // Holds one decoded value that a reply delivers besides its outcome.
    template <class T>
    class Box {
    public:
        void store(T value) {
            std::lock_guard lock(m_lock);
            m_stored = std::move(value);
        }
        std::optional<T> stored() const {
            std::lock_guard lock(m_lock);
            return m_stored;
        }

    private:
        mutable std::mutex m_lock;
        std::optional<T> m_stored;  // guarded by m_lock
    };

    // Keeps the open connection so the waiter can take it out and close it when the wait ends.
    template <class Connection>
    class ConnectionHolder {
    public:
        void set(std::shared_ptr<Connection> connection) {
            std::lock_guard lock(m_lock);
            m_connection = std::move(connection);
        }
        // Empties the holder; nothing when it held no connection (or it was taken already).
        std::shared_ptr<Connection> take() {
            std::lock_guard lock(m_lock);
            return std::exchange(m_connection, nullptr);
        }

    private:
        std::mutex m_lock;
        std::shared_ptr<Connection> m_connection;  // guarded by m_lock
    };
};

}  // namespace orv
