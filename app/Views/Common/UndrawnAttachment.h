#pragma once
// A text object that takes exactly the size of a picture in the text's layout and draws nothing:
// the report window lays its live highlights view over the space it reserves. Registered on a
// document's layout by `install`; the reserved size travels in the object's format. Main thread.
#include <QObject>
#include <QSizeF>
#include <QTextObjectInterface>

class QTextCursor;
class QTextDocument;

namespace orv {

class UndrawnAttachment : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int objectType = QTextFormat::UserObject + 1;
    static constexpr int sizeProperty = QTextFormat::UserProperty + 1;

    // Registers the handler on the document's layout (once per layout).
    static void install(QTextDocument& document);
    // Inserts one reserved space of `size` points at the cursor.
    static void insert(QTextCursor& cursor, const QSizeF& size, const QString& description);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

private:
    using QObject::QObject;
};

}  // namespace orv
