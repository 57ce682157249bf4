#pragma once
// The comparison tab's content: an optional button back to where the comparison came from, then a
// scrolling column with the two sets (their ranges and lengths, earlier in blue and later in purple),
// a divider, one card per headline metric flowing into as many columns of at least 360 points as the
// width allows (each card: the metric, a button to graph it, the two figures, the change badge and a
// compact chart across both sets), and a note on what the figures are.
//
// Main thread.
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/Models/Common/Appearance.h"
#include "app/Models/Dashboard/ComparisonCards.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/LayerCache.h"
#include "utils/ui/LayoutConstraint.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace orv {

class ComparisonCardView : public QWidget {
    Q_OBJECT
public:
    ComparisonCardView(ComparisonCard card, QString currency, QWidget* parent = nullptr);
    const ComparisonCard& card() const { return m_card; }
    QToolButton* expandButton() const { return m_expand; }

    static constexpr int cardHeight = 214;
    QSize sizeHint() const override { return QSize(360, cardHeight); }

Q_SIGNALS:
    // The card's expand button asks for a graph of its metric.
    void graphRequested(orv::MetricKey key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshIcon();
    void paintCard(QPainter& painter, Appearance appearance) const;
    // The expand button's top: centred on the title line, which follows the application font.
    int expandTop() const;

    ComparisonCard m_card;
    QString m_currency;
    LayerCache m_layer;
    // In the top right corner, placed by the card's anchor layout.
    QToolButton* m_expand;
    qsw::LayoutConstraintRef m_expandTopConstraint;
};

// The cards in a grid of equal columns at least `minimumColumnWidth` wide, `spacing` apart.
class ComparisonGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumColumnWidth = 360;
    static constexpr int spacing = 18;

    explicit ComparisonGrid(QWidget* parent = nullptr);
    void setCards(const QList<ComparisonCardView*>& cards);
    static int columns(int width);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<ComparisonCardView*> m_cards;
};

class ComparisonView : public QWidget {
    Q_OBJECT
public:
    ComparisonView(const ComparisonSnapshot& snapshot, const DailyMetricsByDay& daily,
                   const QString& currency, const std::optional<QString>& backDestinationTitle,
                   QWidget* parent = nullptr);

    QPushButton* backButton() const { return m_back; }
    const QList<ComparisonCardView*>& cards() const { return m_cards; }
    ComparisonGrid* grid() const { return m_grid; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The colours of the earlier and the later run's boxes.
    ColorRole earlierRole() const { return m_earlierRole; }
    ColorRole laterRole() const { return m_laterRole; }

Q_SIGNALS:
    // The back button (shown with a back destination) was clicked.
    void backRequested();
    // A card asks for a graph of its metric.
    void graphRequested(orv::MetricKey key);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcons();

    QPushButton* m_back = nullptr;
    QLabel* m_arrow = nullptr;
    QScrollArea* m_scroll = nullptr;
    ComparisonGrid* m_grid = nullptr;
    QList<ComparisonCardView*> m_cards;
    ColorRole m_earlierRole;
    ColorRole m_laterRole;
};

}  // namespace orv
