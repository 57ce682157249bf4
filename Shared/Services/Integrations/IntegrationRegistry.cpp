/*
 * Turns a failed lookup, which gives a null pointer, into an unknownProvider error, so callers
 * receive a reference they need not check.
 */
#include "Services/Integrations/IntegrationRegistry.h"

#include "Services/Integrations/IntegrationError.h"

namespace orv {

const IntegrationProviderDescriptor& IntegrationRegistry::descriptor(const QString& id) {
    if (const IntegrationProviderDescriptor* found = IntegrationProviderDescriptor::lookup(id)) return *found;
    throw IntegrationError::unknownProvider(id);
}

}  // namespace orv
