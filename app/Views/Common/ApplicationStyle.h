#pragma once
// The application's widget style: Fusion, with check box and radio button indicators that show on
// the dark appearance too. Fusion draws their outline in the window colour made darker, which is lost
// on a dark window and on the dark field inside; there the outline takes the tertiary label colour,
// as the other controls' edges do.
//
// Main thread; made and owned by QApplication once installed.
#include <QProxyStyle>

namespace orv {

class ApplicationStyle : public QProxyStyle {
    Q_OBJECT
public:
    ApplicationStyle();

    // Makes a new ApplicationStyle the application's style.
    static void install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace orv
