/*
 * Builds the card for one customer review: stars, title, date, details and text, then either a
 * Reply button or the developer's response with an Edit link. The card and its translate control
 * each keep a copy of the review and share one ReviewTranslations, which decides what text is
 * displayed. The control's link asks that object to translate or to switch texts; when it signals
 * a change, the control works out its link again and the card reads title and body again, so the
 * two never call each other. Reply and Edit both leave the card as replyRequested, and the card
 * itself edits nothing.
 */
#include "app/Views/Reviews/ReviewCard.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "Catalog/AppStorePlatform.h"
#include "app/Models/Reviews/ReviewTranslations.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Common/WrappedText.h"
#include "app/Views/Reviews/StarsView.h"
#include "utils/ui/PlainText.h"

namespace orv {

// The style sheet removes the border and padding so the button reads as inline text; the underline
// is then what shows keyboard focus. The fixed size policy keeps a row's layout from stretching
// the clickable area past the words.
QPushButton* ReviewsPalette::linkButton(const QString& title, qreal size, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(uiFont(size));
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; color: palette(link); }"
                       "QPushButton:focus { text-decoration: underline; }"));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

namespace {

// A small rounded chip of secondary text (plain: versions and states come from App Store Connect) on
// the quaternary label colour, both following the appearance.
class Chip : public RoleLabel {
public:
    // The alpha scales the fill's own opacity and never touches the text. The margins leave 5
    // points beside the text and 1 above and below, so the rounded fill extends beyond the
    // letters.
    Chip(const QString& text, qreal size, QFont::Weight weight, double alpha, QWidget* parent)
        : RoleLabel(text, uiFont(size, weight), ColorRoles::dynamic(ColorRole::secondaryLabel), parent),
          m_alpha(alpha) {
        setContentsMargins(5, 1, 5, 1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ColorRoles::appearanceOf(this);
        QColor fill = ColorRoles::color(ColorRole::quaternaryLabel, appearance);
        // The dark card is lighter than the dark window: there the chip takes the colour's whole
        // strength, or it would not show as a chip at all.
        if (appearance == Appearance::light) fill.setAlphaF(fill.alphaF() * m_alpha);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        // The label opens its own painter on this widget next, and Qt allows one active painter
        // per widget, so this one has to end first. The order also matters: the text must land on
        // top of the fill.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    double m_alpha;
};

// The developer response block under a review.
class ResponseBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = ColorRoles::color(ColorRole::quaternaryLabel, this);
        // Multiplies the role's own alpha instead of replacing it: 0.2 would become 0.07. Unlike
        // the chip's, this scaling applies in both appearances.
        fill.setAlphaF(fill.alphaF() * 0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

}  // namespace

// Formats a date in the style of the user's locale, for instance "Mar 5, 2024" in US English,
// where a German locale puts the day first. The cached ICU format is used when there is one, and a
// fixed Qt pattern otherwise.
QString ReviewsPalette::dateText(const QDateTime& date) {
    // A pattern generator takes milliseconds to make, and a page of cards asks for a date each: the
    // locale's format is made once, and again only when the locale changes. Kept for the process's
    // life (views, main thread).
    struct Format {
        QString locale;
        std::unique_ptr<icu::SimpleDateFormat> format;
    };
    static Format* const made = new Format;
    const QString name = QLocale().name();
    // A missing format also counts as out of date, so after an ICU failure each later call tries
    // again. The old format is dropped before the new one is built; a failure then leaves none,
    // rather than one for the wrong locale.
    if (!made->format || made->locale != name) {
        made->locale = name;
        made->format.reset();
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(name.toUtf8().constData());
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_SUCCESS(status)) {
            const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMMd"), status);
            // ICU calls do nothing once the status holds an error, so a failure in getBestPattern
            // carries through the constructor and the single check after it covers both steps.
            auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
            if (U_SUCCESS(status)) made->format = std::move(format);
        }
    }
    if (made->format) {
        icu::UnicodeString text;
        made->format->format(UDate(date.toMSecsSinceEpoch()), text);
        // ICU and Qt both store UTF-16, so the buffer can be read as QChars. The length is passed
        // because getBuffer does not promise a terminating zero; the QString copies the characters
        // before the ICU string goes away.
        return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    }
    // Reached only when ICU could not supply a format. The order is then month, day, year whatever
    // the locale, though month names still come from it.
    return QLocale().toString(date.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

void ReviewsPalette::paintCard(QWidget* widget, qreal radius, const QColor& fill, double borderAlpha) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = ColorRoles::hairlineWidth(widget);
    QColor border = ColorRoles::color(ColorRole::separator, widget);
    border.setAlphaF(border.alphaF() * borderAlpha);
    painter.setPen(QPen(border, line));
    painter.setBrush(fill);
    // A pen draws centred on its path, so the rectangle shrinks by half the line on each side to
    // keep the border inside the widget. With a line of 1 and a width of 100, the path runs from
    // 0.5 to 99.5 and the stroke covers 0 to 1 at the left; without this, its outer half would be
    // clipped.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), radius,
                            radius);
}

// ---- ReviewTranslateControl ----

ReviewTranslateControl::ReviewTranslateControl(const CustomerReview& review, ReviewTranslations* translations,
                                               QWidget* parent)
    : QWidget(parent), m_review(review), m_translations(translations), m_row(new QHBoxLayout(this)) {
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(translations, &ReviewTranslations::changed, this, &ReviewTranslateControl::rebuild);
    rebuild();
}

QString ReviewTranslateControl::state() const {
    return m_state;
}

// Derives one state from the shared translations and rebuilds the row to match. No source language
// gives an empty state, which hides the control. A running translation takes precedence over a
// finished one, and the state's text serves as the visible wording too, so changing a literal here
// means changing the comparisons below.
void ReviewTranslateControl::rebuild() {
    const std::optional<QString> source = m_translations->sourceLanguage(m_review);
    QString state;
    if (source) {
        if (m_translations->isTranslating(m_review.id))
            state = QStringLiteral("Translating\u2026");
        else if (!m_translations->translation(m_review))
            state = QStringLiteral("Translate");
        else if (m_translations->isShowingOriginal(m_review.id))
            state = QStringLiteral("Show Translation");
        else
            state = QStringLiteral("Show Original");
    }
    // The changed signal names no review here, so it also arrives for news about other cards.
    // Leaving early keeps the present link, with its keyboard focus, when nothing differs for this
    // review.
    if (state == m_state) return;
    m_state = state;
    // takeAt hands over the layout item but not its widget, so both need removing. The widget goes
    // through deleteLater because a change signalled during a click would bring us here while that
    // very button is still delivering its signal.
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    setVisible(!state.isEmpty());
    if (state.isEmpty()) return;
    // The source can be dereferenced because a state that is not empty is set only when there is
    // one.
    const QString name = ReviewTranslations::languageName(*source);
    const auto secondary = ColorRoles::dynamic(ColorRole::secondaryLabel);
    if (state == QLatin1String("Translating\u2026")) {
        m_row->setSpacing(5);
        m_row->addWidget(
            new CircularSpinner(9, 1.2, ColorRoles::color(ColorRole::secondaryLabel, this), this));
        m_row->addWidget(new RoleLabel(state, uiFont(11), secondary, this));
        return;
    }
    // The layout outlives each rebuild, so the tighter spacing used beside the spinner has to be
    // undone here.
    m_row->setSpacing(6);
    if (state == QLatin1String("Show Original"))
        m_row->addWidget(
            new RoleLabel(QStringLiteral("Translated from ") + name, uiFont(11), secondary, this));
    QPushButton* link = ReviewsPalette::linkButton(state, 11, this);
    m_row->addWidget(link);
    const QString id = m_review.id;
    if (state == QLatin1String("Translate")) {
        link->setToolTip(QStringLiteral("Translate this review from ") + name);
        connect(link, &QPushButton::clicked, this, [this] { m_translations->translate(m_review); });
    } else if (state == QLatin1String("Show Original")) {
        // The remaining two cases only switch which text is displayed and need just the id, while
        // translating needs the review's whole text. The id is captured by value since the local
        // is gone by the time of a click.
        connect(link, &QPushButton::clicked, this, [this, id] { m_translations->showOriginal(id); });
    } else {
        connect(link, &QPushButton::clicked, this, [this, id] { m_translations->showTranslation(id); });
    }
}

// ---- ReviewCard ----

ReviewCard::ReviewCard(const CustomerReview& review, ReviewTranslations* translations, QWidget* parent)
    : QWidget(parent), m_review(review), m_translations(translations) {
    const auto secondary = ColorRoles::dynamic(ColorRole::secondaryLabel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* stars = new StarsView(double(review.rating), 11, this);
    titleRow->addWidget(stars, 0, Qt::AlignVCenter);
    // Created empty, like the body below; showText fills both at the end of the constructor and
    // again on each change, so the wording rules live in one place.
    m_title = new RoleLabel(QString(), uiFont(13, QFont::Bold), ColorRoles::dynamic(ColorRole::label), this);
    m_title->setWordWrap(true);
    // The stretch gives the title all the width that the stars and date leave, and it wraps inside
    // that. The date is aligned to the top so that it stays by the first line of a long title.
    titleRow->addWidget(m_title, 1);
    titleRow->addSpacing(8);
    titleRow->addWidget(
        new RoleLabel(ReviewsPalette::dateText(review.createdDate), uiFont(11), secondary, this), 0,
        Qt::AlignTop);
    column->addLayout(titleRow);

    auto* detailRow = new QHBoxLayout;
    detailRow->setSpacing(6);
    const QString reviewer = reviewerLine(review);
    // With neither a nickname nor a territory no label is added, as an empty one would still cost
    // the row its spacing of 6.
    if (!reviewer.isEmpty()) detailRow->addWidget(new RoleLabel(reviewer, uiFont(11), secondary, this));
    if (review.versionString) {
        auto* chip = new Chip(*review.versionString, 10, QFont::Normal, 0.38, this);
        // Qt tooltips treat text that looks like markup as rich text, so the version, which comes
        // from outside, goes through plainToolTip.
        chip->setToolTip(qsw::plainToolTip(QStringLiteral("Version ") + *review.versionString));
        chip->setAccessibleName(chip->toolTip());
        detailRow->addWidget(chip);
    }
    if (review.platform) {
        const AppStorePlatform::Presentation presentation = AppStorePlatform::presentation(*review.platform);
        auto* symbol = new QLabel(this);
        SymbolIcons::setTintedPixmap(*symbol, presentation.symbolName, 12, ColorRole::secondaryLabel);
        symbol->setToolTip(presentation.displayName);
        symbol->setAccessibleName(presentation.displayName);
        detailRow->addWidget(symbol);
    }
    detailRow->addStretch(1);
    // The stretch can shrink to nothing in a narrow card; this fixed gap still separates the
    // details from the translate control.
    detailRow->addSpacing(8);
    detailRow->addWidget(new ReviewTranslateControl(review, translations, this));
    column->addLayout(detailRow);

    m_body = new WrappedText(QString(), {}, this);
    m_body->setFont(uiFont(13));
    m_body->setSelectable(true, true);
    column->addWidget(m_body);

    if (!review.response) {
        auto* reply = new QPushButton(QStringLiteral("Reply"), this);
        reply->setToolTip(QStringLiteral("Write a public response to this review"));
        reply->setAccessibleName(QStringLiteral("Reply to ") + spokenReference(review));
        reply->setFont(uiFont(11));
        reply->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Sends the card's own copy, since the constructor's reference may no longer be valid when
        // the button is clicked.
        connect(reply, &QPushButton::clicked, this, [this] { Q_EMIT replyRequested(m_review); });
        column->addWidget(reply, 0, Qt::AlignLeft);
    } else {
        const CustomerReview::Response& response = *review.response;
        auto* box = new ResponseBox(this);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 12, 12, 12);
        boxColumn->setSpacing(6);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(6);
        heading->addWidget(new RoleLabel(QStringLiteral("Developer Response"), uiFont(11, QFont::DemiBold),
                                         ColorRoles::dynamic(ColorRole::label), box));
        // A response without a state gets no chip: only a state that is known and differs from
        // PUBLISHED counts as pending.
        if (response.state && *response.state != QLatin1String("PUBLISHED")) {
            auto* pending = new Chip(QStringLiteral("Pending"), 10, QFont::DemiBold, 0.5, box);
            pending->setToolTip(
                QStringLiteral("Apple is reviewing this response before it appears on the App Store."));
            heading->addWidget(pending);
        }
        heading->addStretch(1);
        heading->addSpacing(8);
        if (response.lastModifiedDate)
            heading->addWidget(new RoleLabel(ReviewsPalette::dateText(*response.lastModifiedDate), uiFont(11),
                                             secondary, box));
        QPushButton* edit = ReviewsPalette::linkButton(QStringLiteral("Edit"), 11, box);
        edit->setToolTip(QStringLiteral("Change or delete your response"));
        edit->setAccessibleName(QStringLiteral("Edit the response to ") + spokenReference(review));
        // Emits the same signal as Reply; the receiver can tell an edit from a new reply by
        // whether the review carries a response.
        connect(edit, &QPushButton::clicked, this, [this] { Q_EMIT replyRequested(m_review); });
        heading->addWidget(edit);
        boxColumn->addLayout(heading);
        // As high as its lines at the box's width: a word-wrapping label would keep the height of a
        // narrower guess under a short reply.
        auto* reply = new WrappedText(response.body, {}, box);
        reply->setObjectName(QStringLiteral("reviewResponse"));
        reply->setFont(uiFont(12));
        reply->setSelectable(true, true);
        boxColumn->addWidget(reply);
        column->addWidget(box);
    }
    connect(translations, &ReviewTranslations::changed, this, &ReviewCard::showText);
    showText();
}

// Joins whichever parts exist: "sam42, France" with both, "France" without a nickname, and an
// empty string with neither.
QString ReviewCard::reviewerLine(const CustomerReview& review) {
    QStringList parts;
    if (review.reviewerNickname && !review.reviewerNickname->isEmpty()) parts << *review.reviewerNickname;
    if (const auto name = review.territoryName()) parts << *name;
    return parts.join(QStringLiteral(", "));
}

// Names the review for screen readers, so that the Reply and Edit buttons of different cards can
// be told apart. It falls back from title and nickname to either alone, then to the date.
// simplified() turns line breaks into spaces and makes a title of blanks count as missing.
QString ReviewCard::spokenReference(const CustomerReview& review) {
    const QString title = review.title ? review.title->simplified() : QString();
    const QString nickname = review.reviewerNickname ? review.reviewerNickname->simplified() : QString();
    if (!title.isEmpty() && !nickname.isEmpty())
        return QStringLiteral("\u201c%1\u201d by %2").arg(title, nickname);
    if (!title.isEmpty()) return QStringLiteral("\u201c%1\u201d").arg(title);
    if (!nickname.isEmpty()) return QStringLiteral("the review by ") + nickname;
    return QStringLiteral("the review of ") + ReviewsPalette::dateText(review.createdDate);
}

// Returns what the label shows, so a review without a title gives "Untitled" here.
QString ReviewCard::shownTitle() const {
    return m_title->text();
}
QString ReviewCard::shownBody() const {
    // isHidden reports only an explicit hide, so the body is returned even before the card is on
    // screen, where isVisible would be false.
    return m_body->isHidden() ? QString() : m_body->text();
}

// Takes title and body together from the translations, so both follow the same choice of original
// or translated text. A missing and an empty title are treated alike: a placeholder in a fainter
// colour, which is set back to the normal one when a title appears.
void ReviewCard::showText() {
    const auto [title, body] = m_translations->displayed(m_review);
    const bool untitled = !title || title->isEmpty();
    m_title->setText(untitled ? QStringLiteral("Untitled") : *title);
    m_title->setColor(ColorRoles::dynamic(untitled ? ColorRole::tertiaryLabel : ColorRole::label));
    m_body->setText(body.value_or(QString()));
    // A hidden widget takes no room in the layout, so a review without text leaves no blank line
    // or doubled spacing above the reply.
    m_body->setHidden(!body || body->isEmpty());
}

void ReviewCard::paintEvent(QPaintEvent*) {
    ReviewsPalette::paintCard(this, 12, ColorRoles::cardBackground(ColorRoles::appearanceOf(this)), 0.55);
}

}  // namespace orv
