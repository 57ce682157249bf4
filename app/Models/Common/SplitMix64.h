#pragma once
// SplitMix64: the small, fast, well-mixed random stream the demo data is drawn from. The same seed
// gives the same stream everywhere (integer arithmetic modulo 2^64; the uniform numbers take the top
// 53 bits, exactly representable). A plain value; not shared between threads.
#include <QtGlobal>

namespace orv {

class SplitMix64 {
public:
    explicit SplitMix64(quint64 seed) : m_state(seed) {}

    quint64 next() {
        m_state += 0x9e3779b97f4a7c15ULL;
        quint64 z = m_state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // A uniform number in [0, 1).
    double nextUniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    quint64 m_state;
};

}  // namespace orv
