#pragma once
// A graph as a one-page PDF: GraphExportPage paints a GraphExportDocument onto a 792 x 612 point page
// (US Letter, landscape; one unit is one point) in the light palette whatever the appearance: the app,
// the metric, the range with its bucket size and breakdown, the same chart the graph tab shows (the
// total series, or the stacked breakdown with a legend in four columns), and "Exported from Orvenna".
// GraphExport renders it into PDF bytes and writes them into a private temporary folder.
//
// Main thread (fonts).
#include <QByteArray>
#include <QPainter>
#include <QString>

#include "app/Models/GraphExportDocument.h"

namespace orv {

class GraphExportPage {
public:
    GraphExportPage() = delete;

    static constexpr double width = 792;
    static constexpr double height = 612;
    static constexpr double inset = 36;

    static void paint(QPainter& painter, const GraphExportDocument& document);
};

class GraphExport {
public:
    GraphExport() = delete;

    // The page as PDF bytes. Throws qsw::Error when nothing was produced.
    static QByteArray pdfData(const GraphExportDocument& document);
    // Makes the folder "Orvenna-Graph-<UUID>" (mode 0700, never an existing one) in `temporaryRoot` and
    // writes `<fileName>.pdf` into it atomically; answers the file's path and sets `folder`. When the
    // write fails the folder made for it is removed before the error (qsw::Error) is thrown.
    static QString writeTemporary(const QString& temporaryRoot, const QString& fileName,
                                  const QByteArray& pdf, QString& folder);
    // Removes a folder made by writeTemporary (errors ignored); only names of that form are touched.
    static void removeTemporary(const QString& folder);
};

}  // namespace orv
