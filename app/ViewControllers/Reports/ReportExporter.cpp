/*
 * Turns a finished report into a file through a save dialog that works by signals. saveReport()
 * sets the dialog up and returns; a filter change then goes through formatChanged(), and an
 * accepted file goes through formatOfChosenFile() to write(). write() makes the complete bytes in
 * memory before it touches the target, calling pdfData() for a PDF, which lays out a copy of the
 * text, shifts what would straddle a page end and paints page by page. Failures travel as
 * exceptions up to the handler of the accepted file, which shows them as an alert.
 */
#include "app/ViewControllers/Reports/ReportExporter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <array>
#include <cmath>
#include <cstring>

#include "app/Views/Common/FileChooser.h"
#include "utils/AtomicFile.h"
#include "utils/Error.h"
#include "utils/FileWriteError.h"
#include "utils/ui/Alert.h"

namespace orv {

namespace {

// In points, 72 to the inch, so three quarters of an inch.
constexpr qreal kPrintMargin = 54;

struct FormatRow {
    const char16_t* title;
    const char16_t* extension;
};

// One row per format, in the order of ReportExporter::Format (the pop-up's order).
constexpr std::array<FormatRow, ReportExporter::formatCount> kFormats = {{
    {u"PDF", u"pdf"},
    {u"Markdown", u"md"},
    {u"Plain Text", u"txt"},
}};

constexpr std::array<ReportExporter::Format, ReportExporter::formatCount> kAllFormats = {
    ReportExporter::Format::pdf, ReportExporter::Format::markdown, ReportExporter::Format::plainText};

// The enum value is the index, so a format added or moved in the enum needs the same change in
// kFormats and in kAllFormats.
const FormatRow& formatRow(ReportExporter::Format format) {
    return kFormats[size_t(format)];
}

// The name without its last extension (a leading dot belongs to the name).
QString stem(const QString& name) {
    // "Weekly.v2.pdf" gives "Weekly.v2". ".notes" has its dot at 0 and "Weekly" has none (-1), so
    // both come back whole.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// Moves every paragraph and table that would cross a page's end to the start of the next page
// (by a top margin), so no page shows part of one; one taller than a page stays where it is and is
// cut. Pages are then `pageHeight` apart in the document.
void keepUnitsOnOnePage(QTextDocument& document, qreal pageHeight) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // Starts over after each move, because a new margin changes the layout of everything below and
    // the positions read so far no longer hold.
    for (bool moved = true; moved;) {
        moved = false;
        // Walks the top level of the document: currentFrame() is set for a table or other frame
        // and null for a plain paragraph. A table is therefore measured and moved as a whole.
        for (auto it = document.rootFrame()->begin(); !it.atEnd() && !moved; ++it) {
            QTextFrame* frame = it.currentFrame();
            const QRectF box =
                frame ? layout->frameBoundingRect(frame) : layout->blockBoundingRect(it.currentBlock());
            // With pages 684 high, a paragraph from 660 to 700 has its page end at (0 + 1) * 684 =
            // 684. It crosses that, so it is shifted by 684 - 660 = 24 and starts on the next
            // page.
            const qreal pageEnd = (std::floor(box.top() / pageHeight) + 1) * pageHeight;
            // The 0.01 absorbs rounding, so a box that ends exactly on the page end is not pushed
            // over.
            if (box.bottom() <= pageEnd + 0.01 || box.height() > pageHeight) continue;
            const qreal shift = pageEnd - box.top();
            if (frame) {
                QTextFrameFormat format = frame->frameFormat();
                // Added to the margin already there, so the unit keeps its own spacing.
                format.setTopMargin(format.topMargin() + shift);
                frame->setFrameFormat(format);
            } else {
                QTextCursor cursor(it.currentBlock());
                QTextBlockFormat format = cursor.blockFormat();
                format.setTopMargin(format.topMargin() + shift);
                cursor.setBlockFormat(format);
            }
            moved = true;
        }
    }
}

}  // namespace

QString ReportExporter::title(Format format) {
    return QString::fromUtf16(formatRow(format).title);
}

QString ReportExporter::extension(Format format) {
    return QString::fromUtf16(formatRow(format).extension);
}

QString ReportExporter::nameFilter(Format format) {
    return QStringLiteral("%1 (*.%2)").arg(title(format), extension(format));
}

// Compares the whole text, so the dialog's filters have to be made by nameFilter() as well.
std::optional<ReportExporter::Format> ReportExporter::formatOfFilter(const QString& filter) {
    for (Format format : kAllFormats)
        if (filter == nameFilter(format)) return format;
    return std::nullopt;
}

ReportExporter::Format ReportExporter::formatOfChosenFile(const QString& path, const QString& filter,
                                                          Format current) {
    // "a.MD" is written as Markdown even under the PDF filter. "a.doc" has no extension of ours,
    // so the filter decides, and a filter text that is not ours leaves `current`.
    const QString suffix = QFileInfo(path).suffix();
    for (Format format : kAllFormats)
        if (suffix.compare(extension(format), Qt::CaseInsensitive) == 0) return format;
    return formatOfFilter(filter).value_or(current);
}

ReportExporter::PrintLayout ReportExporter::printInfo() {
    const bool american = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    return {QPageSize(american ? QPageSize::Letter : QPageSize::A4),
            QMarginsF(kPrintMargin, kPrintMargin, kPrintMargin, kPrintMargin)};
}

qreal ReportExporter::printableWidth(const PrintLayout& layout) {
    // Letter is 612 points wide, which leaves 612 - 54 - 54 = 504; A4 with 595 leaves 487.
    return layout.pageSize.size(QPageSize::Point).width() - layout.margins.left() - layout.margins.right();
}

QByteArray ReportExporter::pdfData(const QTextDocument& text, const QString& title) {
    const PrintLayout layout = printInfo();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter, the text copy and the writer, in that order, before
        // the buffer's bytes are read.
        QPdfWriter writer(&buffer);
        // One device unit is one point, so the text's pixel sizes print as points.
        writer.setResolution(72);
        writer.setPageSize(layout.pageSize);
        writer.setPageMargins(layout.margins, QPageLayout::Point);
        writer.setCreator(QStringLiteral("Orvenna"));
        if (!title.isEmpty()) writer.setTitle(title);
        const QSizeF area = writer.pageLayout().paintRect(QPageLayout::Point).size();

        // The caller's text is const and may be used again, so the margins, paint device and width
        // are changed on a copy.
        std::unique_ptr<QTextDocument> report(text.clone());
        // The writer's page margins already give the white border; the document's own margin would
        // add to it and narrow the lines.
        report->setDocumentMargin(0);
        // Set before the width and the page breaks, so that both are worked out with the font
        // measures of the PDF and not those of the screen.
        report->documentLayout()->setPaintDevice(&writer);
        report->setTextWidth(area.width());
        keepUnitsOnOnePage(*report, area.height());
        QAbstractTextDocumentLayout* textLayout = report->documentLayout();
        // Read after the page breaks, which make the text longer.
        const qreal height = report->size().height();

        QPainter painter;
        if (!painter.begin(&writer)) throw qsw::Error(QStringLiteral("The PDF could not be made."));
        QAbstractTextDocumentLayout::PaintContext context;
        // Text without a colour of its own would otherwise take the application's palette, which
        // may be light on dark.
        context.palette.setColor(QPalette::Text, Qt::black);
        // A text 1500 high on pages of 684 is painted from 0, 684 and 1368, so three pages. The
        // writer starts with a page of its own, hence no newPage() for the first.
        for (qreal top = 0; top < height; top += area.height()) {
            if (top > 0) writer.newPage();
            painter.save();
            // Slides the document up so that `top` lands on the page's upper edge. The clip is set
            // after this and so is in document coordinates; save() and restore() keep the shifts
            // from adding up.
            painter.translate(0, -top);
            painter.setClipRect(QRectF(0, top, area.width(), area.height()));
            // A paragraph that only touches the page's end belongs to the next page.
            context.clip = QRectF(0, top + 0.5, area.width(), area.height() - 1);
            textLayout->draw(&painter, context);
            painter.restore();
        }
        painter.end();
    }
    const QByteArray data = buffer.data();
    // Checks the start and end marks of the finished bytes, so an empty or cut result becomes an
    // error instead of a file.
    if (!data.startsWith("%PDF") || !data.trimmed().endsWith("%%EOF"))
        throw qsw::Error(QStringLiteral("The PDF could not be made."));
    return data;
}

