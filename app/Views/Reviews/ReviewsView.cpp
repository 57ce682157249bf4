/*
 * Shows one app's customer reviews under a header with its rating figures and a bar of sort and
 * filter menus. A menu choice only calls a setter of the ReviewsModel; the model's signals then
 * lead to updateHeader(), rebuildFilterBar() and rebuildList(), which make their widgets anew from
 * its state. Cards are made in pages as the user scrolls: m_shown holds the whole filtered list,
 * and m_cards the widgets for its first part, in the same order. The scroll position is remembered
 * for each app under m_shownApp, the app whose cards are on show, and put back when that app
 * returns.
 */
#include "app/Views/Reviews/ReviewsView.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Catalog/AppStorePlatform.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/FlowLayout.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Reviews/ReviewCard.h"
#include "app/Views/Reviews/StarsView.h"
#include "platform/ValueFormatting.h"
#include "utils/Dispatch.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

// These lists give the menus their items and order. A new enumerator appears in its menu only once
// it is added here too.
const QList<ReviewSort> kSorts{ReviewSort::mostRecent, ReviewSort::mostFavorable, ReviewSort::mostCritical};
const QList<ReviewResponseFilter> kResponses{ReviewResponseFilter::all, ReviewResponseFilter::responded,
                                             ReviewResponseFilter::notResponded};
const QList<ReviewDateFilter> kDates{ReviewDateFilter::all, ReviewDateFilter::last7Days,
                                     ReviewDateFilter::last30Days, ReviewDateFilter::last90Days};

// The page under the list: the sheet colour.
class PageBackground : public QWidget {
public:
    using QWidget::QWidget;

    // The scroll area sizes the page by its height for the width; the layout's plain minimum would
    // measure the wrapping texts of the cards at their narrowest and leave empty space below the list.
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ColorRoles::sheetBodyBackground(ColorRoles::appearanceOf(this)));
    }
};

// A drop-down button that paints itself entirely: a rounded field, the title at the left and a
// chevron at the right. The base class's painting is not called, so whatever the style would add,
// the focus mark included, has to be drawn here. `active` is fixed at construction, because the
// bar makes new chips when a filter changes.
class ChipButton : public QToolButton {
public:
    ChipButton(bool active, QWidget* parent) : QToolButton(parent), m_active(active) {
        setPopupMode(QToolButton::InstantPopup);
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setFont(uiFont(11));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The width is the text plus 9 at each side, a gap of 4 and the chevron's 8. A title 60 wide
    // gives 90; paintEvent() then has 90 - 9 - 21 = 60 for the text and puts the chevron at 73, 4
    // after the text's end. The size is fixed to this hint, so these numbers and those in
    // paintEvent() must change together.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 18 + 4 + 8, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill;
        if (m_active) {
            fill = palette().color(QPalette::Highlight);
            fill.setAlphaF(0.14);
        } else {
            fill = ColorRoles::color(ColorRole::quaternaryLabel, this);
            // Halves the opacity the colour already has instead of setting one, so a role that is
            // partly transparent stays in proportion: 0.2 becomes 0.1.
            fill.setAlphaF(fill.alphaF() * 0.5);
        }
        // The outline is the only sign of keyboard focus on a chip.
        painter.setPen(hasFocus() ? QPen(palette().color(QPalette::Highlight), 1.5) : Qt::NoPen);
        painter.setBrush(isEnabled() ? fill : fill.lighter(110));
        // The inset of 0.75 is half the 1.5 pen, so the outline lies wholly inside the widget and
        // isn't cut off at its edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 7, 7);
        painter.setFont(font());
        const QColor textColor = !isEnabled() ? ColorRoles::color(ColorRole::tertiaryLabel, this)
                                 : m_active   ? palette().color(QPalette::Highlight)
                                              : ColorRoles::color(ColorRole::label, this);
        painter.setPen(textColor);
        const QRect textRect = rect().adjusted(9, 0, -9 - 12, 0);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
        // Drawn for the screen's pixel ratio, so the small symbol stays sharp on dense displays.
        const QPixmap chevron =
            SymbolIcons::tinted(QStringLiteral("chevron.down"), 8,
                                ColorRoles::color(ColorRole::tertiaryLabel, this), devicePixelRatioF());
        painter.drawPixmap(QPointF(width() - 9 - 8, (height() - 8) / 2.0), chevron);
    }

private:
    bool m_active;
};

