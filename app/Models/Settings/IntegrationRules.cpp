/*
 * Builds the pane's user-visible texts from counts, nouns and names by plain string joining, with
 * no state between calls. The status lines and headings share one English plural rule, and a fetch
 * result is reduced to a single line that is either a failure or a count.
 */
#include "app/Models/Settings/IntegrationRules.h"

namespace orv {

QString IntegrationRules::plural(const QString& noun) {
    static const QString vowels = QStringLiteral("aeiou");
    // Only a "y" after a consonant changes: "property" becomes "properties", while "key" becomes
    // "keys". The length check keeps at(size - 2) within range.
    if (noun.size() > 1 && noun.endsWith(u'y') && !vowels.contains(noun.at(noun.size() - 2)))
        return noun.chopped(1) + QStringLiteral("ies");
    return noun + u's';
}

QString IntegrationRules::connectedStatus(qsizetype resourceCount, const QString& noun) {
    // Only a count of 1 takes the singular, so an empty list reads "0 properties available."
    return QStringLiteral("Connected. %1 %2 available.")
        .arg(resourceCount)
        .arg(resourceCount == 1 ? noun : plural(noun));
}

QString IntegrationRules::requiredCredential(const QString& label) {
    return QStringLiteral("“") + label + QStringLiteral("” is required.");
}

QString IntegrationRules::matchFirst(const QString& noun) {
    return QStringLiteral("Match at least one app to a ") + noun + QStringLiteral(" first.");
}

QString IntegrationRules::matchHeading(const QString& noun) {
    return QStringLiteral("Match each app to a ") + noun;
}

QString IntegrationRules::resourceTitle(const IntegrationResource& resource) {
    return resource.groupName ? *resource.groupName + QStringLiteral(" › ") + resource.name : resource.name;
}

// One failure outranks any success: with two apps fetched and one failed, only the failure is
// shown and the count is dropped.
IntegrationRules::Status IntegrationRules::fetchOutcome(const IntegrationFetchOutcome& outcome) {
    // QMap keeps its keys in ascending order: the first entry is the first failure by key.
    if (!outcome.failures.isEmpty())
        return {outcome.failures.firstKey() + QStringLiteral(": ") + outcome.failures.first(), true};
    return {QStringLiteral("Fetched %1 app%2.")
                .arg(outcome.fetchedAppCount)
                .arg(outcome.fetchedAppCount == 1 ? QString() : QStringLiteral("s")),
            false};
}

QString IntegrationRules::removeMessage(const QString& name) {
    return QStringLiteral("Remove “") + name + QStringLiteral("”?");
}

QString IntegrationRules::removeDetail() {
    return QStringLiteral(
        "Its credentials will be removed from your keyring and any data it downloaded will be deleted. Your "
        "App Store Connect data isn’t affected.");
}

}  // namespace orv
