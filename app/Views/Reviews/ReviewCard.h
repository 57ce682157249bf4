#pragma once
// One customer review in the Reviews tab's list: stars, title and date; reviewer, version chip,
// platform symbol and the translate control; the text (translated when the user asked for it); and
// either a "Reply" button or the developer response with its state and an "Edit" link.
// ReviewTranslateControl is the small "Translate" / "Show Original" / "Show Translation" control of a
// card and of the reply sheet; it shows nothing when no translation is offered.
//
// Main thread. Both follow the shared ReviewTranslations (they redraw on its `changed`); the card
// reports a reply press through `replyRequested`.
#include <QWidget>

#include "Model/Reviews/CustomerReview.h"
#include "app/Models/Common/Appearance.h"

class QLabel;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace orv {

class ReviewTranslations;
class WrappedText;
class RoleLabel;

// Colours and texts the review views share.
class ReviewsPalette {
public:
    ReviewsPalette() = delete;
    // Abbreviated month, day and year in the user's locale (ICU skeleton yMMMd). Main thread.
    static QString dateText(const QDateTime& date);
    // A flat button in the link colour at a text size.
    static QPushButton* linkButton(const QString& title, qreal size, QWidget* parent);
    // Paints a card: rounded rectangle in `fill` with a 1-point separator border at `borderAlpha`.
    static void paintCard(QWidget* widget, qreal radius, const QColor& fill, double borderAlpha);
};

class ReviewTranslateControl : public QWidget {
    Q_OBJECT

public:
    ReviewTranslateControl(const CustomerReview& review, ReviewTranslations* translations,
                           QWidget* parent = nullptr);
    // What it offers now: "", "Translate", "Translating…", "Show Translation" or "Show Original".
    QString state() const;

private:
    void rebuild();

    CustomerReview m_review;
    ReviewTranslations* m_translations;
    QHBoxLayout* m_row;
    QString m_state;
};

class ReviewCard : public QWidget {
    Q_OBJECT

public:
    ReviewCard(const CustomerReview& review, ReviewTranslations* translations, QWidget* parent = nullptr);

    const CustomerReview& review() const { return m_review; }
    // "<nickname>, <territory name>", either alone, or empty.
    static QString reviewerLine(const CustomerReview& review);
    // The review as its Reply and Edit buttons name it for assistive tools: "“Title” by nickname",
    // either part alone when the other is missing, else "the review of <date>".
    static QString spokenReference(const CustomerReview& review);
    QString shownTitle() const;
    QString shownBody() const;

Q_SIGNALS:
    void replyRequested(const orv::CustomerReview& review);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showText();

    CustomerReview m_review;
    ReviewTranslations* m_translations;
    RoleLabel* m_title;
    WrappedText* m_body;
};

}  // namespace orv
