#pragma once
// One full-width banner of a notice: the style's symbol, the one-line text (cut at the tail), free
// space, the action button and the close button, on the style's background with a hairline along the
// top and the bottom edge. 38 pixels high; its accessible name is the notice's text.
//
// Styles: info (info.circle, secondary text, label at alpha 0.045 behind), warning
// (exclamationmark.circle in orange blended 0.3 towards the appearance's contrast, a yellow wash),
// problem (exclamationmark.octagon.fill in red, red at alpha 0.12 behind).
#include <QWidget>

#include "Model/Notices/Notice.h"
#include "app/Views/Common/ColorRoles.h"

class QPushButton;

namespace orv {

class DismissButton;
class ElidedLabel;

class NoticeView : public QWidget {
    Q_OBJECT

public:
    static constexpr int bannerHeight = 38;

    explicit NoticeView(const Notice& notice, QWidget* parent = nullptr);

    const Notice& notice() const { return m_notice; }

    ElidedLabel* label() const { return m_label; }
    QPushButton* actionButton() const { return m_actionButton; }
    DismissButton* closeButton() const { return m_closeButton; }

    // The colours of a style under an appearance.
    static QColor symbolColor(Notice::Style style, Appearance appearance);
    static QColor textColor(Notice::Style style, Appearance appearance);
    static QColor backgroundColor(Notice::Style style, Appearance appearance);
    static QString actionTitle(Notice::Action action);

Q_SIGNALS:
    // One per press of the close or the action button.
    void dismissRequested();
    void actionRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Notice m_notice;
    ElidedLabel* m_label = nullptr;
    QPushButton* m_actionButton = nullptr;
    DismissButton* m_closeButton = nullptr;
};

}  // namespace orv
