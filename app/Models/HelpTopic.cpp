/*
 * Gives each help topic its display title and its resource name; the two switches handle the same
 * topics and must stay in step.
 */
#include "app/Models/HelpTopic.h"

namespace orv {

QString helpTopicTitle(HelpTopic topic) {
    switch (topic) {
        case HelpTopic::dataTiming:
            return QStringLiteral("Learn how your app’s data is collected and stored");
        case HelpTopic::crashData:
            return QStringLiteral("Where is my crash data?");
        case HelpTopic::reportsTiming:
            return QStringLiteral("Learn about periodic reports");
        // Leaves the switch so the Insights title after it also covers a value outside the enum,
        // and the function returns on every path.
        case HelpTopic::insights:
            break;
    }
    return QStringLiteral("Learn about Insights and Insight cards");
}

QString helpTopicResourceName(HelpTopic topic) {
    switch (topic) {
        case HelpTopic::dataTiming:
            return QStringLiteral("data-timing");
        case HelpTopic::crashData:
            return QStringLiteral("crash-data");
        case HelpTopic::reportsTiming:
            return QStringLiteral("reports-timing");
        case HelpTopic::insights:
            break;
    }
    return QStringLiteral("insights");
}

}  // namespace orv
