#pragma once
// The toast overlay of a window's content: the centre's toasts as one centred column of cards, newest
// on top, 8 pixels apart, 10 pixels below the top of the host. The overlay follows its parent's width
// and its column's height; outside its cards it is masked out, so clicks beside the column reach the
// content beneath. It is hidden while the centre is empty. Cards show whole: those that would reach
// below the host wait, hidden, until the cards above them are closed.
//
// sync() brings the cards in line with the centre: cards of toasts that left go at once; a toast whose
// content changed gets a new card; unchanged cards stay as they are. New cards slide down from above
// their place while fading in (a replacement only fades), and cards that moved glide from their old
// place, 0.3 s ease-out, unless motion is reduced. The overlay keeps the centre alive; the cards'
// buttons call the centre only while the overlay exists. Main thread only.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/Models/Common/ToastCenter.h"

class QVariantAnimation;

namespace orv {

class ToastView;

class ToastStackView : public QWidget {
    Q_OBJECT

public:
    static constexpr int topInset = 10;
    static constexpr int spacing = 8;
    static constexpr int animationMs = 300;

    // `parent` is the content it floats over; the overlay sizes itself to it.
    ToastStackView(ToastCenter* center, QWidget* parent);
    ~ToastStackView() override;

    ToastCenter* center() const { return m_center; }
    // While set, cards appear, move and go without animation.
    void setReducesMotion(bool reduce) { m_reducesMotion = reduce; }

    // The cards in column order (newest first), the waiting ones included.
    QList<ToastView*> cards() const { return m_order; }
    ToastView* card(const QString& id) const { return m_cardsByID.value(id); }
    // Whether a card is still moving or fading in.
    bool isAnimating() const;

    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Motion {
        QPointer<ToastView> card;
        int startDisplacement = 0;  // pixels from the final place at the start (negative: above)
        bool fades = false;
    };

    void fitToParent();
    // Places every card that fits whole in `room` pixels at its final place and hides the rest;
    // answers the column's height.
    int layoutCards(int width, int room);
    void applyMotion(double progress);
    void updateMask();

    QPointer<ToastCenter> m_center;
    QHash<QString, ToastView*> m_cardsByID;
    QList<ToastView*> m_order;
    QHash<ToastView*, int> m_finalY;
    QList<Motion> m_motions;
    QVariantAnimation* m_animation = nullptr;
    bool m_reducesMotion = false;
    int m_columnHeight = 0;
};

}  // namespace orv
