#pragma once
// The toast overlay of a window's content: the centre's toasts as one centred column of cards, newest
// on top, 8 pixels apart, 10 pixels below the top of the host. The overlay follows its parent's width
// and its column's height; outside its cards it is masked out, so clicks beside the column reach the
// content beneath. It is hidden while it shows no toast. Cards show whole: those that would reach
// below the host wait, hidden, until the cards above them are closed.
//
// With a content area (the window's detail pane) the column stands over it, centred on it, and keeps
// clear of the controls it shows (a tab's header with its buttons, menus and fields, the filters at
// the top of a list, the dashboard's notices, whole, and its cards): it starts 10 pixels below the top, or
// below each control it would cover, at the first place where it covers none. It is placed again when the
// area's layout changes, not when a list scrolls under it.
// With a shown app, a toast that names another app is not shown (it stays in the centre and shows
// again with its app).
//
// sync() brings the cards in line with the centre: cards of toasts that left go at once; a toast whose
// content changed gets a new card; unchanged cards stay as they are. New cards slide down from above
// their place while fading in (a replacement only fades), and cards that moved glide from their old
// place, 0.3 s ease-out, unless motion is reduced. A fade caught by the next sync goes on from the
// opacity it reached. The overlay keeps the centre alive; the cards' buttons call the centre only while
// the overlay exists. Main thread only.
//
// Painting: a card's shadow is drawn once per card size and pixel ratio, then reused. While a card
// fades in, the overlay paints a picture of it taken when the fade started, at the fading opacity,
// and the card's own painting is held back; the card itself stays where it is shown, live for the
// keyboard, a screen reader and clicks, and paints itself again when the fade ends.
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/Models/Common/ToastCenter.h"
#include "utils/CoalescedCall.h"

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
    // `area` lies inside the overlay's parent.
    void setContentArea(QWidget* area);
    void setShownApp(const std::optional<QString>& appID);
    // Places the column again once the pending layouts have run: what it stands over changed
    // (another tab shown, a header that wrapped).
    void refit();

    // The cards in column order (newest first), the waiting ones included.
    QList<ToastView*> cards() const { return m_order; }
    ToastView* card(const QString& id) const { return m_cardsByID.value(id); }
    // Whether a card is still moving or fading in.
    bool isAnimating() const;
    // Whether the column waits to be placed again (refit()).
    bool isPlacing() const { return m_refit.isPending(); }

    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Motion {
        QPointer<ToastView> card;
        int startDisplacement = 0;  // pixels from the final place at the start (negative: above)
        bool fades = false;
        double startOpacity = 0.0;  // where a fade starts; it ends at 1
    };
    // A card that fades in: its picture and the opacity it is painted at now.
    struct Fade {
        QPixmap picture;
        double opacity = 0.0;
    };

    void fitToParent();
    bool isShown(const ToastView* card) const;
    // Shown while at least one of its cards is.
    void showWhileACardShows();
    // The column's top in the parent: 10 pixels below the area's top, or the first place below it
    // where a column `height` high between `left` and `right` covers none of the area's controls.
    int columnTop(int left, int right, int height) const;
    // Places every shown card that fits whole in `room` pixels at its final place, centred on
    // `centre`, and hides the rest; answers the column's height.
    int layoutCards(int centre, int room);
    void applyMotion(double progress);
    // Takes the card's picture (when it has none) and holds its own painting back.
    void startFade(ToastView* card, double opacity);
    void endFade(ToastView* card);
    void endFades();
    // Removes a card from the column and deletes it.
    void dropCard(ToastView* card);
    // The overlay's clickable part: every shown card with its shadow, and while cards move, the whole
    // way each one goes, so the mask stays one region through the motion.
    void updateMask();

    QPointer<ToastCenter> m_center;
    QPointer<QWidget> m_area;
    std::optional<QString> m_shownApp;
    bool m_filtersByApp = false;
    qsw::CoalescedCall m_refit;
    QHash<QString, ToastView*> m_cardsByID;
    QList<ToastView*> m_order;
    QHash<ToastView*, int> m_finalY;
    QList<Motion> m_motions;
    QHash<ToastView*, Fade> m_fades;
    QVariantAnimation* m_animation = nullptr;
    bool m_reducesMotion = false;
    int m_columnHeight = 0;
};

}  // namespace orv
