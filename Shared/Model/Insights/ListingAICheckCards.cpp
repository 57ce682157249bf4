// The insight cards of the AI wording check: typos in descriptions, and titles and subtitles that
// could be stronger. Defined here, beside the insight record, rather than with the findings' record
// in Model/Listing, which the insight record builds on.
#include "Catalog/AppStorePlatform.h"
#include "Model/Insights/Insight.h"
#include "Model/Insights/ListingCheck.h"
#include "Model/Listing/ListingAICheck.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

// The three strings are written to rawKind on the cards and compared again in title, typosDetail's
// callers and strongerDetail. A card whose rawKind matches neither of the first two gets the
// subtitle wording, so changing a string here changes how cards that already carry the old one are
// worded by updating.
const QString kDescriptionTyposKind = QStringLiteral("descriptionTypos");
const QString kTitleCouldBeStrongerKind = QStringLiteral("titleCouldBeStronger");
const QString kSubtitleCouldBeStrongerKind = QStringLiteral("subtitleCouldBeStronger");

// The field whose findings each card gathers, in the cards' order.
struct CardKind {
    // This is the plain enum value, which insights compares with the field of each finding.
    ListingAICheck::Field::Value field;
    // Points at one of the constants above, so a kind string is spelled in one place and the table
    // cannot drift from the comparisons in title and strongerDetail.
    const QString* kind;
};
// Both insights and cardKinds walk this table, so a field without a row here never gets a card,
// however many findings it has.
const CardKind kCardKinds[] = {
    {ListingAICheck::Field::description, &kDescriptionTyposKind},
    {ListingAICheck::Field::title, &kTitleCouldBeStrongerKind},
    {ListingAICheck::Field::subtitle, &kSubtitleCouldBeStrongerKind},
};

QString curlyQuoted(const QString& text) {
    return u'\u201C' + text + u'\u201D';
}

// A finding with no typo list counts as zero. The total runs over the whole group: two findings
// with one typo each give 2, so the card speaks of "typos" and "them" even though each line shows
// a single one.
qsizetype findingTypoCount(const QList<ListingAICheck::Finding>& findings) {
    qsizetype total = 0;
    for (const auto& finding : findings) total += finding.typos ? finding.typos->size() : 0;
    return total;
}

// The first three typos, then "<n> more", as a list.
QString findingTypoList(const ListingAICheck::Finding& finding) {
    const QList<ListingAICheck::Typo> typos = finding.typos.value_or(QList<ListingAICheck::Typo>());
    QStringList items;
    for (qsizetype i = 0; i < typos.size() && i < 3; ++i)
        items.append(curlyQuoted(typos[i].word) + QStringLiteral(" should be ") + curlyQuoted(typos[i].fix));
    // The count covers what the loop left out: five typos give three quoted corrections and "2
    // more".
    if (typos.size() > 3) items.append(QString::number(typos.size() - 3) + QStringLiteral(" more"));
    return joinedList(items);
}

// Decides once for a whole card whether its lines name platforms. Only IOS, or no platform at all,
// gives false, and IOS with MAC_OS gives true. MAC_OS alone also gives true, so a reader isn't
// left to assume the iOS listing. Empty strings are ignored.
bool findingsNamePlatforms(const QList<ListingAICheck::Finding>& findings) {
    QSet<QString> platforms;
    for (const auto& finding : findings)
        for (const QString& platform : finding.platforms.value_or(QStringList()))
            if (!platform.isEmpty()) platforms.insert(platform);
    return platforms.size() >= 2 || (platforms.size() == 1 && !platforms.contains(QStringLiteral("IOS")));
}

// The text starts with its own space so that callers can append it straight after a language name
// or "description". A finding with no usable platform gets nothing, even when the card names
// platforms.
QString findingPlatformSuffix(const ListingAICheck::Finding& finding, bool names) {
    if (!names) return QString();
    QStringList displayNames;
    for (const QString& platform : finding.platforms.value_or(QStringList()))
        if (!platform.isEmpty()) displayNames.append(AppStorePlatform::presentation(platform).displayName);
    return displayNames.isEmpty() ? QString() : QStringLiteral(" on ") + joinedList(displayNames);
}

