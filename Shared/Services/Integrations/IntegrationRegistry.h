#pragma once
// Finding a provider's description by its id for code that must fail when there is none (the
// Integrations pane, the provider classes). Searches the whole registry, offered or not. Any thread.
#include "Catalog/IntegrationProviderDescriptor.h"

namespace orv {

class IntegrationRegistry {
public:
    IntegrationRegistry() = delete;
    // The row with exactly this id; throws IntegrationError::unknownProvider with the id otherwise.
    static const IntegrationProviderDescriptor& descriptor(const QString& id);
};

}  // namespace orv
