// The AI wording check's reader of an AI tool's answer, against one batch of a description, a title
// and a subtitle. The answer is read or refused with our error; reading it twice gives the same; and
// every accepted judgment holds against its text: typo words stand in it as whole words, a context
// is part of it, a suggestion fits and differs from it, a problem belongs to its field, and only the
// batch's texts count as judged.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "Model/Insights/ListingText.h"
#include "Model/Listing/ListingAICheck.h"

namespace {

using namespace orv;
using Field = ListingAICheck::Field;

const QList<ListingAICheck::Item>& batch() {
    static const QList<ListingAICheck::Item> items{
        {"d1",
         Field::description,
         "en-US",
         "You will recieve a reminder. c++ and a.b work too.",
         {"IOS"},
         {}},
        {"t1", Field::title, "en-US", "Photo Lab", {}, QStringLiteral("Edit photos")},
        {"s1", Field::subtitle, "en-US", "Edit photos", {}, QStringLiteral("Photo Lab")},
    };
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<ListingAICheck::Parse> parse;
    try {
        parse = ListingAICheck::parseFindings(answer, batch());
    } catch (const ListingAICheck::AnswerError&) {
        return 0;
    }
    FUZZ_CHECK(ListingAICheck::parseFindings(answer, batch()) == parse);
    if (!parse) return 0;
    QStringList keys;
    for (const auto& item : batch()) keys.append(ListingAICheck::key(item.field, item.locale, item.text));
    for (const QString& judged : parse->judged) FUZZ_CHECK(keys.contains(judged));
    for (const ListingAICheck::Finding& finding : parse->findings) {
        FUZZ_CHECK(parse->judged.contains(finding.key));
        const auto item = std::find_if(batch().begin(), batch().end(), [&](const auto& i) {
            return ListingAICheck::key(i.field, i.locale, i.text) == finding.key;
        });
        FUZZ_CHECK(item != batch().end() && item->field == finding.field);
        if (finding.field == Field::description) {
            FUZZ_CHECK(finding.typos && !finding.typos->isEmpty());
            for (const ListingAICheck::Typo& typo : *finding.typos) {
                FUZZ_CHECK(ListingAICheck::containsWord(typo.word, item->text));
                FUZZ_CHECK(!typo.context || item->text.contains(*typo.context));
            }
        } else {
            FUZZ_CHECK(finding.problem && finding.suggestion);
            const auto problem = ListingAICheck::Problem::fromRawValue(*finding.problem);
            FUZZ_CHECK(problem && problem->isAllowed(finding.field));
            FUZZ_CHECK(ListingText::characterCount(*finding.suggestion) <= ListingAICheck::suggestionLimit);
            FUZZ_CHECK(finding.suggestion->compare(item->text, Qt::CaseInsensitive) != 0);
        }
    }
    return 0;
}