// The tick is set before the signal is connected, so building a menu does not run the callback. In
// a menu of one choice a new pick reports twice, false from the item that loses its tick and true
// from the one that gains it; this is why those callbacks act only when `on` is true.
QAction* checkable(QMenu* menu, const QString& title, bool checked, std::function<void(bool)> toggled) {
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    action->setChecked(checked);
    QObject::connect(action, &QAction::toggled, menu, std::move(toggled));
    return action;
}

// A menu of one choice: its ticks exclusive (choosing the ticked item again keeps it ticked), and the
// ticked item current when the menu opens, so the keyboard starts on the choice in force.
void singleChoice(QMenu* menu) {
    // Gathers the actions the menu has at this moment, so it must be called after the last item is
    // added. Separators are not checkable and stay outside the group.
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (QAction* action : menu->actions())
        if (action->isCheckable()) group->addAction(action);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, group] {
        if (QAction* ticked = group->checkedAction()) menu->setActiveAction(ticked);
    });
}

}  // namespace

// There is no default case, so a compiler that warns about unhandled enumerators points here when
// one is added. The empty text after the switch covers a value outside those listed.
QString ReviewsView::sortTitle(ReviewSort sort) {
    switch (sort) {
        case ReviewSort::mostRecent:
            return QStringLiteral("Most Recent Reviews");
        case ReviewSort::mostFavorable:
            return QStringLiteral("Most Favorable Reviews");
        case ReviewSort::mostCritical:
            return QStringLiteral("Most Critical Reviews");
    }
    return {};
}

QString ReviewsView::responseTitle(ReviewResponseFilter filter) {
    switch (filter) {
        case ReviewResponseFilter::all:
            return QStringLiteral("All Reviews");
        case ReviewResponseFilter::responded:
            return QStringLiteral("With Response");
        case ReviewResponseFilter::notResponded:
            return QStringLiteral("Without Response");
    }
    return {};
}

QString ReviewsView::dateTitle(ReviewDateFilter filter) {
    // The window is in seconds and a day has 86400 of them: 604800 / 86400 gives "Last 7 Days". A
    // filter without a window stands for all dates.
    if (const auto window = reviewDateWindow(filter))
        return QStringLiteral("Last ") + QString::number(*window / 86400) + QStringLiteral(" Days");
    return QStringLiteral("All Dates");
}

// No value means that no count is known and reads "No ratings yet"; a count of 0 is a value and
// takes the plural form. The count comes as a double, so it is rounded to a whole number before it
// is formatted.
QString ReviewsView::ratingCountText(std::optional<double> count) {
    if (!count) return QStringLiteral("No ratings yet");
    if (*count == 1) return QStringLiteral("1 Rating");
    return formatNumber(std::round(*count), 0) + QStringLiteral(" Ratings");
}

// An empty set means no filter. The set is ordered upwards and is read from its end, so the
// highest rating leads: {3, 5} reads "5, 3 Stars". Only the set {1} takes the singular.
QString ReviewsView::ratingFilterTitle(const std::set<int>& ratings) {
    if (ratings.empty()) return QStringLiteral("All Ratings");
    if (ratings.size() == 1 && *ratings.begin() == 1) return QStringLiteral("1 Star");
    QStringList values;
    for (auto it = ratings.rbegin(); it != ratings.rend(); ++it) values << QString::number(*it);
    return values.join(QStringLiteral(", ")) + QStringLiteral(" Stars");
}

