/*
 * Turns the model's review into a column of widgets in one pass of the constructor: the title row,
 * the notes, a row for each finding, the line on the AI check and the ignored section. shows()
 * gathers the values this pass depends on, so that two moments can be compared. The clicks only
 * call the model or its review and change no widget here; their effect appears when the card is
 * built anew. The private methods return widgets without a parent, which the layout they are added
 * to takes over.
 */
#include "app/Views/Listing/ListingReviewCard.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Model/Insights/Insight.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/MarkdownTextView.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Reviews/ReviewCard.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// Without a colour the label keeps the text colour of its palette; the headings use that, and the
// quieter texts pass the secondary colour.
QLabel* reviewLabel(const QString& text, qreal size, QFont::Weight weight, std::optional<QColor> color) {
    QLabel* label = qsw::plainLabel(text);
    label->setFont(uiFont(size, weight));
    label->setWordWrap(true);
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

// Wraps a layout in a widget so that a method can return a whole row as one piece. setLayout()
// hands the layout to the widget and makes it the parent of the widgets already added. The margins
// are cleared because the style's default ones would inset the row against the card's other
// content.
QWidget* reviewBox(QBoxLayout* layout) {
    auto* widget = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setLayout(layout);
    return widget;
}

QPushButton* reviewButton(const QString& title) {
    auto* button = new QPushButton(title);
    button->setFont(uiFont(11));
    // In a dialog, an auto-default button can be pressed by Enter while another widget has the
    // focus; these act only when used directly.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

// The values are matched to the fields of Shows by position. The last three are all bool, so a
// swap there would compile without complaint. A new input to the card must be added here too, or a
// change in it would go unnoticed by the comparison.
ListingReviewCard::Shows ListingReviewCard::shows(const ListingModel& model) {
    const ListingReviewModel& review = model.review();
    const std::optional<ListingVersion> newer = model.newerVersionForReview();
    return {review.findings(),
            review.ignored(),
            review.showsIgnored(),
            review.aiState(),
            review.versionTitle(),
            newer ? newer->versionString : std::nullopt,
            model.reviewedVersionIsOutdated(),
            model.handlesFix(),
            model.canReview()};
}

QColor ListingReviewCard::cardColor(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(52, 47, 30) : QColor(255, 250, 228);
}

// The panel gets its fill and border as functions of the appearance, but the text colours are
// worked out once from m_appearance while the rows are made.
ListingReviewCard::ListingReviewCard(ListingModel& model, Appearance appearance, QWidget* parent)
    : RoundedPanel(
          12, [](Appearance a) { return cardColor(a); },
          [](Appearance a) {
              return ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::systemYellow, a), 0.35);
          },
          parent),
      m_model(model),
      m_appearance(appearance) {
    setObjectName(QStringLiteral("listing.reviewCard"));
    const ListingReviewModel& review = m_model.review();
    QList<Insight> shown, ignored;
    // Each finding goes into exactly one of the two lists, and both keep the review's order.
    for (const Insight& finding : review.findings())
        (review.isIgnored(finding) ? ignored : shown).append(finding);
    const QColor secondary = ColorRoles::color(ColorRole::secondaryLabel, m_appearance);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    layout->addWidget(titleRow());
    // The note speaks of "these problems", so it needs at least one row below it.
    if (!shown.isEmpty() && m_model.reviewedVersionIsOutdated())
        layout->addWidget(
            reviewLabel(QStringLiteral("This version is no longer on the App Store. To fix these "
                                       "problems, review the version you’re preparing."),
                        12, QFont::Normal, secondary));
    const std::optional<ListingVersion> newer = m_model.newerVersionForReview();
    // The sentence names both versions, so both must be known. With 2.1 in preparation and a
    // review titled 2.0, it says that Fix… changes 2.1 while the review checks 2.0 and stays the
    // same until 2.1 is released.
    if (!shown.isEmpty() && newer && newer->versionString && review.versionTitle())
        layout->addWidget(reviewLabel(
            QStringLiteral("Fix… changes version ") + *newer->versionString +
                QStringLiteral(", which you’re preparing. This review checks ") + *review.versionTitle() +
                QStringLiteral(", the version customers see now, so it won’t change until ") +
                *newer->versionString + QStringLiteral(" is released."),
            12, QFont::Normal, secondary));
    for (const Insight& finding : std::as_const(shown)) layout->addWidget(findingRow(finding, false));
    // The line is null when findings are listed and the AI check has nothing to report; then
    // nothing is added.
    if (QWidget* line = aiStateLine(!shown.isEmpty())) layout->addWidget(line);
    if (!ignored.isEmpty()) {
        const bool showing = review.showsIgnored();
        // The count covers the ignored findings of this review: with three the button reads "Show
        // 3 Ignored".
        QPushButton* toggle = ReviewsPalette::linkButton(
            showing ? QStringLiteral("Hide Ignored") : QStringLiteral("Show %1 Ignored").arg(ignored.size()),
            12, nullptr);
        toggle->setObjectName(QStringLiteral("listing.review.toggleIgnored"));
        toggle->setFocusPolicy(Qt::StrongFocus);
        toggle->setToolTip(showing ? QStringLiteral("Hide the findings you ignored")
                                   : QStringLiteral("List the findings you ignored"));
        // Reads the flag at the moment of the click and flips it in the review. The rows aren't
        // added or removed here.
        connect(toggle, &QPushButton::clicked, this,
                [this] { m_model.review().setShowsIgnored(!m_model.review().showsIgnored()); });
        auto* section = new QVBoxLayout;
        section->setSpacing(14);
        section->addWidget(toggle, 0, Qt::AlignLeft);
        // The ignored rows are built only while they are shown; the toggle stays in either case,
        // so they can be reached again.
        if (showing)
            for (const Insight& finding : std::as_const(ignored))
                section->addWidget(findingRow(finding, true));
        layout->addWidget(reviewBox(section));
    }
}

