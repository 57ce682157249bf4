#pragma once
// The scratch pad of an object store: the records of its SQLite file that have been fetched (one object
// per stored row), and the records inserted, changed and deleted since the last save. save() writes
// those changes in one transaction; on a failure nothing is written and the changes stay pending. On a
// conflict the context's values win: a save overwrites the stored row.
//
// Fetches see the pending changes: a record inserted but not saved is found, a deleted one is not, and
// a fetched record keeps the values it has in memory (a row deleted in the store behind the context's
// back, as a batch delete does, stays in memory until reset()).
//
// Each entity with a table (one not abstract) has a table of its name, holding a "_pk" row number and
// one column per attribute (values always bound, never written into SQL). Fetching an entity also
// fetches the entities that derive from it.
//
// Objects are made by the factory registered for their entity (plain CoreDataObjects otherwise).
// Main thread: the context and its records are used by the thread that made the store.
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "Services/Database/ManagedObjectModel.h"
#include "Services/Database/SQLiteDatabase.h"

namespace orv {

class CoreDataObject;

class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
public:
    using Factory = std::function<std::shared_ptr<CoreDataObject>(ManagedObjectModel::EntityRef)>;

    ManagedObjectContext(std::shared_ptr<const ManagedObjectModel> model,
                         std::shared_ptr<SQLiteDatabase> store);
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    const ManagedObjectModel& model() const { return *m_model; }
    SQLiteDatabase& store() const { return *m_store; }

    // Adds what the model has and the store lacks: a table for each entity with a table that has none,
    // a column for each attribute its table lacks. Nothing else changes (no column dropped or retyped),
    // so rows written under an older model stay. Throws SQLiteError.
    void addMissingTables();

    void setFactory(const QString& entity, Factory factory);
    // A new object of the entity's class, in no context; null for an unknown entity.
    std::shared_ptr<CoreDataObject> makeObject(const QString& entity) const;

    // Takes a new record into the context (saved with the next save); a record that is already in it
    // stays as it is.
    void insert(const std::shared_ptr<CoreDataObject>& record);
    // Marks a record deleted (a record inserted and not saved is simply dropped).
    void deleteObject(const std::shared_ptr<CoreDataObject>& record);
    bool hasChanges() const;

    // The records of the entity (and those deriving from it), in stored order then pending inserts;
    // with `equals`, only those whose attribute of that name has that value. Throws SQLiteError, or
    // CoreDataError for an unknown entity.
    QList<std::shared_ptr<CoreDataObject>> fetch(
        const QString& entity, const std::optional<std::pair<QString, QVariant>>& equals = {});

    // Writes the pending changes in one transaction; throws (SQLiteError) when the store refuses them,
    // leaving them pending.
    void save();
    // Deletes every stored row of the entity and those deriving from it, in one statement per table and
    // one transaction, straight in the store: the records in memory are not touched.
    void batchDelete(const QString& entity);
    // Forgets every record: they leave the context, with their values, and pending changes are dropped.
    void reset();

    // For CoreDataObject: a value of one of its records changed.
    void noteChanged(CoreDataObject* record);

private:
    struct RowKey {
        QString entity;
        qint64 row = 0;
        bool operator==(const RowKey&) const = default;
    };
    friend size_t qHash(const RowKey& key, size_t seed) { return qHashMulti(seed, key.entity, key.row); }

    std::shared_ptr<CoreDataObject> objectForRow(const QString& entity, qint64 row,
                                                 const SQLiteStatement& statement);
    void forget(const std::shared_ptr<CoreDataObject>& record);

    std::shared_ptr<const ManagedObjectModel> m_model;
    std::shared_ptr<SQLiteDatabase> m_store;
    QHash<QString, Factory> m_factories;
    QHash<RowKey, std::shared_ptr<CoreDataObject>> m_registered;
    QList<std::shared_ptr<CoreDataObject>> m_inserted;
    QList<std::shared_ptr<CoreDataObject>> m_updated;
    QList<std::shared_ptr<CoreDataObject>> m_deleted;
};

}  // namespace orv
