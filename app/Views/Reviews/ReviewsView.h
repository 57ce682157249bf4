#pragma once
// The body of the Reviews tab: a header with the app and its rating summary, a filter bar (sort menu
// and filter chips), and the list of review cards with its no-match, loading, failure and empty
// states. Everything shown is read from the ReviewsModel; every control sets one model field or
// calls one operation. Cards are made as they scroll into view, a page at a time. Each app's scroll
// position is remembered while the tab lives; a filter applied from outside shows the list's top.
//
// Main thread.
#include <QHash>
#include <QImage>
#include <QWidget>
#include <functional>

#include "app/Models/Reviews/ReviewsModel.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace orv {

class CircularSpinner;
class ReviewCard;
class RoleLabel;
class StarsView;

class ReviewsView : public QWidget {
    Q_OBJECT

public:
    // `icon` gives an app's icon (null when none).
    ReviewsView(ReviewsModel* model, std::function<QImage(const QString& appID)> icon,
                QWidget* parent = nullptr);

    static QString sortTitle(ReviewSort sort);
    static QString responseTitle(ReviewResponseFilter filter);
    static QString dateTitle(ReviewDateFilter filter);
    static QString ratingCountText(std::optional<double> count);
    static QString ratingFilterTitle(const std::set<int>& ratings);

    // For tests and screenshots: the cards made so far, the sort label and the chips' titles.
    QList<ReviewCard*> cards() const { return m_cards; }
    QString sortLabel() const;
    QStringList chipTitles() const;
    QString emptyStateText() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    static constexpr int cardsPerPage = 20;

Q_SIGNALS:
    // A card's "Reply" or "Edit".
    void replyRequested(const orv::CustomerReview& review);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateHeader();
    void rebuildFilterBar();
    void rebuildList();
    void addCards(int count);
    void maybeAddCards();
    QToolButton* chip(const QString& title, bool active, const QString& tooltip);

    ReviewsModel* m_model;
    std::function<QImage(const QString&)> m_icon;
    QLabel* m_iconLabel;
    RoleLabel* m_name;
    CircularSpinner* m_subtitleSpinner;
    RoleLabel* m_subtitle;
    QWidget* m_summary;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QWidget* m_filterBar;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QWidget* m_emptyState = nullptr;
    QList<ReviewCard*> m_cards;
    QList<CustomerReview> m_shown;
    QHash<QString, int> m_scrollByApp;
    std::optional<QString> m_shownApp;
};

}  // namespace orv
