#include "app/Views/Reports/ReportTextDocument.h"

namespace orv {

QVariant ReportTextDocument::loadResource(int, const QUrl&) {
    // Embedded pictures are found among the document's resources before this is asked.
    return QVariant();
}

}  // namespace orv