// A review without a version title is headed "Review of this version". The heading takes the spare
// width, which keeps the close button at the right edge.
QWidget* ListingReviewCard::titleRow() {
    const std::optional<QString>& title = m_model.review().versionTitle();
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel* heading =
        reviewLabel(QStringLiteral("Review of ") + title.value_or(QStringLiteral("this version")), 13,
                    QFont::Bold, std::nullopt);
    heading->setObjectName(QStringLiteral("listing.review.title"));
    row->addWidget(heading, 1);
    row->addSpacing(8);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("listing.review.close"));
    close->setAutoRaise(true);
    close->setIcon(SymbolIcons::tintedIcon(QStringLiteral("xmark"), 10, ColorRole::secondaryLabel, close));
    close->setIconSize(QSize(10, 10));
    close->setToolTip(QStringLiteral("Close the review"));
    close->setAccessibleName(QStringLiteral("Close the review"));
    close->setFocusPolicy(Qt::StrongFocus);
    connect(close, &QToolButton::clicked, this, [this] { m_model.review().reset(); });
    row->addWidget(close, 0, Qt::AlignVCenter);
    return reviewBox(row);
}

// A running or failed check gets its line whether or not findings are listed. In the other states
// there is either no line or the "No problems found." text, depending on anyShown.
QWidget* ListingReviewCard::aiStateLine(bool anyShown) {
    using Kind = ListingReviewModel::AIState::Kind;
    const ListingReviewModel::AIState& state = m_model.review().aiState();
    const QColor secondary = ColorRoles::color(ColorRole::secondaryLabel, m_appearance);
    switch (state.kind) {
        case Kind::running: {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            auto* spinner = new CircularSpinner(10, 1.3, secondary);
            spinner->setAccessibleName(QStringLiteral("Checking"));
            row->addWidget(spinner, 0, Qt::AlignVCenter);
            row->addWidget(reviewLabel(QStringLiteral("Checking the wording with your AI agent…"), 12,
                                       QFont::Normal, secondary),
                           1);
            return reviewBox(row);
        }
        case Kind::failed: {
            auto* column = new QVBoxLayout;
            column->setSpacing(6);
            QLabel* message = reviewLabel(state.message, 12, QFont::Normal, secondary);
            message->setObjectName(QStringLiteral("listing.review.aiFailure"));
            message->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(message);
            QPushButton* retry = reviewButton(QStringLiteral("Try Again"));
            retry->setObjectName(QStringLiteral("listing.review.tryAgain"));
            retry->setToolTip(QStringLiteral("Check this version’s listing for problems again"));
            // Read once, when the card is built. Shows carries the same value, so a change in it
            // makes the snapshots differ and the button can be brought up to date.
            retry->setEnabled(m_model.canReview());
            connect(retry, &QPushButton::clicked, this, [this] { m_model.startReview(); });
            column->addWidget(retry, 0, Qt::AlignLeft);
            return reviewBox(column);
        }
        // The states are listed rather than left to a default, so a compiler that checks enum
        // switches can point here when a new one is added.
        case Kind::idle:
        case Kind::notNeeded:
        case Kind::done:
            break;
    }
    // Ignored findings don't count as shown. With two findings, both ignored, the card says "No
    // problems found." above "Show 2 Ignored".
    if (anyShown) return nullptr;
    QLabel* none = reviewLabel(QStringLiteral("No problems found."), 12, QFont::Normal, secondary);
    none->setObjectName(QStringLiteral("listing.review.noProblems"));
    return none;
}

