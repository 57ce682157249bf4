#pragma once
// Small helpers on raw bytes. Pure functions, safe from any thread.
#include <QByteArray>
#include <QString>

namespace qsw {

// The bytes as lower-case hexadecimal, two digits per byte, no separator ("00ab10").
QString hexString(const QByteArray& data);

// The file extension an image download is saved under, guessed from its first byte: ".gif" for
// "G", ".tiff" for "I" or "M", ".jpg" for 0xFF, ".png" for anything else (empty data included).
QString imageFileExtension(const QByteArray& data);

}  // namespace qsw
