/*
 * Builds the store in a fixed order: find the model, load it, settle the store's folder, open the
 * SQLite file and add missing tables. The manager goes into the shared slot only when all of that
 * has worked. Afterwards the operations go through the one context in m_mainContext. save() is the
 * common way to the file: it turns a thrown error into a returned one, which saveOnMainThread()
 * passes to its future and deleteAllObjects() logs.
 */
#include "Services/Database/CoreDataManager.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>

#include "Services/Database/CoreDataError.h"
#include "platform/AppEnvironment.h"
#include "platform/ProgramBundle.h"
#include "utils/Dispatch.h"
#include "utils/Logger.h"
#include "utils/PrivateFolder.h"

namespace orv {

namespace {

constexpr const char* kParentEntity = "CoreDataObject";
constexpr int kBusyTimeoutMs = 5000;

// The newest manager; the main thread sets and reads it.
std::shared_ptr<CoreDataManager>& sharedManager() {
    // Made at the first call. The slot owns its manager, so that manager lives at least until
    // another replaces it, even when no caller kept the pointer create() gave.
    static std::shared_ptr<CoreDataManager> manager;
    return manager;
}

// One log line of the store, with the operation's name as the function.
void logStoreLine(const QString& message, const char* function, int line) {
    qsw::Logger::log(message, QStringLiteral(__FILE__), line, QString::fromLatin1(function));
}

// The application's own data folder, unless it is (or lies in) the data folder the three programs
// share: the store never goes there.
std::optional<QString> ownDataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Qt answers an empty path when it can determine no location; create() then fails with "Failed
    // to resolve documents directory".
    if (folder.isEmpty()) return std::nullopt;
    const QString shared = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                               .filePath(QStringLiteral("Orvenna"));
    // Both roots are tested because the second comes from AppEnvironment and need not equal the
    // usual one. A hit on either leaves create() without a folder, so it throws before any store
    // file is made.
    for (const QString& programs : {shared, AppEnvironment::dataRootURL()})
        if (qsw::PrivateFolder::contains(programs, folder)) return std::nullopt;
    return folder;
}

}  // namespace

CoreDataManager::Locations CoreDataManager::standardLocations() {
    const QString bundle = ProgramBundle::bundleDirectory();
    const QString resources = QDir(bundle).filePath(QStringLiteral("resources"));
    return Locations{{resources, QStringLiteral(":"), bundle}, resources, ownDataFolder()};
}

std::shared_ptr<CoreDataManager> CoreDataManager::shared() {
    return sharedManager();
}

QString CoreDataManager::findBundle(const QString& name, const Locations& locations) {
    for (const QString& folder : locations.bundleSearchFolders) {
        // An empty folder would turn the candidate into "/<name>.bundle", at the root of the file
        // system.
        if (folder.isEmpty()) continue;
        // The folder ":" gives ":/<name>.bundle", a path among the compiled-in resources, so
        // QFileInfo tests those and the disk folders alike.
        const QString candidate = folder + u'/' + name + QStringLiteral(".bundle");
        if (QFileInfo(candidate).isDir()) return candidate;
    }
    throw CoreDataError(QStringLiteral("unable to find bundle named ") + name);
}

std::shared_ptr<CoreDataManager> CoreDataManager::create(const QString& modelName,
                                                         const QString& storeFileName,
                                                         const std::optional<QString>& bundleName,
                                                         std::weak_ptr<CoreDataManagerDelegate> delegate) {
    return create(modelName, storeFileName, bundleName, std::move(delegate), standardLocations());
}

std::shared_ptr<CoreDataManager> CoreDataManager::create(const QString& modelName,
                                                         const QString& storeFileName,
                                                         const std::optional<QString>& bundleName,
                                                         std::weak_ptr<CoreDataManagerDelegate> delegate,
                                                         const Locations& locations) {
    // The constructor is private, out of reach of std::make_shared, hence the plain new.
    std::shared_ptr<CoreDataManager> manager(new CoreDataManager());
    const QString bundle = bundleName ? findBundle(*bundleName, locations) : locations.mainBundleResources;
    const QString modelPath = bundle + u'/' + modelName + QStringLiteral(".momd");
    // The emptiness test guards against a path at the file system's root, as in findBundle(). The
    // model has to be a single file: a folder named "<model>.momd" is refused.
    if (bundle.isEmpty() || !QFileInfo(modelPath).isFile())
        throw CoreDataError(QStringLiteral("Failed to locate DataModel in app bundle"));
    // Loaded outside the try below, so a model error keeps its own sentence and is not prefixed
    // with "Failed to add persistent store: ".
    auto model = std::make_shared<const ManagedObjectModel>(ManagedObjectModel::load(modelPath));

    if (!locations.documents || locations.documents->isEmpty())
        throw CoreDataError(QStringLiteral("Failed to resolve documents directory"));
    const QString storeURL = QDir(*locations.documents).filePath(storeFileName);
    manager->m_storeURL = storeURL;
    // A delegate that is already gone is simply skipped. One that throws ends create() here,
    // before the store is opened.
    if (const auto told = delegate.lock()) told->willAddPersistentStore(*model, storeURL);

    try {
        // The folder comes before the database: SQLite makes a missing file, but not a missing
        // folder.
        qsw::PrivateFolder::make(*locations.documents);
        auto context = std::make_shared<ManagedObjectContext>(
            model, std::make_shared<SQLiteDatabase>(storeURL, false, kBusyTimeoutMs));
        // Automatic migration: what the model adds is added, nothing else changes.
        context->addMissingTables();
        manager->m_mainContext = std::move(context);
    } catch (const Error& error) {
        throw CoreDataError(QStringLiteral("Failed to add persistent store: ") + error.description());
    }
    // Last, after every step that can throw, so a failed create() leaves the earlier manager in
    // place.
    sharedManager() = manager;
    return manager;
}

