#pragma once
// A read-only, selectable text in a box: wrapped at word boundaries, or anywhere when one word is
// wider than the box (a long command or address), always as tall as its text, padded 10 on every
// side on the text background colour in a rounded rectangle (radius 6) stroked with the separator
// colour. It takes the keyboard focus, so its text can be selected and copied without a mouse.
#include <QFont>
#include <QString>
#include <QWidget>

class QTextEdit;

namespace orv {

class WrappingTextBox : public QWidget {
    Q_OBJECT

public:
    WrappingTextBox(const QString& text, const QFont& font, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QTextEdit* m_edit;
};

}  // namespace orv
