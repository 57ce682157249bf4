#pragma once
// Listing check: localisations in another language whose title or subtitle is still the primary
// language's text. The registry holds it twice, for the title and for the subtitle; each raises one
// problem card listing the untranslated localisations, with one conflict per localisation. A title
// counts only after its brand separator (a colon, or a dash with spaces around it), so a shared brand
// is never reported. The detail builder also rewrites a stored card whose conflicts narrowed.
// Stateless; any thread.
#include "Services/Insights/InsightDetector.h"

namespace orv {

class UntranslatedTextDetector : public InsightDetector {
public:
    enum class Field { title, subtitle };

    struct LocaleFinding {
        QString locale;  // the localisation that repeats the text, as stored
        QString text;    // the trimmed subtitle, or the trimmed part of the title after its separator
        QString source;  // the primary-language localisation with the same text
        bool operator==(const LocaleFinding&) const = default;
    };

    explicit UntranslatedTextDetector(Field field) : m_field(field) {}
    Field field() const { return m_field; }

    QList<Insight> detect(const InsightReviewInput& input) const override;
    // The field's one kind.
    QList<Insight::Kind> kinds() const override;

    // In the order of the listing's app information.
    static QList<LocaleFinding> findings(const ListingSnapshot& listing, Field field);
    // Empty for no findings.
    static QString detail(const QList<LocaleFinding>& findings, Field field);
    // "- German (Germany): “Photo Editor”, the same as English (United States)."
    static QString line(const LocaleFinding& finding);
    // The language of a locale code, lower-cased ("zh" for zh-Hans); the whole code without one.
    static QString languageCode(const QString& locale);

private:
    Field m_field;
};

}  // namespace orv
