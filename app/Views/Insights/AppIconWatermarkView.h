#pragma once
// The empty state of the Insights tab: the application's own icon, grey and faint, centred above one
// line of guidance. The icon is 176 pixels square in a large pane and shrinks to 28 % of the pane's
// smaller side; the text is 360 pixels wide, or the pane's width less 48; the two sit 22 pixels apart.
// The icon is painted at alpha 0.24 in light and 0.22 in dark on the window background. The picture
// is decoration; the guidance is the view's text for assistive technology.
#include <QImage>
#include <QWidget>

class QLabel;

namespace orv {

class AppIconWatermarkView : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconSize = 176;
    static constexpr int labelWidth = 360;
    static constexpr int spacing = 22;

    explicit AppIconWatermarkView(QWidget* parent = nullptr);

    QLabel* guidanceLabel() const { return m_label; }
    // Where the icon and the text sit at the current size.
    QRect iconRect() const;
    // The application icon (the window icon when one is set, else our own) at a size, greyed by
    // luminance with its alpha kept; the plain icon when it cannot be greyed.
    static QImage monochromeAppIcon(int devicePixels);
    static double iconAlpha(bool dark) { return dark ? 0.22 : 0.24; }

protected:
    // A new text or font of the guidance (also one set through guidanceLabel()) places it again.
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();
    void applyLabelColor();

    QLabel* m_label = nullptr;
    QRect m_iconRect;
};

}  // namespace orv