// Builds the row for both parts of the card. ignoredRow drops the fix button, turns Ignore into
// its opposite and dims the result.
QWidget* ListingReviewCard::findingRow(const Insight& finding, bool ignoredRow) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Any severity other than problem is presented as a suggestion, with the blue bulb.
    const bool problem = finding.severity == Insight::Severity::problem;
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("listing.review.severity"));
    icon->setAccessibleName(problem ? QStringLiteral("Problem") : QStringLiteral("Suggestion"));
    SymbolIcons::setTintedPixmap(
        *icon, problem ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("lightbulb.fill"),
        12, problem ? ColorRole::systemYellow : ColorRole::systemBlue);
    // The same width for both symbols keeps the titles of all rows on one left edge.
    icon->setFixedWidth(14);
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Down to the middle of the title's first line.
    icon->setContentsMargins(0, 3, 0, 0);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    QLabel* title = reviewLabel(finding.title, 13, QFont::DemiBold, std::nullopt);
    title->setObjectName(QStringLiteral("listing.findingTitle"));
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->addWidget(title);
    // The detail may be AI-written: rendered from Markdown as escaped text, nothing loaded.
    auto* detail = new MarkdownTextView(finding.detail, false);
    detail->setObjectName(QStringLiteral("listing.findingDetail"));
    detail->setAccessibleName(finding.detail);
    QPalette detailPalette = detail->palette();
    detailPalette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::secondaryLabel, m_appearance));
    detail->setPalette(detailPalette);
    text->addWidget(detail);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // Fixing is offered only if all four hold: the finding isn't ignored, the model handles fixes,
    // the reviewed version isn't outdated, and this kind of finding has a fix. If one fails, the
    // row has just its ignore button.
    if (!ignoredRow && m_model.handlesFix() && !m_model.reviewedVersionIsOutdated() &&
        finding.kind().offersFix()) {
        QPushButton* fix = reviewButton(QStringLiteral("Fix…"));
        fix->setObjectName(QStringLiteral("listing.review.fix"));
        fix->setAccessibleName(QStringLiteral("Fix ") + finding.title);
        fix->setToolTip(QStringLiteral("Review the changes that fix this"));
        // The finding is captured by value: the reference points into a list local to the
        // constructor, which is gone by the time of a click.
        connect(fix, &QPushButton::clicked, this, [this, finding] { m_model.fix(finding); });
        actions->addWidget(fix);
    }
    QPushButton* ignore =
        reviewButton(ignoredRow ? QStringLiteral("Stop Ignoring") : QStringLiteral("Ignore"));
    ignore->setObjectName(ignoredRow ? QStringLiteral("listing.review.stopIgnoring")
                                     : QStringLiteral("listing.review.ignore"));
    ignore->setAccessibleName(ignore->text() + QLatin1Char(' ') + finding.title);
    ignore->setToolTip(ignoredRow ? QStringLiteral("Show this again in the review")
                                  : QStringLiteral("Hide this until the text it’s about changes"));
    // The new state is the opposite of the row's: a normal row passes true and becomes ignored, an
    // ignored row passes false and returns to the review.
    connect(ignore, &QPushButton::clicked, this,
            [this, finding, ignoredRow] { m_model.review().setIgnored(!ignoredRow, finding); });
    actions->addWidget(ignore);
    actions->addStretch();
    text->addSpacing(2);
    text->addLayout(actions);
    row->addLayout(text, 1);

    QWidget* made = reviewBox(row);
    made->setObjectName(ignoredRow ? QStringLiteral("listing.review.ignoredRow")
                                   : QStringLiteral("listing.review.row"));
    if (ignoredRow) {
        // An effect on the row's widget covers everything inside it, so icon, texts and button
        // fade together while the button still works. setGraphicsEffect() makes the widget the
        // effect's owner.
        auto* dim = new QGraphicsOpacityEffect(made);
        dim->setOpacity(ignoredOpacity);
        made->setGraphicsEffect(dim);
    }
    return made;
}

}  // namespace orv
