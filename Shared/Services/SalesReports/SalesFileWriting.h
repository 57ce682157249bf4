#pragma once
// How the sales import writes each of its files: whole, to a temporary file beside the target that
// then replaces it in one step, so the other programs reading the data folder never see a part.
#include <QByteArray>

#include "Services/Storage/DataPath.h"

namespace orv {

// Creates the file's folder and any missing parent, then replaces the file with `bytes`. Throws
// orv::Error (with the file system's message as detail) when a step fails; the old content is then
// left as it was.
void writeSalesFile(const DataPath& file, const QByteArray& bytes);

}  // namespace orv
