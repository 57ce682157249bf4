#pragma once
// Listing check: fields that leave room and fields that are empty, one detector per field, each
// raising at most one card of each kind that covers every such listing:
//   keywords  "keywordFieldHasRoom" (1 to 89 of the 100 characters) and "keywordsMissing", over the
//             keyword fields of the live versions;
//   subtitle  "subtitleHasRoom" (1 to 19 of the 30 characters) and "subtitleMissing", over the
//             subtitles of the live app information (a subtitle belongs to the app, not to a version,
//             so its measurements name no platform).
// The registry holds it once per field. The detail builder also rewrites a stored card whose
// listings narrowed. Stateless; any thread.
#include "Services/Insights/InsightDetector.h"

namespace orv {

class FieldLengthDetector : public InsightDetector {
public:
    enum class Field { keywords, subtitle };

    explicit FieldLengthDetector(Field field) : m_field(field) {}
    Field field() const { return m_field; }

    // Has-room card first, then the missing card.
    QList<Insight> detect(const InsightReviewInput& input) const override;
    // The field's has-room and missing kinds.
    QList<Insight::Kind> kinds() const override;
    // For the has-room and missing kinds of either field; empty for no measurements or another kind.
    static QString detail(Insight::Kind kind, const QList<ListingCheck::Measurement>& measurements);

private:
    Field m_field;
};

}  // namespace orv
