#pragma once
// A short burst of falling confetti over a celebration card: 26 pieces, a pure function of a seed
// text (the insight's id; FNV-1a 64 over its UTF-8 bytes seeds a SplitMix64 stream), falling for
// 2.4 seconds from above the card's top edge to below its bottom edge and fading from 70 % of each
// piece's fall. Playback is claimed in the UI state under the playback key, so one card plays at
// most once an hour across redraws, windows and launches; a refused claim draws nothing.
//
// The view covers its card, takes no clicks and is hidden from assistive technology. It repaints
// only while playing. Main thread.
#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

namespace qsw {
class UserDefaults;
}

namespace orv {

class ConfettiView : public QWidget {
    Q_OBJECT
public:
    static constexpr int pieceCount = 26;
    static constexpr double duration = 2.4;

    struct Piece {
        double x = 0;
        double drift = 0;
        double delay = 0;
        double size = 0;
        double spins = 0;
        int color = 0;  // index into palette()
        bool isRectangle = false;
    };

    // `claim` asks the UI state for playback (true: play now).
    ConfettiView(QString seed, QString playbackKey, std::function<bool(const QString& key)> claim,
                 QWidget* parent = nullptr);

    static quint64 seedValue(const QString& seed);
    static QList<Piece> pieces(const QString& seed);
    // Pink, orange, yellow, green, blue, purple.
    static const QList<QColor>& palette();
    // A piece's opacity at its own progress p: 1 until 0.7, then fading to 0 at 1.
    static double opacity(double progress);
    // Where and how a piece is drawn at time t seconds into the burst in a W × H area; nothing while
    // the piece has not started or has fallen.
    struct Frame {
        QPointF origin;
        double angle = 0;
        double opacity = 1;
    };
    static std::optional<Frame> frame(const Piece& piece, double seconds, QSizeF area);

    bool isPlaying() const { return m_playing; }
    bool isFinished() const { return m_finished; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QString m_seed;
    QString m_playbackKey;
    std::function<bool(const QString&)> m_claim;
    QList<Piece> m_pieces;
    QElapsedTimer m_clock;
    int m_timer = 0;
    bool m_playing = false;
    bool m_finished = false;
};

}  // namespace orv
