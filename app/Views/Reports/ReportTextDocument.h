#pragma once
// The text document of a report: it shows only the pictures the report document embedded in it
// (charts and highlights, added as resources) and loads nothing else, whatever a report names.
#include <QTextDocument>

namespace orv {

class ReportTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

}  // namespace orv
