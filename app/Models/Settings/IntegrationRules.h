#pragma once
// The Integrations pane's texts that need no widget: the connected and fetched status lines, the
// required-credential and match-first errors, the titles of the resource pop-ups and the removal
// question. Stateless; any thread.
#include <QString>

#include "Model/Accounts/IntegrationResource.h"
#include "Model/Agent/IntegrationFetchOutcome.h"

namespace orv {

class IntegrationRules {
public:
    IntegrationRules() = delete;

    // "property" -> "properties", "site" -> "sites".
    static QString plural(const QString& noun);
    // "Connected. 1 property available." / "Connected. 3 properties available."
    static QString connectedStatus(qsizetype resourceCount, const QString& noun);
    // "“OAuth client ID” is required."
    static QString requiredCredential(const QString& label);
    // "Match at least one app to a property first."
    static QString matchFirst(const QString& noun);
    // "Match each app to a property"
    static QString matchHeading(const QString& noun);
    // "<group> › <name>", or the name alone.
    static QString resourceTitle(const IntegrationResource& resource);

    struct Status {
        QString text;
        bool isError = false;
        bool operator==(const Status&) const = default;
    };
    // The first failure by key ("Alpha: y", an error), else "Fetched 2 apps." (information).
    static Status fetchOutcome(const IntegrationFetchOutcome& outcome);

    // "Remove “<name>”?" and what it deletes.
    static QString removeMessage(const QString& name);
    static QString removeDetail();
};

}  // namespace orv
