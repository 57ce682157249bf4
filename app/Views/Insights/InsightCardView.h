#pragma once
// The card of one insight in the Insights list: a header with the category's icon (or the
// territory's flag), its label with the "Needs attention" badge, the day the card was made and the
// dismiss button; the title; the body text (the presentation's summary or the detail, as Markdown);
// then, by kind and presentation, a waiting-fix note, the launch platform, balloons, the chart, the
// quiet period, the record trend, a big figure or a report's cover; and a row of actions (details,
// chat, make report, fix, open reviews, read report, read more). Error cards take a red wash and
// border; celebrations throw confetti once an hour; the highlighted card wears a ring.
//
// Everything is decided by InsightCardContent from the insight and the inputs; the card only lays
// the parts out (the list measures a card with measuredHeight() before it builds one, so cards off
// screen cost nothing) and reports the user's actions by its signals. A click anywhere outside the
// buttons opens a report card. Keys: Delete dismisses, the Menu key opens the context menu ("Stop
// Showing This Type of Insight" for kinds with a title), Return opens a report.
//
// Assistive technology reads the card as a group named by its title, described by its category,
// day and text. Main thread.
#include <QDateTime>
#include <QPointer>
#include <QTimeZone>
#include <functional>
#include <memory>

#include "Model/Insights/Insight.h"
#include "app/Models/Insights/InsightCardMetrics.h"
#include "app/Views/Common/SpokenWidget.h"

class QPushButton;
class QTextDocument;

namespace orv {

class CircleSymbolButton;
class CircularSpinner;
class ConfettiView;

class InsightCardView : public SpokenWidget {
    Q_OBJECT
public:
    struct Inputs {
        Insight insight;
        // The app's id and the card's id joined by "|" (the id alone without an app).
        QString confettiKey;
        InsightCardMetrics metrics;
        // Which optional actions exist (the list decides from the model).
        bool chat = false;
        bool fix = false;
        bool reviews = false;
        bool isGenerating = false;
        bool isHighlighted = false;
        QDateTime now = QDateTime::currentDateTimeUtc();
        QTimeZone zone = QTimeZone::systemTimeZone();
    };

    // `claimConfetti` grants a celebration's playback (UIState); none: never plays.
    InsightCardView(Inputs inputs, std::function<bool(const QString&)> claimConfetti,
                    QWidget* parent = nullptr);
    ~InsightCardView() override;

    // The height of a card at a width, without building it.
    static double measuredHeight(const Inputs& inputs, double width);

    const Inputs& inputs() const { return m_inputs; }
    const Insight& insight() const { return m_inputs.insight; }
    void setGenerating(bool generating);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_inputs.isHighlighted; }
    // Shows the context menu at a point of the card (the Menu key: its top-left corner).
    void showContextMenu(const QPoint& at);

    QString spokenName() const override { return m_inputs.insight.title; }
    QAccessible::Role spokenRole() const override { return QAccessible::Grouping; }
    bool spokenChildrenIgnored() const override { return false; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The parts, for tests and the accessibility tree.
    CircleSymbolButton* dismissButton() const { return m_dismiss; }
    CircleSymbolButton* detailsButton() const { return m_details; }
    CircleSymbolButton* chatButton() const { return m_chat; }
    QPushButton* reportButton() const { return m_makeReport; }
    QPushButton* fixButton() const { return m_fix; }
    QPushButton* reviewsButton() const { return m_reviews; }
    QPushButton* readReportButton() const { return m_readReport; }
    QPushButton* readMoreButton() const { return m_readMore; }
    const QString& bodyMarkdown() const { return m_bodyMarkdown; }
    QWidget* chartView() const { return m_chartView; }
    QWidget* coverView() const { return m_cover; }
    ConfettiView* confetti() const { return m_confetti; }
    QWidget* detailsPopover() const { return m_popover; }

Q_SIGNALS:
    void dismissRequested();
    void chatRequested();
    void openRequested();
    void readMoreRequested();
    void generateRequested();
    void fixRequested();
    void reviewsRequested();
    void hideKindRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Geometry;
    // The parts' places at the current width, measured once per width.
    const Geometry& parts();
    void build();
    void applyLayout();
    void showDetails();
    void updateAccessibleDescription();

    Inputs m_inputs;
    std::function<bool(const QString&)> m_claimConfetti;
    QString m_bodyMarkdown;
    std::unique_ptr<QTextDocument> m_bodyDocument;
    std::unique_ptr<Geometry> m_geometry;
    int m_geometryWidth = -1;
    QWidget* m_chartView = nullptr;
    QWidget* m_quietView = nullptr;
    QWidget* m_trendView = nullptr;
    QWidget* m_cover = nullptr;
    CircleSymbolButton* m_dismiss = nullptr;
    CircleSymbolButton* m_details = nullptr;
    CircleSymbolButton* m_chat = nullptr;
    CircularSpinner* m_spinner = nullptr;
    QPushButton* m_makeReport = nullptr;
    QPushButton* m_fix = nullptr;
    QPushButton* m_reviews = nullptr;
    QPushButton* m_readReport = nullptr;
    QPushButton* m_readMore = nullptr;
    ConfettiView* m_confetti = nullptr;
    QPointer<QWidget> m_popover;
};

}  // namespace orv
