#pragma once
// The listing page's card of one version's review: its title with a close button, the notes on an
// outdated or a superseded version, one row per finding not ignored (severity icon, title, Markdown
// detail, "Fix…" and "Ignore"), the state of the AI wording check ("Try Again" when it failed), and
// the ignored findings behind a "Show N Ignored" toggle, dimmed, with "Stop Ignoring".
//
// The card keeps no state: it is built from the model at one moment, and the page builds it again
// whenever what it shows changes (a new appearance too). Every control calls one operation of the
// model or its review. Findings and AI messages are outside text and shown as plain text.
//
// Main thread.
#include <QColor>

#include "app/Models/Appearance.h"
#include "app/Views/RoundedPanel.h"

namespace orv {

class ListingModel;
struct Insight;

class ListingReviewCard : public RoundedPanel {
    Q_OBJECT

public:
    // Ignored rows are drawn at this opacity.
    static constexpr double ignoredOpacity = 0.55;
    // The card's fill: a pale yellow, a dark olive in dark.
    static QColor cardColor(Appearance appearance);

    ListingReviewCard(ListingModel& model, Appearance appearance, QWidget* parent = nullptr);

private:
    QWidget* titleRow();
    QWidget* aiStateLine(bool anyShown);
    QWidget* findingRow(const Insight& finding, bool ignoredRow);

    ListingModel& m_model;
    Appearance m_appearance;
};

}  // namespace orv
