#pragma once
// Saving a report: a save dialog as a sheet on the report window whose file type ("Format:" PDF,
// Markdown or Plain Text) keeps the name's extension and the listed files in step, then the report
// written in the chosen format. Every format is written whole or not at all (the file is made
// beside the target and renamed over it), so a failed save never leaves a cut file; a failure ends
// in the alert "Couldn’t save the report." on the window.
//
// The PDF is the report's styled text in light colours, on the locale's paper (Letter where the
// measures are American, else A4) with 54-point margins, as wide as the printable width and broken
// into pages without cutting a line.
//
// Main thread only.
#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QTextDocument;
class QWidget;

namespace orv {

class ReportExporter {
public:
    ReportExporter() = delete;

    enum class Format { pdf, markdown, plainText };
    static constexpr int formatCount = 3;

    // "PDF", "Markdown", "Plain Text"; "pdf", "md", "txt"; the dialog's filter ("PDF (*.pdf)").
    static QString title(Format format);
    static QString extension(Format format);
    static QString nameFilter(Format format);
    // The format of a filter; none for another text.
    static std::optional<Format> formatOfFilter(const QString& filter);
    // The format a chosen file is written in: its extension's when it has one of ours (the desktop's
    // chooser may leave a typed extension as it was), else the chosen filter's, else `current`.
    static Format formatOfChosenFile(const QString& path, const QString& filter, Format current);

    struct PrintLayout {
        QPageSize pageSize;
        QMarginsF margins;  // points
    };
    // The paper of the user's locale with 54-point margins on every side.
    static PrintLayout printInfo();
    // The page's width less the margins, in points.
    static qreal printableWidth(const PrintLayout& layout);

    // Opens the save dialog as a sheet on `window` and returns it at once; the rest happens when the
    // user answers. `pdfText` is the styled text the PDF is made from; `plainText` the text of the
    // plain-text file (absent: the styled text's characters).
    static QFileDialog* saveReport(const QString& documentName, const QString& markdown,
                                   std::shared_ptr<QTextDocument> pdfText,
                                   const std::optional<QString>& plainText, QWidget* window);
    // Makes the format current for the dialog: its filter, and the extension of the typed name.
    static void formatChanged(Format format, QFileDialog* dialog);

    // Writes one format to `path`; throws qsw::Error (qsw::FileWriteError for the file itself).
    static void write(Format format, const QString& path, const QString& markdown,
                      const QTextDocument& pdfText, const std::optional<QString>& plainText);
    // The PDF of a styled text; throws qsw::Error when no PDF could be made.
    static QByteArray pdfData(const QTextDocument& text, const QString& title = QString());
    // The text for the failure alert.
    static QString failureDescription(const std::exception& error);
};

}  // namespace orv
