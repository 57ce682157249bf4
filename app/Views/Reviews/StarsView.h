#pragma once
// A rating of 0 to 5 as five stars in the system orange, rounded to the nearest half: full stars, one
// half star where the rating falls, empty outlines for the rest. Drawn from our own star outline.
// One accessible element named "<rating with one decimal> out of 5 stars".
//
// Main thread.
#include <QWidget>

namespace orv {

class StarsView : public QWidget {
    Q_OBJECT

public:
    enum class Star { full, half, empty };

    StarsView(double rating, qreal size, QWidget* parent = nullptr);

    void setRating(double rating);
    double rating() const { return m_rating; }
    // The five stars of a rating.
    static QList<Star> stars(double rating);
    static QString accessibleText(double rating);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_rating;
    qreal m_size;
};

}  // namespace orv
