#pragma once
// The dashboard's strip of highlight cards. HighlightCardView is one card: its title with an
// information button, the date line, the value in large thin type with the coloured change beside it,
// and the small chart whose hovered bar shows its value. A click (a press that moves less than 3
// points), Return or Space opens the card; the Menu key or a right click shows its menu; pressing and
// moving 3 points or more drags it. HighlightCardsView lays the cards out in a grid of equal columns
// (HighlightStripLayout), keeps one view per card id across updates, and reorders the cards by
// dragging: the other cards slide into place while the pointer moves, a drop reports the new order
// once, and a drag that ends anywhere else puts every card back.
//
// Drags carry the private type "application/x-orvenna-highlight-card" with the strip's own token and
// the card id; the strip accepts only drags of its own cards.
//
// Main thread.
#include <QAbstractButton>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>

#include "app/Models/Dashboard/HighlightCardPresentation.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/InfoPopoverWindow.h"
#include "app/Views/Common/LayerCache.h"

class QDrag;
class QLabel;
class QMenu;
class QMimeData;
class QToolButton;

namespace orv {

class InfoPopoverWindow;
class SparklineView;

class HighlightCardView : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double dragDistance = 3;

    HighlightCardView(const QUuid& cardID, QWidget* parent = nullptr);

    const QUuid& cardID() const { return m_cardID; }
    void apply(const HighlightCardPresentation& presentation);
    const std::optional<HighlightCardPresentation>& presentation() const { return m_presentation; }
    std::optional<int> hoveredBar() const { return m_hoveredBar; }
    QColor tint() const;

    QToolButton* infoButton() const { return m_infoButton; }
    SparklineView* chart() const { return m_chart; }
    // The colours of the change and the date line.
    ColorRole changeRole() const;
    ColorRole dateRole() const;
    // Where the texts are drawn.
    struct TextRects {
        QRectF title;
        QRectF date;
        QRectF amount;
        QRectF change;
    };
    TextRects textRects() const;

    // The card's menu, made by the strip for each showing; none without it. The card owns it.
    std::function<QMenu*()> contextMenu;
    // The drag's payload, given by the strip.
    std::function<QMimeData*()> makeDragData;
    // Runs the drag and answers how it ended; QDrag::exec by default (tests stand in).
    std::function<Qt::DropAction(QDrag* drag)> runDrag;

Q_SIGNALS:
    // A click, Return or Space.
    void openRequested();
    // The information button, with the text to show.
    void infoRequested(const QString& info);
    // Around one drag of the card.
    void dragStarted();
    void dragFinished(bool moved);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateHover(QPointF position);
    void refreshChart();
    void showMenu(const QPoint& globalPosition);
    void startDrag();

    QUuid m_cardID;
    std::optional<HighlightCardPresentation> m_presentation;
    std::optional<int> m_hoveredBar;
    std::optional<QPointF> m_pressedAt;
    bool m_beganDrag = false;
    QToolButton* m_infoButton;
    SparklineView* m_chart;
    LayerCache m_background;
};

class HighlightCardsView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* mimeType = "application/x-orvenna-highlight-card";

    explicit HighlightCardsView(QWidget* parent = nullptr);
    ~HighlightCardsView() override;

    void setCards(const QList<HighlightCardPresentation>& presentations);
    const QList<HighlightCardView*>& cardViews() const { return m_cardViews; }
    HighlightCardView* cardView(const QUuid& id) const;

    // A card's menu, made for each showing; none without it. The caller owns it.
    std::function<QMenu*(const QUuid& id)> menuForCard;

    // The drag payload of one of this strip's cards.
    QMimeData* dragData(const QUuid& id) const;
    // Whether a payload (and, when known, the dragging widget) is one of this strip's cards.
    HighlightCardView* acceptedSource(const QMimeData* data, QObject* source) const;
    // The drag steps the card and the drop events drive.
    void dragBegan();
    void dragMoved(HighlightCardView* source, QPointF position);
    void dragEnded(bool moved);
    InfoPopoverWindow* infoPopover() const { return m_info; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void openRequested(const QUuid& id);
    // Once per drop, with every card's id in the new order.
    void reordered(const QList<QUuid>& ids);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void relayout(bool animated);
    void chainCardsInPlace();
    void showInfo(HighlightCardView* card, const QString& text);

    QString m_token;
    QList<HighlightCardView*> m_cardViews;
    std::optional<QList<QPointer<HighlightCardView>>> m_orderBeforeDrag;
    QPointer<InfoPopoverWindow> m_info;
    QPointer<HighlightCardView> m_infoCard;
    int m_laidOutHeight = 0;
};

}  // namespace orv
