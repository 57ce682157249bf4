/*
 * Keeps the help pages in one constant table and reads titles and resource names from it by enum
 * value. The reverse lookup goes from an insight kind through the help cards to the topic whose
 * resource name the card gives.
 */
#include "app/Models/Shell/HelpTopic.h"

#include "Model/Notices/HelpCard.h"

namespace orv {

namespace {

struct HelpTopicRow {
    HelpTopic topic;
    const char16_t* title;
    const char16_t* resourceName;
};

// One row per page, in the order of HelpTopic.
constexpr std::array<HelpTopicRow, 4> kHelpTopics = {{
    {HelpTopic::dataTiming, u"Learn how your app’s data is collected and stored", u"data-timing"},
    {HelpTopic::crashData, u"Where is my crash data?", u"crash-data"},
    {HelpTopic::reportsTiming, u"Learn about periodic reports", u"reports-timing"},
    {HelpTopic::insights, u"Learn about Insights and Insight cards", u"insights"},
}};
static_assert(kHelpTopics.size() == allHelpTopics.size());

const HelpTopicRow& helpTopicRow(HelpTopic topic) {
    // The enum value is the index, so the rows must follow the enum's order; the size check above
    // would not notice two swapped rows.
    return kHelpTopics[size_t(topic)];
}

}  // namespace

QString helpTopicTitle(HelpTopic topic) {
    return QString::fromUtf16(helpTopicRow(topic).title);
}

QString helpTopicResourceName(HelpTopic topic) {
    return QString::fromUtf16(helpTopicRow(topic).resourceName);
}

std::optional<HelpTopic> helpTopic(Insight::Kind helpCardKind) {
    for (const HelpCard& card : HelpCard::all()) {
        if (card.insightKind != helpCardKind) continue;
        // A matching card whose page fits no topic does not end the search; later cards are still
        // tried.
        for (HelpTopic topic : allHelpTopics)
            if (helpTopicResourceName(topic) == card.page) return topic;
    }
    return std::nullopt;
}

}  // namespace orv
