#pragma once
// A builder of insight cards for tests: a card of a kind, named by its text so that a kind this
// version does not know can be built too, with every field the insights file requires, e.g.
//   Insight card = InsightCard("newTerritory", "2025-03-07").subject("FR").severity(Severity::problem);
// Unless told otherwise a card is info, titled "T" with detail "D", created 2025-03-04 09:15 UTC,
// about no subject.
#include <QDateTime>
#include <optional>

#include "Model/Insights/Insight.h"

namespace orvtest {

struct InsightCard {
    orv::Insight insight;

    explicit InsightCard(const QString& kind, const QString& day = QStringLiteral("2025-03-04")) {
        insight.rawKind = kind;
        insight.day = day;
        insight.title = QStringLiteral("T");
        insight.detail = QStringLiteral("D");
        insight.createdAt = QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);
    }

    InsightCard& severity(orv::Insight::Severity value) {
        insight.severity = value;
        return *this;
    }
    InsightCard& subject(std::optional<QString> value) {
        insight.subject = std::move(value);
        return *this;
    }
    InsightCard& texts(const QString& title, const QString& detail) {
        insight.title = title;
        insight.detail = detail;
        return *this;
    }
    InsightCard& created(const QDateTime& at) {
        insight.createdAt = at;
        return *this;
    }

    operator orv::Insight() const { return insight; }
};

// A card of `kind` on `day` about app "123", as the data store suites keep them.
inline orv::Insight makeInsight(const char* kind, const QString& day) {
    return InsightCard(QString::fromLatin1(kind), day).subject(QStringLiteral("123"));
}

// A listing finding the fix sheet can rewrite: "photo" repeated in the en-US keywords.
inline orv::Insight repeatedKeywordsFinding() {
    orv::Insight insight =
        InsightCard(QStringLiteral("repeatedListingKeywords")).texts("Repeated keywords", "D");
    insight.listingConflicts = QList<orv::ListingCheck::Conflict>{
        {"en-US", "photo", orv::ListingCheck::Conflict::Fields::keywords, std::nullopt}};
    return insight;
}

}  // namespace orvtest
