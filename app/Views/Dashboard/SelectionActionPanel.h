#pragma once
// The small rounded bar that floats beside the dashboard's timeline table while rows are selected. It
// offers the next step of the range workflow: graph the selected range, start a comparison, wait for
// the second range, or compare the two; and it can be closed. It knows nothing about rows or apps: it
// shows one of three modes and reports presses by signals.
//
//   chooseCompare   one range, compare mode off: "Compare…", and "Graph this range" for several rows
//   awaitingSecond  one range, compare mode on: the hint "Select a second range to compare." and
//                   "Cancel" as the primary button
//   ready           two ranges: "Compare 2 ranges" and a separate "Cancel"
//
// Background: the window colour with a separator-coloured border at 0.6 of its alpha, corner radius
// 10, painted for the current appearance. Main thread.
#include <QWidget>

class QLabel;
class QPushButton;

namespace orv {

class DismissButton;

class SelectionActionPanel : public QWidget {
    Q_OBJECT
public:
    enum class Mode { chooseCompare, awaitingSecond, ready };

    explicit SelectionActionPanel(QWidget* parent = nullptr);

    void configure(Mode mode, bool multipleRows);
    Mode currentMode() const { return m_mode; }

    QLabel* hint() const { return m_hint; }
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* graphButton() const { return m_graph; }
    QPushButton* cancelButton() const { return m_cancel; }
    DismissButton* closeButton() const { return m_close; }

    // The panel's colours under an appearance (the border is the separator at 0.6 of its alpha).
    QColor backgroundColor() const;
    QColor borderColor() const;

    static constexpr const char* hintText = "Select a second range to compare.";

Q_SIGNALS:
    // One per press.
    void compareWithRequested();
    void cancelCompareRequested();
    // Carries the graph button, to anchor a menu at.
    void graphRequested(QWidget* anchor);
    void compareRequested();
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void primaryClicked();

    QLabel* m_hint;
    QPushButton* m_primary;
    QPushButton* m_graph;
    QPushButton* m_cancel;
    DismissButton* m_close;
    Mode m_mode = Mode::chooseCompare;
};

}  // namespace orv
