#pragma once
// Sizes as people read them: "12 bytes", "345 KB", "1.2 MB", "15.6 GB". The file style counts
// 1000 bytes to the kilobyte, as file managers do; the memory style 1024, as installed memory is
// sold. Kilobytes are whole, megabytes carry one decimal and larger units two, trailing zeros
// dropped; numbers are written in en_US.
//
// Pure; any thread.
#include <QString>

namespace orv {

class ByteCountText {
public:
    ByteCountText() = delete;

    enum class Style { file, memory };

    static QString format(quint64 bytes, Style style);
};

}  // namespace orv