// At most five lines, then one that counts the rest with `one` or `many`.
QString findingLines(const QStringList& lines, const QString& one, const QString& many) {
    QStringList shown = lines.mid(0, 5);
    if (lines.size() > 5) {
        // Seven lines become five and "- 2 more languages."; six become five and "- 1 more
        // language."
        const qsizetype more = lines.size() - 5;
        shown.append(QStringLiteral("- ") + QString::number(more) + QStringLiteral(" more ") +
                     (more == 1 ? one : many) + u'.');
    }
    return shown.join(u'\n');
}

}  // namespace

// Each problem belongs to exactly one field, as the prompt describes them, and none belongs to a
// description. The answer reader uses this to drop a problem reported against the wrong field,
// such as "lateWords" on a subtitle.
bool ListingAICheck::Problem::isAllowed(Field field) const {
    switch (m_value) {
        case unclear:
        case lateWords:
            return field == Field::title;
        case restatesTitle:
        case feature:
        case vague:
            return field == Field::subtitle;
    }
    return false;
}

// Findings keep their problem as a raw string, so it is read back here. A missing or unknown
// string gets the general wording instead of failing. Each phrase has no subject and no full stop,
// because strongerDetail places it after the quoted text and adds the stop itself.
QString ListingAICheck::Problem::phrase(const std::optional<QString>& rawProblem) {
    const auto problem = rawProblem ? fromRawValue(*rawProblem) : std::nullopt;
    if (!problem) return QStringLiteral("could say more about the app");
    switch (*problem) {
        case unclear:
            return QStringLiteral("doesn’t say what the app does");
        case lateWords:
            return QStringLiteral(
                "puts its key words late, where they can be cut off when the title is shortened");
        case restatesTitle:
            return QStringLiteral("says what the title already says");
        case feature:
            return QStringLiteral("names a feature rather than a benefit or search term");
        case vague:
            return QStringLiteral("doesn’t say anything specific about the app");
    }
    return QStringLiteral("could say more about the app");
}

// Groups the findings by field and makes at most one card per row of the table, so the result
// holds from none to three cards. Findings keep their incoming order inside a group. The day and
// time come from the caller; no clock is read here.
QList<Insight> ListingAICheck::insights(const QList<Finding>& findings, const QString& day,
                                        const QDateTime& now) {
    QList<Insight> cards;
    for (const auto& [field, kind] : kCardKinds) {
        QList<Finding> group;
        for (const Finding& finding : findings)
            if (finding.field == field) group.append(finding);
        // Without this, a field with no findings would still get a card, with a title but an empty
        // detail.
        if (group.isEmpty()) continue;
        Insight card;
        card.rawKind = *kind;
        card.severity =
            field == Field::description ? Insight::Severity::problem : Insight::Severity::opportunity;
        card.day = day;
        card.title = title(*kind, group);
        card.detail = field == Field::description ? typosDetail(group) : strongerDetail(*kind, group);
        card.createdAt = now;
        // The card carries the findings its wording was built from. updating replaces the list and
        // the wording together, so the two keep agreeing.
        card.listingJudgments = group;
        cards.append(card);
    }
    return cards;
}

QStringList ListingAICheck::cardKinds() {
    QStringList kinds;
    for (const CardKind& card : kCardKinds) kinds.append(*card.kind);
    return kinds;
}

// Only the description title depends on the findings, and it counts typos, not descriptions. Any
// kind other than the first two falls through to the subtitle wording.
QString ListingAICheck::title(const QString& kind, const QList<Finding>& findings) {
    if (kind == kDescriptionTyposKind)
        return findingTypoCount(findings) == 1 ? QStringLiteral("Your description has a typo")
                                               : QStringLiteral("Your description has typos");
    if (kind == kTitleCouldBeStrongerKind) return QStringLiteral("Your title could be stronger");
    return QStringLiteral("Your subtitle could be stronger");
}