CoreDataManager::~CoreDataManager() = default;

void CoreDataManager::copyAttributes(CoreDataObject& to, const CoreDataObject& from) {
    if (!to.entity()) return;
    // The destination's attributes lead, because setValue() throws for a name its entity lacks. An
    // attribute the source has no value for is cleared: copying {id: n1} over {id: n1, title: Old}
    // leaves no title.
    for (const ManagedObjectModel::Attribute& attribute : to.entity()->attributes)
        to.setValue(attribute.name, from.value(attribute.name));
}

void CoreDataManager::replace(const std::shared_ptr<CoreDataObject>& managedObject,
                              const std::shared_ptr<CoreDataObject>& replacement) {
    Q_UNUSED(replacement);
    try {
        // Both calls share one try, so when the deletion throws, the save is not reached.
        m_mainContext->deleteObject(managedObject);
        m_mainContext->save();
    } catch (const std::exception& error) {
        logStoreLine(QStringLiteral("*** Caught: ") + qsw::describe(error), "replace(managedObject:with:)",
                     __LINE__);
    }
}

std::exception_ptr CoreDataManager::save() {
    try {
        m_mainContext->save();
        return nullptr;
    } catch (const std::exception& error) {
        logStoreLine(QStringLiteral("*** failure to save context: ") + qsw::describe(error), "save()",
                     __LINE__);
        // Keeps the original exception with its type, so a caller can rethrow it. It has to be
        // taken inside the handler; outside, there is no current exception.
        return std::current_exception();
    }
}

QFuture<void> CoreDataManager::saveOnMainThread() {
    // A QPromise cannot be copied; the shared pointer lets the queued lambda be copied and keeps
    // the promise alive until it has run.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    qsw::mainAsync(this, [this, promise] {
        // The error goes in before finish(), since a finished promise takes no exception any more.
        if (std::exception_ptr error = save()) promise->setException(error);
        promise->finish();
    });
    return future;
}

void CoreDataManager::printAllObjects() {
    for (const ManagedObjectModel::EntityRef& entity : m_mainContext->model().entities()) {
        if (entity->name.isEmpty() || entity->name == QLatin1String(kParentEntity)) continue;
        QList<std::shared_ptr<CoreDataObject>> records;
        try {
            records = m_mainContext->fetch(entity->name);
        } catch (const std::exception&) {
            continue;
        }
        for (const std::shared_ptr<CoreDataObject>& record : records)
            qsw::Logger::writeDiagnostic(record->coreDataAttrs() + u'\n');
    }
}

void CoreDataManager::deleteAllObjects(const QString& entityName) {
    try {
        m_mainContext->batchDelete(entityName);
    } catch (const std::exception& error) {
        logStoreLine(QStringLiteral("*** deleteAll() failed with ") + qsw::describe(error),
                     "deleteAllObjects(entityName:)", __LINE__);
        // Without a batch delete there is no save either, so changes pending in the context are
        // left as they were.
        return;
    }
    // This save also writes whatever else was pending in the context. Its failure gives two log
    // lines, the one from save() and the one below.
    if (std::exception_ptr error = save()) {
        try {
            // An exception_ptr cannot be read directly; rethrowing it is how its text is reached.
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            logStoreLine(QStringLiteral("*** deleteAll() failed with ") + qsw::describe(failure),
                         "deleteAllObjects(entityName:)", __LINE__);
        }
    }
}

void CoreDataManager::reset() {
    deleteAllObjects(QString::fromLatin1(kParentEntity));
    // The batch delete leaves records in memory untouched, so the context has to drop them
    // afterwards. A failure above is logged, not thrown, so this runs either way.
    m_mainContext->reset();
}

}  // namespace orv
