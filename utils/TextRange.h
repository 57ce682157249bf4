#pragma once
// A span of a QString in UTF-16 code units: where it starts and how many units it covers.
#include <QtGlobal>
#include <limits>

namespace qsw {

struct TextRange {
    // The location of a range that found nothing.
    static constexpr qsizetype notFound = std::numeric_limits<qsizetype>::max();

    qsizetype location = notFound;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool isNotFound() const { return location == notFound; }
    static constexpr TextRange notFoundRange() { return TextRange{notFound, 0}; }

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace qsw
