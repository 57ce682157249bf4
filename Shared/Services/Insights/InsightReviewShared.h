#pragma once
// The cache one review input shares among the detectors of its run, so that an expensive reading
// (the input with the sales reports merged in, a detector's history) is computed once however many
// detectors ask for it. One per input, never shared between two inputs; dropped with the input.
//
// Keys in use: "withSalesReports" (InsightReviewInput), and the keys the detectors that share a
// reading name for it.
//
// Threads: detectors may run anywhere; every access holds the recursive lock, so a computation made
// under it may itself read another key of the same cache.
#include <QString>
#include <any>
#include <map>
#include <mutex>

namespace orv {

class InsightReviewShared {
public:
    // The value under `key`: the one held when it is a T, else `compute()`, stored (replacing a value
    // of another type) and returned. The lock is held throughout, so concurrent first callers compute
    // it once.
    template <class T, class Compute>
    T value(const QString& key, Compute&& compute) {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (const auto held = m_values.find(key); held != m_values.end())
            if (const T* typed = std::any_cast<T>(&held->second)) return *typed;
        T computed = compute();
        m_values[key] = computed;
        return computed;
    }

    // Stores `value` under `key` as it is.
    void set(const QString& key, std::any value) {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_values[key] = std::move(value);
    }

private:
    std::recursive_mutex m_lock;
    std::map<QString, std::any> m_values;  // guarded by m_lock
};

}  // namespace orv
