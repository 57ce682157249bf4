#pragma once
// A stored AI report turned into the document the report window shows and saves as PDF: its prose
// through the Markdown renderer, every chart block as a picture of a ReportChartView (at most 600
// wide, 260 high, centred), and every "At a Glance" block as a picture of a ReportHighlightsView at
// the full width, or only the space for it when the window lays its live view there. Pictures are
// rendered at twice the pixel density. With a subtitle the report's own title line ("# ...", the
// first non-empty line) is dropped, and the subtitle is written above the text unless the
// highlights banner shows it.
//
// A chart that cannot be rendered becomes its title and "Chart unavailable."; a highlights picture
// that cannot be rendered becomes its digest text. Blocks whose data does not read are left out
// (ReportChartMarkup, ReportHighlightsMarkup). Nothing is logged. Main thread (it renders views).
#include <QImage>
#include <QString>
#include <optional>

#include "app/Models/Common/Appearance.h"

class QTextCursor;
class QTextDocument;

namespace orv {

class ReportDocument {
public:
    ReportDocument() = delete;

    static constexpr double maximumChartWidth = 600;
    static constexpr double chartHeight = 260;

    struct Options {
        QString markdown;
        Appearance appearance = Appearance::light;
        std::optional<QString> appName;
        QImage appIcon;
        double width = 600;
        std::optional<QString> reportSubtitle;
        // The highlights are laid out with their chat button.
        bool chatPlaceholder = false;
        // The highlights picture is drawn (else its space is only reserved).
        bool drawsHighlights = true;
    };

    // Replaces the document's content.
    static void build(QTextDocument& document, const Options& options);
    // The Markdown without its title line: the first non-empty line, when it begins with "# ".
    static QString withoutTitleLine(const QString& markdown);
    // One prose stretch with its chart blocks as pictures; answers whether it added anything.
    static bool appendChartSection(QTextCursor& cursor, const QString& markdown, Appearance appearance,
                                   double chartWidth);
    // One picture as a centred paragraph of its own (drawn, or its space only).
    static void appendAttachment(QTextCursor& cursor, const QImage& image, bool drawn,
                                 const QString& description);
};

}  // namespace orv