// Makes the lasting frame once; the containers m_summary, m_filterBar and m_list start empty and
// are filled again and again by the update methods. The model is kept as a plain pointer and not
// parented here, so it has to outlive the view. `icon` may be an empty function, in which case no
// icon is shown.
ReviewsView::ReviewsView(ReviewsModel* model, std::function<QImage(const QString&)> icon, QWidget* parent)
    : QWidget(parent), m_model(model), m_icon(std::move(icon)) {
    const auto secondary = ColorRoles::dynamic(ColorRole::secondaryLabel);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 38, 20, 14);
    headerRow->setSpacing(12);
    m_iconLabel = new QLabel(header);
    m_iconLabel->setFixedSize(34, 34);
    headerRow->addWidget(m_iconLabel);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_name =
        new RoleLabel(QString(), uiFont(15, QFont::DemiBold), ColorRoles::dynamic(ColorRole::label), header);
    titles->addWidget(m_name);
    auto* subtitleRow = new QHBoxLayout;
    subtitleRow->setSpacing(5);
    m_subtitleSpinner =
        new CircularSpinner(9, 1.2, ColorRoles::color(ColorRole::secondaryLabel, this), header);
    subtitleRow->addWidget(m_subtitleSpinner);
    m_subtitle = new RoleLabel(QString(), uiFont(11), secondary, header);
    // A fixed height keeps the header from jumping when the text is empty or when the spinner
    // comes and goes beside it.
    m_subtitle->setFixedHeight(14);
    subtitleRow->addWidget(m_subtitle);
    subtitleRow->addStretch(1);
    titles->addLayout(subtitleRow);
    headerRow->addLayout(titles, 1);
    headerRow->addSpacing(12);
    m_summary = new QWidget(header);
    headerRow->addWidget(m_summary);
    root->addWidget(header);

    m_scroll = new QScrollArea(this);
    // A Tab stop of its own (arrows scroll it): named as what it holds.
    m_scroll->setAccessibleName(QStringLiteral("Reviews"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width and the cards wrap to it, so there is nothing to scroll
    // sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new PageBackground;
    auto* outer = new QHBoxLayout(m_content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget(m_content);
    // On a wide page the column stops growing at 820 and the stretch after it takes the rest: a
    // page 1000 wide leaves 180 free at the right.
    inner->setMaximumWidth(820);
    outer->addWidget(inner, 1);
    outer->addStretch(0);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(20, 18, 20, 40);
    m_column->setSpacing(14);
    m_filterBar = new QWidget(inner);
    m_column->addWidget(m_filterBar);
    m_list = new QWidget(inner);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(12);
    m_column->addWidget(m_list);
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);
    root->addWidget(m_scroll, 1);

    // Stored under m_shownApp and not under the model's app: the model may already have moved to
    // another app while the cards on screen, and so this position, still belong to the earlier
    // one.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_shownApp) m_scrollByApp.insert(*m_shownApp, value);
        maybeAddCards();
    });
    // A list shorter than the viewport gives no scroll events, so a change of range asks for cards
    // too. New cards change the range again, and this repeats until a screen's worth lies below
    // the viewport or all reviews have a card.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeAddCards(); });
    // A state change leaves the filter bar alone, as a refresh or a failure by itself does not
    // alter the choices. That also spares an open menu from being taken away.
    connect(model, &ReviewsModel::stateChanged, this, [this] {
        updateHeader();
        rebuildList();
    });
    connect(model, &ReviewsModel::contentChanged, this, [this] {
        updateHeader();
        rebuildFilterBar();
        rebuildList();
    });
    // A position in the earlier result means nothing in the new one, so the list starts at its
    // top.
    connect(model, &ReviewsModel::filterApplied, this,
            [this] { m_scroll->verticalScrollBar()->setValue(0); });
    updateHeader();
    rebuildFilterBar();
    rebuildList();
}

void ReviewsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ColorRoles::color(ColorRole::windowBackground, this));
    // The header's bottom line.
    const int y = m_scroll->geometry().top();
    painter.fillRect(QRectF(0, y - ColorRoles::hairlineWidth(this), width(), ColorRoles::hairlineWidth(this)),
                     ColorRoles::color(ColorRole::separator, this));
}

