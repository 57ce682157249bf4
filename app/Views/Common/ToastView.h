#pragma once
// One toast's card: a red error symbol, the optional bold title, the wrapping message, the optional
// action button and a close button. The card's content is fixed at creation; a changed toast gets a
// new card. Its accessible name is the title and message joined by ". ".
//
// Geometry in logical pixels: 455 wide (icon 14 from the left, a 380-pixel text column, close button
// 10 from the right), 11 above and below the text. The overlay paints the card's shadow.
#include <QWidget>

#include "app/Models/Common/Toast.h"

class QLabel;
class QPushButton;

namespace orv {

class DismissButton;
class ElidedLabel;
class SymbolView;

class ToastView : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 455;
    static constexpr int cornerRadius = 10;

    explicit ToastView(const Toast& toast, QWidget* parent = nullptr);

    const Toast& toast() const { return m_toast; }

    QPushButton* actionButton() const { return m_actionButton; }
    DismissButton* closeButton() const { return m_closeButton; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // With the toast's id, when the close button or the action button is pressed.
    void dismissRequested(const QString& id);
    void actionRequested(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void dismiss();
    void runAction();
    void layoutContent();
    int contentHeight() const;

    Toast m_toast;
    SymbolView* m_iconView = nullptr;
    ElidedLabel* m_titleLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_actionButton = nullptr;
    DismissButton* m_closeButton = nullptr;
};

}  // namespace orv
