#pragma once
// The title of the selected view in the window's toolbar: one bold 30-point line, cut at its tail,
// 13 in from the leading edge, centred vertically. At least 300 by 40 (taller when the desktop's font
// needs it); a longer title widens it.
// Main thread.
#include <QWidget>

class QLabel;

namespace orv {

class ElidedLabel;

class DetailToolbarTitleView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 300;
    static constexpr int fixedHeight = 40;
    static constexpr int inset = 13;

    explicit DetailToolbarTitleView(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    QLabel* titleLabel() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // A new text or font of the title (also one set through titleLabel()) sizes the view again.
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLabel();

    ElidedLabel* m_label;
};

}  // namespace orv
