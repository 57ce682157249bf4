/*
 * Turns raw bytes into hexadecimal text or a file extension, and keeps no state between calls.
 */
#include "utils/DataHelpers.h"

namespace qsw {

QString hexString(const QByteArray& data) {
    return QString::fromLatin1(data.toHex());
}

QString imageFileExtension(const QByteArray& data) {
    // The cast matters where char is signed: 0xFF would otherwise be -1 and miss its case.
    const unsigned char first = data.isEmpty() ? 0 : static_cast<unsigned char>(data.front());
    switch (first) {
        case 0x47:
            return QStringLiteral(".gif");
        case 0x49:
        case 0x4D:
            return QStringLiteral(".tiff");
        case 0xFF:
            return QStringLiteral(".jpg");
        default:
            return QStringLiteral(".png");
    }
}

}  // namespace qsw
