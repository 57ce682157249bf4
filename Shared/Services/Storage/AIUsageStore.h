#pragma once
// Where the AI command-line backends keep their token-usage records: the data folder's "ai-usage".
// The data store only builds and holds it.
#include <QString>

namespace orv {

class AIUsageStore {
public:
    // `root` is the data folder; "ai-usage" is created with any missing folders on the way, private to
    // the user and never through a link out of the data folder (a failure is ignored).
    explicit AIUsageStore(const QString& root);

    const QString& folder() const { return m_folder; }

private:
    QString m_folder;
};

}  // namespace orv