// One finding becomes a sentence, several become a bullet list, and both end with the same
// closing. That closing follows the typo total of all findings, including those that findingLines
// only counts.
QString ListingAICheck::typosDetail(const QList<Finding>& findings) {
    if (findings.isEmpty()) return QString();
    const qsizetype total = findingTypoCount(findings);
    const QString closing = QStringLiteral("Fix ") +
                            (total == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
                            QStringLiteral(" when you submit your next update.");
    const bool names = findingsNamePlatforms(findings);
    if (findings.size() == 1) {
        const Finding& finding = findings.first();
        const bool single = finding.typos && finding.typos->size() == 1;
        return QStringLiteral("The ") + ListingCheck::languageName(finding.locale) +
               QStringLiteral(" description") + findingPlatformSuffix(finding, names) +
               QStringLiteral(" has ") + (single ? QStringLiteral("a typo") : QStringLiteral("typos")) +
               QStringLiteral(": ") + findingTypoList(finding) + QStringLiteral(". ") + closing;
    }
    QStringList lines;
    for (const Finding& finding : findings)
        lines.append(QStringLiteral("- ") + ListingCheck::languageName(finding.locale) +
                     findingPlatformSuffix(finding, names) + QStringLiteral(": ") + findingTypoList(finding) +
                     u'.');
    // Each line stands for one finding, so the lines left out are counted as descriptions, not as
    // typos.
    return findingLines(lines, QStringLiteral("description"), QStringLiteral("descriptions")) +
           QStringLiteral("\n\n") + closing;
}

// Follows the same one-or-many split as typosDetail, but quotes the current text, says what is
// wrong with it and offers the suggestion. Platforms are not mentioned.
QString ListingAICheck::strongerDetail(const QString& kind, const QList<Finding>& findings) {
    if (findings.isEmpty()) return QString();
    const QString what =
        kind == kTitleCouldBeStrongerKind ? QStringLiteral("title") : QStringLiteral("subtitle");
    if (findings.size() == 1) {
        const Finding& finding = findings.first();
        // Text and suggestion are optional in the record. The empty defaults mean a finding
        // without them shows empty quotes instead of reading an absent value.
        return QStringLiteral("The ") + ListingCheck::languageName(finding.locale) + u' ' + what +
               QStringLiteral(", ") + curlyQuoted(finding.text.value_or(QString())) + QStringLiteral(", ") +
               Problem::phrase(finding.problem) + QStringLiteral(". Try ") +
               curlyQuoted(finding.suggestion.value_or(QString())) +
               QStringLiteral(" with your next update.");
    }
    QStringList lines;
    for (const Finding& finding : findings)
        lines.append(QStringLiteral("- ") + ListingCheck::languageName(finding.locale) +
                     QStringLiteral(": ") + curlyQuoted(finding.text.value_or(QString())) + u' ' +
                     Problem::phrase(finding.problem) + QStringLiteral(". Try ") +
                     curlyQuoted(finding.suggestion.value_or(QString())) + u'.');
    return findingLines(lines, QStringLiteral("language"), QStringLiteral("languages")) +
           QStringLiteral("\n\nYou can change them with your next update.");
}

// Returns a changed copy and leaves the given card alone. Kind, severity, day and creation time
// carry over, while title and detail are rebuilt from the new findings. An empty list leaves the
// detail empty but still sets a title, and the card is not removed here.
Insight ListingAICheck::updating(const Insight& insight, const QList<Finding>& findings) {
    Insight card = insight;
    card.listingJudgments = findings;
    card.title = title(insight.rawKind, findings);
    card.detail = insight.rawKind == kDescriptionTyposKind ? typosDetail(findings)
                                                           : strongerDetail(insight.rawKind, findings);
    return card;
}

}  // namespace orv
