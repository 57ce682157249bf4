#pragma once
// The folder "sales-metrics" of the data folder, which holds one SalesMetricsFile per tracked app
// ("<appID>.json"). The agent's sales projection (SalesMetricsProjection) writes the files; every
// program reads them here and the data store deletes an app's file when the app goes.
//
// A plain value over the folder; several may exist at once. Safe on any thread; the agent writes
// from one projection at a time.
#include <QStringList>
#include <optional>

#include "Model/Sales/SalesMetricsFile.h"
#include "Services/Storage/DataPath.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/JsonFileRead.h"

namespace orv {

class SalesMetricsStore {
public:
    explicit SalesMetricsStore(const DataPaths& paths);

    const DataPath& rootURL() const { return m_root; }
    // "sales-metrics/<appID>.json"; throws DataPathError for an identifier that is no App Store app
    // identifier.
    DataPath fileURL(const QString& appID) const;

    // The app's file, keeping a missing file and an unreadable one apart (for a writer). Throws like
    // fileURL.
    JsonFileRead<SalesMetricsFile> read(const QString& appID) const;
    // The app's file; nothing when it is missing, does not decode or cannot be named. Silent.
    std::optional<SalesMetricsFile> file(const QString& appID) const;

    // Whether the app has a file that decodes (file() would give one), read without building its splits
    // or events. Silent.
    bool hasFile(const QString& appID) const;

    // The apps that have a file: entries ending ".json" without that ending, in listing order (not
    // checked further). Empty when the folder is missing or unreadable.
    QStringList storedAppIDs() const;

    // Writes the app's file unless the stored one decodes with equal days (its generatedAt then
    // stays too), and its compact copy (AppFileCopies); answers whether it wrote. Throws orv::Error
    // when the file cannot be written.
    bool write(SalesMetricsFile file, const QString& appID) const;

    // Deletes the app's file; throws orv::Error when it cannot be deleted, a missing file included
    // (callers that only tidy up ignore it).
    void remove(const QString& appID) const;

private:
    DataPaths m_paths;
    DataPath m_root;
};

}  // namespace orv
