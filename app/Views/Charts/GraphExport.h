#pragma once
// A graph as a one-page PDF: GraphExportPage paints a GraphExportDocument onto a 792 x 612 point page
// (US Letter, landscape; one unit is one point) in the light palette whatever the appearance: the app,
// the metric, the range with its bucket size and breakdown, the same chart the graph tab shows (the
// total series, or the stacked breakdown with a legend in four columns), and "Exported from Orvenna".
// GraphExport renders it into PDF bytes.
//
// Main thread (fonts).
#include <QByteArray>
#include <QPainter>
#include <QString>

#include "app/Models/Charts/GraphExportDocument.h"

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
};

}  // namespace orv
