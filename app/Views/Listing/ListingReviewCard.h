#pragma once
// The listing page's card of one version's review: its title with a close button, the notes on an
// outdated or a superseded version, one row per finding not ignored (severity icon, title, Markdown
// detail, "Fix…" and "Ignore"), the state of the AI wording check ("Try Again" when it failed), and
// the ignored findings behind a "Show N Ignored" toggle, dimmed, with "Stop Ignoring".
//
// The card keeps no state: it is built from the model at one moment, and the page builds it again
// whenever shows() of the model changes (a new appearance too). Every control calls one operation of the
// model or its review. Findings and AI messages are outside text and shown as plain text.
//
// Main thread.
#include <QColor>
#include <QList>
#include <QSet>
#include <optional>

#include "Model/Insights/Insight.h"
#include "app/Models/Common/Appearance.h"
#include "app/Models/Listing/ListingReviewModel.h"
#include "app/Views/Common/RoundedPanel.h"

namespace orv {

class ListingModel;

class ListingReviewCard : public RoundedPanel {
    Q_OBJECT

public:
    // Ignored rows are drawn at this opacity.
    static constexpr double ignoredOpacity = 0.55;
    // The card's fill: a pale yellow, a dark olive in dark.
    static QColor cardColor(Appearance appearance);

    // What the card shows of the model.
    struct Shows {
        QList<Insight> findings;
        QSet<QString> ignored;
        bool showsIgnored = false;
        ListingReviewModel::AIState ai;
        std::optional<QString> versionTitle;
        std::optional<QString> newerVersion;
        bool outdated = false;
        bool handlesFix = false;
        // "Try Again" under a failed AI check follows it.
        bool canReview = false;
        bool operator==(const Shows&) const = default;
    };
    static Shows shows(const ListingModel& model);

    ListingReviewCard(ListingModel& model, Appearance appearance, QWidget* parent = nullptr);

private:
    QWidget* titleRow();
    QWidget* aiStateLine(bool anyShown);
    QWidget* findingRow(const Insight& finding, bool ignoredRow);

    ListingModel& m_model;
    Appearance m_appearance;
};

}  // namespace orv