void ReviewsView::updateHeader() {
    const std::optional<TrackedApp>& app = m_model->app();
    const QImage image = app && m_icon ? m_icon(app->id) : QImage();
    m_iconLabel->setVisible(!image.isNull());
    if (!image.isNull()) {
        // Scaled to device pixels and then marked with the ratio: at a ratio of 2 the image is
        // fitted into 68 by 68 pixels and still takes up 34 by 34 on the page. Without the mark it
        // would show at twice the size and be cut off by the label.
        QPixmap pixmap = QPixmap::fromImage(
            image.scaled(QSize(34, 34) * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        m_iconLabel->setPixmap(pixmap);
    }
    m_name->setText(app ? app->name : QString());
    // The subtitle reports a refresh only when there are reviews to look at meanwhile. With none,
    // the empty state in the list shows its own spinner, and two would be too many.
    const bool refreshingOverList = m_model->isRefreshing() && !m_model->reviews().isEmpty();
    m_subtitleSpinner->setVisible(refreshingOverList);
    m_subtitle->setText(refreshingOverList ? QStringLiteral("Refreshing\u2026") : m_model->updatedText());

    // The old layout goes first, since Qt refuses a second layout on a widget that has one. The
    // children can be deleted at once because they only display figures and none of them leads to
    // this call. Only direct children are taken: deleting one deletes what is inside it, and a
    // nested widget in the list would then be deleted twice.
    delete m_summary->layout();
    for (QWidget* child : m_summary->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    // Another app's figures are on their way: none rather than a wrong or missing count for a moment.
    if (m_model->isRatingSummaryPending()) {
        m_summary->setToolTip(QString());
        return;
    }
    const QString countText = ratingCountText(m_model->ratingCount());
    // Without an average there is no figure and no stars, only the count text, in a larger size as
    // it stands alone.
    if (!m_model->averageRating()) {
        auto* row = new QHBoxLayout(m_summary);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new RoleLabel(countText, uiFont(13, QFont::DemiBold),
                                     ColorRoles::dynamic(ColorRole::secondaryLabel), m_summary));
        m_summary->setToolTip(QStringLiteral("Number of ratings across all App Store countries."));
        return;
    }
    const double average = *m_model->averageRating();
    auto* row = new QHBoxLayout(m_summary);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QFont big = uiFont(28, QFont::Bold);
    big.setStyleHint(QFont::SansSerif);
    // The figure has one decimal, while the stars below get the unrounded average: 4.26 reads
    // "4.3" and the stars are given 4.26.
    auto* figure = new RoleLabel(qsw::cFormatted("%.1f", average), big, ColorRoles::dynamic(ColorRole::label),
                                 m_summary);
    row->addWidget(figure);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(new StarsView(average, 12, m_summary));
    column->addWidget(
        new RoleLabel(countText, uiFont(11), ColorRoles::dynamic(ColorRole::secondaryLabel), m_summary));
    row->addLayout(column);
    m_summary->setToolTip(
        QStringLiteral("Average rating and number of ratings across all App Store countries."));
}

// Makes a chip with an empty menu for the caller to fill; the menu is the button's child and goes
// with it. No object name is set, and chipTitles() relies on that to tell chips from the sort
// button.
QToolButton* ReviewsView::chip(const QString& title, bool active, const QString& tooltip) {
    auto* button = new ChipButton(active, m_filterBar);
    button->setText(title);
    button->setToolTip(tooltip);
    button->setAccessibleName(title);
    button->setAccessibleDescription(tooltip);
    button->setMenu(new QMenu(button));
    return button;
}

void ReviewsView::rebuildFilterBar() {
    // Removed before the new FlowLayout is made below, as a widget takes only one layout at a
    // time.
    delete m_filterBar->layout();
    // Hidden, then deleted later: the menu whose item led here may still be on the stack.
    for (QWidget* child : m_filterBar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    // Depends on all reviews and not on the filtered ones. When the filters match nothing the bar
    // must stay, or the user could no longer change them there.
    m_filterBar->setVisible(!m_model->reviews().isEmpty());
    if (m_model->reviews().isEmpty()) return;
    ReviewsModel* model = m_model;
    // The sort title leads; the filters follow it on its line while there is room, else they wrap
    // onto the lines below (the column is as narrow as the pane beside the chat).
    auto* row = new FlowLayout(8, 8, m_filterBar);
    row->setLeadingItem(true);

    auto* sort = new QToolButton(m_filterBar);
    sort->setPopupMode(QToolButton::InstantPopup);
    sort->setAutoRaise(true);
    sort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Swaps the sides, so the chevron, which is the button's icon, comes after the title instead
    // of before it.
    sort->setLayoutDirection(Qt::RightToLeft);
    sort->setFont(uiFont(17, QFont::Bold));
    // The number counts the reviews left after filtering, such as "Most Recent Reviews (12)", and
    // not the cards made so far.
    sort->setText(sortTitle(model->sort()) + QStringLiteral(" (") +
                  QString::number(model->filteredReviews().size()) + u')');
    sort->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("chevron.down"), 11, ColorRole::secondaryLabel, this));
    sort->setToolTip(QStringLiteral("Choose how reviews are sorted"));
    sort->setAccessibleName(sort->text());
    sort->setObjectName(QStringLiteral("reviewsSort"));
    // The chevron is the label's own; the style's menu arrow would sit under the title.
    sort->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto* sortMenu = new QMenu(sort);
    for (ReviewSort value : kSorts)
        checkable(sortMenu, sortTitle(value), model->sort() == value, [model, value](bool on) {
            if (on) model->setSort(value);
        });
    singleChoice(sortMenu);
    sort->setMenu(sortMenu);
    row->addWidget(sort);

    if (model->hasActiveFilters()) {
        auto* clear = new QPushButton(QStringLiteral("Clear Filters"), m_filterBar);
        clear->setFlat(true);
        clear->setFont(uiFont(11));
        clear->setCursor(Qt::PointingHandCursor);
        clear->setStyleSheet(QStringLiteral("QPushButton { border: none; color: palette(link); }"));
        connect(clear, &QPushButton::clicked, model, [model] { model->clearFilters(); });
        row->addWidget(clear);
    }

    const QStringList platforms = model->availablePlatforms();
    // With a single platform the menu would offer no real choice, so the chip is left out.
    if (platforms.size() >= 2) {
        const auto& filter = model->platformFilter();
        QToolButton* button = chip(
            filter ? AppStorePlatform::presentation(*filter).displayName : QStringLiteral("All Platforms"),
            filter.has_value(), QStringLiteral("Show reviews from one platform"));
        // An unset filter ticks this item. Below, an unset filter compares unequal to each code,
        // so "All Platforms" and a single platform are not ticked together.
        checkable(button->menu(), QStringLiteral("All Platforms"), !filter, [model](bool on) {
            if (on) model->setPlatformFilter(std::nullopt);
        });
        button->menu()->addSeparator();
        for (const QString& code : platforms) {
            const auto presentation = AppStorePlatform::presentation(code);
            QAction* action =
                checkable(button->menu(), presentation.displayName, filter == code, [model, code](bool on) {
                    if (on) model->setPlatformFilter(code);
                });
            action->setIcon(SymbolIcons::icon(presentation.symbolName));
        }
        singleChoice(button->menu());
        row->addWidget(button);
    }

    const QList<ReviewsModel::VersionChoice> versions = model->versionChoices();
    QString versionTitle = QStringLiteral("All Versions");
    for (const auto& choice : versions)
        if (model->versionFilter() == choice.id) versionTitle = choice.title;
    QToolButton* version = chip(versionTitle, model->versionFilter().has_value(),
                                QStringLiteral("Show reviews written for one version"));
    checkable(version->menu(), QStringLiteral("All Versions"), !model->versionFilter(), [model](bool on) {
        if (on) model->setVersionFilter(std::nullopt);
    });
    version->menu()->addSeparator();
    // The id is copied into the callback, because `choice` refers into a local list that is gone
    // by the time the user picks an item.
    for (const auto& choice : versions)
        checkable(version->menu(), choice.title, model->versionFilter() == choice.id,
                  [model, id = choice.id](bool on) {
                      if (on) model->setVersionFilter(id);
                  });
    singleChoice(version->menu());
    // With no versions to choose from the chip stays in its place, disabled, so the row keeps its
    // order.
    version->setEnabled(!versions.isEmpty());
    row->addWidget(version);

    QToolButton* stars = chip(ratingFilterTitle(model->ratingFilter()), !model->ratingFilter().empty(),
                              QStringLiteral("Show reviews with certain star ratings"));
    checkable(stars->menu(), QStringLiteral("All Ratings"), model->ratingFilter().empty(), [model](bool on) {
        if (on) model->setRatingFilter({});
    });
    stars->menu()->addSeparator();
    // Several ratings can be ticked together, so this menu gets no singleChoice(). The callback
    // ignores the new tick state because toggleRating() is needed for both directions: with {5}
    // set, ticking 4 adds it and the title becomes "5, 4 Stars"; unticking it takes it out again.
    for (int value = 5; value >= 1; --value)
        checkable(stars->menu(),
                  value == 1 ? QStringLiteral("1 Star") : QString::number(value) + QStringLiteral(" Stars"),
                  model->ratingFilter().contains(value),
                  [model, value](bool) { model->toggleRating(value); });
    row->addWidget(stars);

    QToolButton* response =
        chip(responseTitle(model->responseFilter()), model->responseFilter() != ReviewResponseFilter::all,
             QStringLiteral("Show reviews with or without your response"));
    for (ReviewResponseFilter value : kResponses)
        checkable(response->menu(), responseTitle(value), model->responseFilter() == value,
                  [model, value](bool on) {
                      if (on) model->setResponseFilter(value);
                  });
    singleChoice(response->menu());
    row->addWidget(response);

    QToolButton* date = chip(dateTitle(model->dateFilter()), model->dateFilter() != ReviewDateFilter::all,
                             QStringLiteral("Show only recent reviews"));
    for (ReviewDateFilter value : kDates)
        checkable(date->menu(), dateTitle(value), model->dateFilter() == value, [model, value](bool on) {
            if (on) model->setDateFilter(value);
        });
    singleChoice(date->menu());
    row->addWidget(date);
}

// Replaces the cards or the empty state with what the model now gives. When app and reviews are
// the same and cards exist, it returns early, which keeps the pages already added and the scroll
// position. An empty result does not return early, since its text depends on whether a refresh
// runs or has failed.
void ReviewsView::rebuildList() {
    const QList<CustomerReview> filtered = m_model->filteredReviews();
    const std::optional<QString> appID =
        m_model->app() ? std::optional<QString>(m_model->app()->id) : std::nullopt;
    // Has to be worked out before m_shownApp is overwritten further down; the end of this method
    // needs it to tell a switch of app from a mere change in the list.
    const bool sameApp = m_shownApp == appID;
    // A state change (refreshing, failure) matters only to the empty states.
    if (sameApp && !filtered.isEmpty() && filtered == m_shown && m_cards.size() > 0) return;
    m_shown = filtered;
    // Hidden at once, so old cards don't share the list with the new ones, and deleted later
    // because a signal from one of them may still be running.
    for (ReviewCard* card : m_cards) {
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    if (m_emptyState) {
        m_emptyState->hide();
        m_emptyState->deleteLater();
        m_emptyState = nullptr;
    }
    m_shownApp = appID;
    if (filtered.isEmpty()) {
        ReviewsModel* model = m_model;
        m_emptyState = new QWidget(m_list);
        auto* column = new QVBoxLayout(m_emptyState);
        column->setContentsMargins(0, 6, 0, 0);
        column->setSpacing(8);
        const auto medium = uiFont(13, QFont::Medium);
        const auto label = ColorRoles::dynamic(ColorRole::label);
        const auto secondary = ColorRoles::dynamic(ColorRole::secondaryLabel);
        // The order of the cases matters. Reviews hidden by filters come first, even during a
        // refresh, because clearing the filters helps at once. Then a running refresh hides an
        // earlier failure, so "Try Again" gives way to the spinner when pressed.
        if (!model->reviews().isEmpty()) {
            column->addWidget(
                new RoleLabel(QStringLiteral("No reviews match these filters"), medium, label, m_emptyState));
            auto* clear = new QPushButton(QStringLiteral("Clear Filters"), m_emptyState);
            connect(clear, &QPushButton::clicked, model, [model] { model->clearFilters(); });
            column->addWidget(clear, 0, Qt::AlignLeft);
        } else if (model->isRefreshing()) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this),
                                               m_emptyState));
            row->addWidget(
                new RoleLabel(QStringLiteral("Fetching reviews\u2026"), uiFont(13), secondary, m_emptyState));
            row->addStretch(1);
            column->addLayout(row);
        } else if (model->failure()) {
            column->addWidget(
                new RoleLabel(QStringLiteral("Couldn\u2019t read reviews"), medium, label, m_emptyState));
            auto* retry = new QPushButton(QStringLiteral("Try Again"), m_emptyState);
            connect(retry, &QPushButton::clicked, model, [model] { model->refresh(); });
            column->addWidget(retry, 0, Qt::AlignLeft);
        } else {
            column->setSpacing(6);
            column->addWidget(new RoleLabel(QStringLiteral("No reviews yet"), medium, label, m_emptyState));
            column->addWidget(
                new RoleLabel(QStringLiteral("Written reviews from the App Store will appear here."),
                              uiFont(12), secondary, m_emptyState));
        }
        m_listLayout->addWidget(m_emptyState);
        return;
    }
    // Only the first page is made here; maybeAddCards() makes the rest when the scroll bar moves
    // or its range changes.
    addCards(cardsPerPage);
    if (!sameApp && m_shownApp) {
        // Read now and passed on by value: scroll events that come while the new cards are being
        // laid out may overwrite the stored entry. An app not shown before starts at 0.
        const int remembered = m_scrollByApp.value(*m_shownApp, 0);
        // Put off until the event loop runs again, because the new cards have no geometry yet and
        // the bar would cut the value down to its old range.
        qsw::mainAsync(this, [this, remembered] { m_scroll->verticalScrollBar()->setValue(remembered); });
    }
}

