#pragma once
// Where the AI command-line backends keep their token-usage records: the data folder's "ai-usage".
// The data store only builds and holds it.
#include <QString>

#include "Services/Storage/DataPaths.h"

namespace orv {

class AIUsageStore {
public:
    // Over the data folder of `paths`; "ai-usage" is created with any missing folders on the way,
    // private to the user and never through a link out of the data folder (a failure is ignored).
    explicit AIUsageStore(const DataPaths& paths);

    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
};

}  // namespace orv
