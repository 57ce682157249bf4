#pragma once
// Listing check: subtitles of the live app information shorter than 20 characters
// ("subtitleHasRoom") and missing subtitles ("subtitleMissing"), one card of each kind. A subtitle
// belongs to the app, not to a version, so its measurements name no platform. The detail builder also
// rewrites a stored card whose listings narrowed. Stateless; any thread.
#include "Services/Insights/InsightDetector.h"

namespace orv {

class SubtitleLengthDetector : public InsightDetector {
public:
    static constexpr int limit = 30;
    // A subtitle of this many characters or more raises nothing.
    static constexpr qint64 enoughCharacters = 20;

    // Has-room card first, then the missing card.
    QList<Insight> detect(const InsightReviewInput& input) const override;
    // subtitleMissing wording for that kind, has-room wording for any other; empty for no
    // measurements.
    static QString detail(Insight::Kind kind, const QList<ListingCheck::Measurement>& measurements);
};

}  // namespace orv
