#pragma once
// A small object store on SQLite: CoreDataManager loads a data model (a JSON model resource
// "<model>.momd", see ManagedObjectModel) from a resource bundle, opens or creates the store file in
// the application's own data folder (QStandardPaths::AppLocalDataLocation, never the shared data
// folder), and owns the one main context (ManagedObjectContext) with a few whole-store operations.
// The newest manager is CoreDataManager::shared(), through which the records (CoreDataObject) reach the
// store.
//
// Opening migrates the store to the model automatically: a table is made for every entity that has
// none, a column added for every attribute a table lacks; nothing else changes (no column is dropped
// or retyped), so rows written under an older model stay.
//
// Resource bundles ("<name>.bundle" folders) are looked for in the program's resources folder
// ("resources" beside the executables), then among the resources compiled into the program (":/"),
// then beside the executables.
//
// Messages: construction fails with CoreDataError "Failed to locate DataModel in app bundle", "Failed
// to initialize MOM", "Failed to resolve documents directory", "Failed to add persistent store:
// <reason>" or "unable to find bundle named <name>"; no manager is made and shared() keeps the one it
// had. The operations log through Logger with the operation's name as the function ("save()", ...):
// "*** failure to save context: ", "*** Caught: ", "*** deleteAll() failed with ". printAllObjects()
// writes to standard error (standard output is the MCP server's protocol).
//
// Main thread: the manager, its context and the records are used on the thread that made them
// (saveOnMainThread() moves there itself). The delegate is told once, on the constructing thread,
// before the store opens; the manager keeps no hold on it.
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

#include "Services/Database/CoreDataObject.h"
#include "Services/Database/ManagedObjectContext.h"
#include "Services/Database/ManagedObjectModel.h"

namespace orv {

class CoreDataManagerDelegate {
public:
    virtual ~CoreDataManagerDelegate() = default;
    virtual void willAddPersistentStore(const ManagedObjectModel& model, const QString& storeURL) = 0;
};

class CoreDataManager : public QObject {
public:
    // Where the manager looks. standardLocations() is the program's.
    struct Locations {
        // Searched in order for "<name>.bundle".
        QStringList bundleSearchFolders;
        // The main bundle's resources: the models found without a bundle name.
        QString mainBundleResources;
        // The folder of the store file; absent when there is none.
        std::optional<QString> documents;
    };
    static Locations standardLocations();

    // The stack over `storeFileName` with the model `modelName` from the bundle `bundleName` (the main
    // bundle when absent). Throws CoreDataError. On success it becomes shared().
    static std::shared_ptr<CoreDataManager> create(const QString& modelName, const QString& storeFileName,
                                                   const std::optional<QString>& bundleName = std::nullopt,
                                                   std::weak_ptr<CoreDataManagerDelegate> delegate = {});
    static std::shared_ptr<CoreDataManager> create(const QString& modelName, const QString& storeFileName,
                                                   const std::optional<QString>& bundleName,
                                                   std::weak_ptr<CoreDataManagerDelegate> delegate,
                                                   const Locations& locations);
    // The newest manager made, or null.
    static std::shared_ptr<CoreDataManager> shared();

    // The folder "<name>.bundle" in the first search folder that has one; throws CoreDataError
    // "unable to find bundle named <name>".
    static QString findBundle(const QString& name, const Locations& locations = standardLocations());

    ~CoreDataManager() override;

    std::shared_ptr<ManagedObjectContext> mainContext() const { return m_mainContext; }
    QString storeURL() const { return m_storeURL; }

    // Fetches of T's entity make T objects.
    template <class T>
    void registerRecordClass() {
        m_mainContext->setFactory(
            QString::fromLatin1(T::entityName),
            [](ManagedObjectModel::EntityRef entity) { return std::make_shared<T>(entity); });
    }

    // Sets each attribute of the destination's entity to the source's value of that name.
    static void copyAttributes(CoreDataObject& to, const CoreDataObject& from);
    // Deletes `managedObject` and saves (with every other pending change); `replacement`, made in the
    // context, is stored by the same save. A save failure is logged, never thrown.
    void replace(const std::shared_ptr<CoreDataObject>& managedObject,
                 const std::shared_ptr<CoreDataObject>& replacement);
    // Saves the context; answers the error (also logged) or null.
    std::exception_ptr save();
    // save() on the main thread; the future fails with its error.
    QFuture<void> saveOnMainThread();
    // The coreDataAttrs of every stored record, entity by entity (except "CoreDataObject"), to standard
    // error; an entity whose fetch fails is skipped.
    void printAllObjects();
    // Deletes every stored record of the entity (and those deriving from it) straight in the store,
    // then saves; records in memory keep their values. Failures are logged.
    void deleteAllObjects(const QString& entityName);
    // deleteAllObjects("CoreDataObject"), then the context forgets every record.
    void reset();

private:
    CoreDataManager() = default;

    std::shared_ptr<ManagedObjectContext> m_mainContext;
    QString m_storeURL;
};

}  // namespace orv
