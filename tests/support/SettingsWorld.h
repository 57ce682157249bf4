#pragma once
// Helpers of the settings suites (the models', the window's, the settings' reach): a catalogue of AI
// models and the walk to one tab of the settings window.
#include <QDateTime>
#include <QStringList>
#include <stdexcept>

#include "Model/AI/AIModelCatalog.h"

namespace orvtest {

// Models "Model <id>" of the ids, the first the default, fetched now.
inline orv::AIModelCatalog makeCatalog(const QStringList& ids) {
    orv::AIModelCatalog catalog;
    for (const QString& id : ids) {
        orv::AIModelChoice choice;
        choice.id = id;
        choice.displayName = "Model " + id;
        catalog.models.append(choice);
    }
    catalog.defaultModelID = ids.first();
    catalog.fetchedAt = QDateTime::currentDateTimeUtc();
    return catalog;
}

// Selects the settings window's tab of type `Tab` and answers it; throws when it has none.
template <class Tab, class Window>
Tab& selectTab(Window& window) {
    for (int index = 0; index < window.tabCount(); ++index)
        if (auto* found = qobject_cast<Tab*>(window.tab(index))) {
            window.selectTab(index);
            return *found;
        }
    throw std::runtime_error("no such tab");
}

}  // namespace orvtest
