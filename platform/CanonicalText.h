#pragma once
// Text equality as users see it: two texts are equal when they are canonically equivalent Unicode
// (an "é" typed as one code point equals "e" with a combining accent), not when their code units
// match. Cheap when the texts are already identical.
#include <QString>
#include <optional>
#include <set>

namespace orv::canonicalText {

inline bool equal(const QString& a, const QString& b) {
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

inline bool equal(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || equal(*a, *b);
}

// Sets of texts compare by their canonical members.
inline bool equal(const std::set<QString>& a, const std::set<QString>& b) {
    if (a == b) return true;
    std::set<QString> na, nb;
    for (const QString& s : a) na.insert(s.normalized(QString::NormalizationForm_C));
    for (const QString& s : b) nb.insert(s.normalized(QString::NormalizationForm_C));
    return na == nb;
}

}  // namespace orv::canonicalText