void ReportExporter::write(Format format, const QString& path, const QString& markdown,
                           const QTextDocument& pdfText, const std::optional<QString>& plainText) {
    QByteArray bytes;
    switch (format) {
        case Format::markdown:
            bytes = markdown.toUtf8();
            break;
        case Format::plainText:
            // A plain text that is present but empty counts as given and makes an empty file; the
            // styled text steps in when there is none.
            bytes = plainText.value_or(pdfText.toPlainText()).toUtf8();
            break;
        case Format::pdf:
            // The PDF's title is the file name without its last extension: "Weekly.v2.pdf" gives
            // "Weekly.v2".
            bytes = pdfData(pdfText, QFileInfo(path).completeBaseName());
            break;
    }
    qsw::AtomicFile::writeUserFile(path, bytes);
}

QString ReportExporter::failureDescription(const std::exception& error) {
    // A system error number adds the system's own words after the description, for example "No
    // space left on device". Other errors, and a write error with number 0, go through
    // qsw::describe().
    if (const auto* write = dynamic_cast<const qsw::FileWriteError*>(&error);
        write && write->systemError() != 0)
        return write->description() + u' ' + QString::fromLocal8Bit(std::strerror(write->systemError())) +
               u'.';
    return qsw::describe(error);
}

void ReportExporter::formatChanged(Format format, QFileDialog* dialog) {
    if (!dialog) return;
    if (dialog->selectedNameFilter() != nameFilter(format)) dialog->selectNameFilter(nameFilter(format));
    dialog->setDefaultSuffix(extension(format));
    // The name as typed keeps its stem and takes the format's extension.
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The field is found by the object name Qt's own dialog gives it. Where there is no such field
    // the text stays empty and the name is left alone, so `field` is not null past the next check.
    const QString typed = field ? field->text() : QString();
    if (typed.isEmpty()) return;
    // "Weekly.pdf" becomes "Weekly.md" when Markdown is chosen.
    const QString renamed = stem(typed) + u'.' + extension(format);
    if (renamed != typed) field->setText(renamed);
}

