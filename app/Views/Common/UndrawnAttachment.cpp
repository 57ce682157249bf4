/*
 * Reserves space in a text document: insert() writes a placeholder character whose format carries
 * the object type and size, and the handler that install() registers reads the size back when the
 * layout asks.
 */
#include "app/Views/Common/UndrawnAttachment.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

namespace orv {

void UndrawnAttachment::install(QTextDocument& document) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    if (layout->handlerForObject(objectType)) return;
    // The layout owns the handler, so a document given another layout needs install() again.
    layout->registerHandler(objectType, new UndrawnAttachment(layout));
}

void UndrawnAttachment::insert(QTextCursor& cursor, const QSizeF& size, const QString& description) {
    QTextCharFormat format;
    format.setObjectType(objectType);
    format.setProperty(sizeProperty, size);
    format.setProperty(QTextFormat::ImageAltText, description);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

// The handler keeps no state, so one serves every placeholder.
QSizeF UndrawnAttachment::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
    return format.property(sizeProperty).toSizeF();
}

void UndrawnAttachment::drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) {}

}  // namespace orv