// Continues where the last page ended, so m_cards[i] shows m_shown[i]. With 45 reviews, 20 cards
// and a count of 20, `end` is 40; the next call stops at 45 instead of 60. Once all have a card
// the loop does not run.
void ReviewsView::addCards(int count) {
    const int end = std::min<int>(int(m_shown.size()), int(m_cards.size()) + count);
    for (int i = int(m_cards.size()); i < end; ++i) {
        auto* card = new ReviewCard(m_shown[i], m_model->translations(), m_list);
        connect(card, &ReviewCard::replyRequested, this, &ReviewsView::replyRequested);
        m_listLayout->addWidget(card);
        m_cards.append(card);
    }
}

// The first test ends the chain of range changes once all cards are made. The distance to the
// bottom is the bar's maximum less its value: with a maximum of 2000, a value of 1500 and a
// viewport 600 high, 500 is less than 600 and another page is added.
void ReviewsView::maybeAddCards() {
    if (m_cards.size() >= m_shown.size()) return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Another page once the viewport comes within one screen of the last card made.
    if (bar->maximum() - bar->value() < m_scroll->viewport()->height()) addCards(cardsPerPage);
}

// Empty while the bar is hidden, which means there are no reviews. A replaced sort button can
// still be a child of the bar until its deferred deletion runs; it is hidden, so it is passed
// over.
QString ReviewsView::sortLabel() const {
    if (m_filterBar->isHidden()) return {};
    for (auto* button : m_filterBar->findChildren<QToolButton*>(QStringLiteral("reviewsSort")))
        if (!button->isHidden()) return button->text();
    return {};
}

// Only direct tool buttons without an object name count. This leaves out the sort button, which
// has a name, and "Clear Filters", which is a push button.
QStringList ReviewsView::chipTitles() const {
    QStringList titles;
    for (auto* button : m_filterBar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (!button->isHidden() && button->objectName().isEmpty()) titles << button->text();
    return titles;
}

// Gathers the labels, one to a line; the texts of buttons such as "Try Again" are not part of it.
// Empty while cards are shown.
QString ReviewsView::emptyStateText() const {
    if (!m_emptyState) return {};
    QStringList texts;
    for (auto* label : m_emptyState->findChildren<QLabel*>()) texts << label->text();
    return texts.join(u'\n');
}

}  // namespace orv
