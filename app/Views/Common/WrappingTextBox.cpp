/*
 * Shows read-only text in a transparent QTextEdit without scroll bars, on a rounded background the
 * box paints itself. heightForWidth() measures the wrapped text, and fit() applies that height to
 * the edit and the box after a resize, a new text or a change of the document's size.
 */
#include "app/Views/Common/WrappingTextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

namespace {
constexpr int padding = 10;
}

WrappingTextBox::WrappingTextBox(const QString& text, const QFont& font, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    m_edit = new QTextEdit(this);
    m_edit->setReadOnly(true);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(font);
    m_edit->setAcceptRichText(false);
    m_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    // The padding is then the only space around the text, as heightForWidth() assumes.
    m_edit->document()->setDocumentMargin(0);
    m_edit->setPlainText(text);
    m_edit->setAccessibleName(text);
    layout->addWidget(m_edit);
    connect(m_edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fit(); });
}

QString WrappingTextBox::text() const {
    return m_edit->toPlainText();
}

void WrappingTextBox::setText(const QString& text) {
    // Setting the same text again would lose the reader's selection.
    if (text == m_edit->toPlainText()) return;
    m_edit->setPlainText(text);
    m_edit->setAccessibleName(text);
    fit();
}

int WrappingTextBox::heightForWidth(int width) const {
    // Measures a copy, because changing the width of the shown document could emit
    // documentSizeChanged and call fit() again. At width 300 the text wraps at 280; a height of
    // 45.2 gives 46 + 20 = 66.
    QTextDocument* document = m_edit->document()->clone();
    document->setTextWidth(std::max(1, width - 2 * padding));
    const int height = int(std::ceil(document->size().height()));
    delete document;
    return height + 2 * padding;
}

QSize WrappingTextBox::sizeHint() const {
    return {400, heightForWidth(width() > 0 ? width() : 400)};
}

void WrappingTextBox::fit() {
    const int height = heightForWidth(width());
    // The edit gets the height of the text alone; the box's minimum adds the padding.
    m_edit->setFixedHeight(height - 2 * padding);
    setMinimumHeight(height);
    updateGeometry();
}

void WrappingTextBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}

void WrappingTextBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel inset puts the 1 wide stroke on whole pixels.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, ColorRoles::color(ColorRole::textBackground, this));
    painter.strokePath(shape, QPen(ColorRoles::color(ColorRole::separator, this), 1));
}

}  // namespace orv