QFileDialog* ReportExporter::saveReport(const QString& documentName, const QString& markdown,
                                        std::shared_ptr<QTextDocument> pdfText,
                                        const std::optional<QString>& plainText, QWidget* window) {
    auto* dialog = new QFileDialog(window, QStringLiteral("Save Report"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(
        {nameFilter(Format::pdf), nameFilter(Format::markdown), nameFilter(Format::plainText)});
    dialog->selectNameFilter(nameFilter(Format::pdf));
    dialog->setDefaultSuffix(extension(Format::pdf));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Format:"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a usable documents folder the dialog keeps its own starting directory.
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) dialog->setDirectory(documents);
    dialog->selectFile(documentName + u'.' + extension(Format::pdf));
    // The dialog deletes itself on closing, so a caller must not keep the returned pointer beyond
    // that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    FileChooser::dress(*dialog, window);

    // The format lives as long as this save.
    auto current = std::make_shared<Format>(Format::pdf);
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, current](const QString& filter) {
        if (const auto format = formatOfFilter(filter)) {
            *current = *format;
            formatChanged(*format, dialog);
        }
    });
    // The texts are captured by value and the PDF text by shared pointer, so they outlive this
    // function and stay until the dialog goes.
    QObject::connect(dialog, &QFileDialog::fileSelected, window,
                     [window, dialog, current, markdown, pdfText, plainText](const QString& path) {
                         if (path.isEmpty()) return;
                         // Every std::exception is caught here, because Qt does not support
                         // exceptions leaving a slot.
                         try {
                             write(formatOfChosenFile(path, dialog->selectedNameFilter(), *current), path,
                                   markdown, *pdfText, plainText);
                         } catch (const std::exception& error) {
                             qsw::showAlert(qsw::Alert::notice(qsw::Alert::Icon::warning,
                                                               QStringLiteral("Couldn’t save the report."),
                                                               failureDescription(error)),
                                            window);
                         }
                     });
    dialog->open();
    return dialog;
}

}  // namespace orv
