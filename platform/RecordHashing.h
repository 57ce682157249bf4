#pragma once
// Hash helpers for the records that are kept in sets or used as map keys, so every record hashes
// its fields the same way: in field order, an absent optional as a marker no present value gives,
// lists by their count and then each element, maps and sets independently of their order (so two
// equal maps hash alike whatever order they were filled in).
#include <QHashFunctions>
#include <QMap>
#include <QSet>
#include <map>
#include <optional>
#include <set>

namespace orv::hashing {

// Plain types (bool, numbers) have no namespace for argument-dependent lookup to search.
using ::qHash;

// Combines one more field into a running hash.
inline size_t combine(size_t seed, size_t value) {
    return QtPrivate::QHashCombine()(seed, value);
}

// A double as numeric equality sees it: negative zero hashes like zero.
inline size_t hashNumber(double value, size_t seed = 0) {
    return ::qHash(value == 0 ? 0.0 : value, seed);
}

template <class T>
size_t hashOptional(const std::optional<T>& value, size_t seed = 0) {
    // 1 or 2 in front keeps an absent value apart from every present one.
    return value ? combine(combine(seed, 1), qHash(*value, seed)) : combine(seed, 2);
}

template <class List>
size_t hashList(const List& list, size_t seed = 0) {
    size_t h = combine(seed, size_t(list.size()));
    for (const auto& element : list) h = combine(h, qHash(element, seed));
    return h;
}

// Exclusive-or of per-element hashes: independent of order.
template <class T>
size_t hashUnorderedSet(const QSet<T>& set, size_t seed = 0) {
    size_t h = 0;
    for (const auto& element : set) h ^= qHash(element, seed);
    return combine(combine(seed, size_t(set.size())), h);
}

template <class Map, class ValueHash>
size_t hashUnorderedMap(const Map& map, ValueHash valueHash, size_t seed = 0) {
    size_t h = 0;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if constexpr (requires { it.key(); })
            h ^= combine(qHash(it.key(), seed), valueHash(it.value()));
        else
            h ^= combine(qHash(it->first, seed), valueHash(it->second));
    }
    return combine(combine(seed, size_t(map.size())), h);
}

template <class Map>
size_t hashUnorderedMap(const Map& map, size_t seed = 0) {
    return hashUnorderedMap(
        map, [seed](const auto& v) { return qHash(v, seed); }, seed);
}

}  // namespace orv::hashing
