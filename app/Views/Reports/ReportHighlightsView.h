#pragma once
// The "At a Glance" block of an AI report: a banner with the app's icon, name and tagline and the
// report's subtitle over waves in the icon's colours (only with an app name; with a chat action, a
// "Chat About This" button), then the heading, a line saying what the figures compare, and up to
// five metric cards in a grid, each with its value, its change against the prior period, a small
// trend and a partial-period note. The layout follows the width: below 600 it is small, below 820
// narrow (smaller type, tighter padding, at most three cards a row).
//
// The report document paints it into a picture (image()) or reserves its exact size; as a widget
// it paints itself the same way and carries a real chat button. Main thread.
#include <QImage>
#include <QPointer>
#include <functional>
#include <optional>

#include "Model/Reports/ReportHighlights.h"
#include "app/Models/Common/Appearance.h"
#include "app/Views/Common/SpokenWidget.h"

class QPainter;
class QPushButton;

namespace orv {

class ReportHighlightsView : public SpokenWidget {
    Q_OBJECT
public:
    struct Content {
        ReportHighlights snapshot;
        std::optional<QString> appName;
        QImage appIcon;
        std::optional<QString> reportSubtitle;
        // The chat button is laid out (and, in a picture, drawn).
        bool hasChat = false;
    };

    ReportHighlightsView(Content content, double width, QWidget* parent = nullptr);

    static double measuredHeight(const Content& content, double width);
    // Paints at (0, 0) in `width` points; `chatButton` (when given) receives the button's place.
    // `widget`, the view painted on, hears the cards' lines that had to be cut (TextFit).
    static void paint(QPainter* painter, const Content& content, double width, Appearance appearance,
                      QRectF* chatButton = nullptr, const QWidget* widget = nullptr);
    // On `background` (transparent when invalid), which makes the picture opaque and cheap to write.
    static QImage image(const Content& content, double width, Appearance appearance, qreal scale = 2,
                        const QColor& background = QColor());

    QString spokenName() const override;
    QString spokenValue() const override { return m_content.snapshot.digestText(); }
    QSize sizeHint() const override;
    QPushButton* chatButton() const { return m_chat; }

Q_SIGNALS:
    void chatRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateChatGlyph();

    Content m_content;
    double m_width;
    QPushButton* m_chat = nullptr;
};

}  // namespace orv
