#pragma once
// The twin of IsolatedCollectionStore whose every operation runs on the main thread (the thread of
// QCoreApplication::instance()). Called on the main thread an operation runs directly; called on
// another thread it is handed to the main event loop and the caller blocks until it has run there,
// so a thread the main thread is waiting for must not call it. Exceptions thrown by a modify body
// reach the caller. Without an application object operations run on the calling thread.
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <QVariant>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace qsw {

template <typename Value = QVariant, typename Key = QString>
class MainActorIsolatedCollectionStore {
public:
    using List = QList<Value>;
    using Table = QHash<Key, Value>;

    MainActorIsolatedCollectionStore() = default;
    MainActorIsolatedCollectionStore(const MainActorIsolatedCollectionStore&) = delete;
    MainActorIsolatedCollectionStore& operator=(const MainActorIsolatedCollectionStore&) = delete;

    List a() const {
        return onMain([this] { return m_a; });
    }
    void setA(List a) {
        onMain([this, &a] { m_a = std::move(a); });
    }
    template <typename Body>
    auto modifyA(Body&& body) {
        return onMain([this, &body] { return std::forward<Body>(body)(m_a); });
    }

    Table d() const {
        return onMain([this] { return m_d; });
    }
    void setD(Table d) {
        onMain([this, &d] { m_d = std::move(d); });
    }
    template <typename Body>
    auto modifyD(Body&& body) {
        return onMain([this, &body] { return std::forward<Body>(body)(m_d); });
    }

    void append(Value value) {
        onMain([this, &value] { m_a.append(std::move(value)); });
    }

    void set(Value value, const Key& forKey) {
        onMain([this, &value, &forKey] { m_d.insert(forKey, std::move(value)); });
    }

    std::optional<Value> value(const Key& key) const {
        return onMain([this, &key]() -> std::optional<Value> {
            const auto it = m_d.constFind(key);
            if (it == m_d.constEnd()) return std::nullopt;
            return *it;
        });
    }
    void setValue(const Key& key, std::optional<Value> value) {
        onMain([this, &key, &value] { storeOnMain(key, std::move(value)); });
    }
    template <typename Body>
    void modifyValue(const Key& key, Body&& body) {
        onMain([this, &key, &body] {
            std::optional<Value> current;
            const auto it = m_d.constFind(key);
            if (it != m_d.constEnd()) current = *it;
            std::forward<Body>(body)(current);
            storeOnMain(key, std::move(current));
        });
    }

private:
    void storeOnMain(const Key& key, std::optional<Value> value) {
        if (value)
            m_d.insert(key, std::move(*value));
        else
            m_d.remove(key);
    }

    // Runs `fn` on the main thread and answers its value; an exception it throws is carried back
    // to the caller instead of unwinding through the event loop.
    template <typename Fn>
    static auto onMain(Fn&& fn) {
        using Result = std::invoke_result_t<Fn&>;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) return fn();
        std::exception_ptr failure;
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(
                app,
                [&] {
                    try {
                        fn();
                    } catch (...) {
                        failure = std::current_exception();
                    }
                },
                Qt::BlockingQueuedConnection);
            if (failure) std::rethrow_exception(failure);
        } else {
            std::optional<Result> result;
            QMetaObject::invokeMethod(
                app,
                [&] {
                    try {
                        result.emplace(fn());
                    } catch (...) {
                        failure = std::current_exception();
                    }
                },
                Qt::BlockingQueuedConnection);
            if (failure) std::rethrow_exception(failure);
            return std::move(*result);
        }
    }

    List m_a;   // touched on the main thread only
    Table m_d;  // touched on the main thread only
};

}  // namespace qsw
