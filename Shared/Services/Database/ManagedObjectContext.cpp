/*
 * Maps records in memory to rows of SQLite tables and back, holding edits until save() writes
 * them. Rows read by fetch() pass through objectForRow(), which keeps one object per entity and
 * row number in m_registered, so repeated fetches share the same object and its unsaved values.
 * insert(), deleteObject() and noteChanged() run no SQL: they sort records into three pending
 * lists, which fetch() also consults and save() empties. Memory is brought in line with the store
 * after the commit, so a failed save leaves the lists as they were. addMissingTables() must have
 * run on a store lacking tables or columns, since the statements name every attribute's column.
 */
#include "Services/Database/ManagedObjectContext.h"

#include <QDateTime>

#include "Services/Database/CoreDataError.h"
#include "Services/Database/CoreDataObject.h"

namespace orv {

namespace {

using Type = ManagedObjectModel::AttributeType;

QString sqlName(const QString& identifier) {
    // Names come from a checked model (identifiers only); quoting keeps SQL keywords usable as names.
    return u'"' + identifier + u'"';
}

// Each table's own row number, beside the attributes' columns.
const QString& rowColumn() {
    static const QString column = sqlName(QStringLiteral("_pk"));
    return column;
}

// Turns an attribute's value into the form its column stores; save() uses it for writing and
// fetch() for its search value, so both sides of a comparison are encoded alike. The attribute's
// declared type decides, not the type the QVariant happens to hold.
SQLiteBinding bindingFor(const ManagedObjectModel::Attribute& attribute, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return SQLiteBinding::null();
    switch (attribute.type) {
        case Type::string:
            return SQLiteBinding(value.toString());
        case Type::integer:
            return SQLiteBinding(qint64(value.toLongLong()));
        case Type::real:
            return SQLiteBinding(value.toDouble());
        case Type::boolean:
            // Stored as 0 or 1, since SQLiteBinding deletes its bool constructor.
            return SQLiteBinding(value.toBool() ? 1 : 0);
        case Type::date:
            // Dates are compared in SQL as text, so one moment must give one string: 14:00 at
            // UTC+2 and 12:00 UTC both become a text ending in 12:00:00.000Z.
            return SQLiteBinding(value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    }
    return SQLiteBinding::null();
}

// The inverse of bindingFor(). An invalid QVariant means "no value", and objectForRow() then
// leaves the attribute out of the record's values.
QVariant columnValue(const ManagedObjectModel::Attribute& attribute, const SQLiteStatement& statement,
                     int column) {
    switch (attribute.type) {
        case Type::string:
            if (const auto text = statement.text(column)) return *text;
            return {};
        case Type::integer:
            if (const auto number = statement.integer(column)) return qint64(*number);
            return {};
        case Type::real:
            if (const auto number = statement.real(column)) return *number;
            return {};
        case Type::boolean:
            if (const auto number = statement.integer(column)) return *number != 0;
            return {};
        case Type::date:
            if (const auto text = statement.text(column)) {
                QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
                // Text that does not parse as a date counts as no value, so one bad cell does not
                // fail the whole fetch.
                if (date.isValid()) return date;
            }
            return {};
    }
    return {};
}

// BEGIN IMMEDIATE ... COMMIT, rolled back on every other way out.
class StoreWrite {
public:
    // IMMEDIATE takes the write lock at once, so a store busy with another writer fails here,
    // before any change is made. If this throws, the object was never constructed, its destructor
    // does not run, and no ROLLBACK is sent for a transaction that did not begin.
    explicit StoreWrite(SQLiteDatabase& database) : m_database(database) {
        m_database.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~StoreWrite() {
        if (m_committed) return;
        // The destructor may run while another exception is unwinding, and an exception leaving it
        // would end the program, so a failed ROLLBACK is swallowed and the first error reaches the
        // caller.
        try {
            m_database.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
    StoreWrite(const StoreWrite&) = delete;
    StoreWrite& operator=(const StoreWrite&) = delete;
    void commit() {
        m_database.exec(QStringLiteral("COMMIT"));
        // Set after COMMIT has succeeded: if COMMIT throws, the flag is still false and the
        // destructor rolls back.
        m_committed = true;
    }

private:
    SQLiteDatabase& m_database;
    bool m_committed = false;
};

}  // namespace

// The context must be owned by a shared_ptr: insert() and objectForRow() hand records a
// weak_from_this(), which is empty otherwise, and the records would then not know their context.
ManagedObjectContext::ManagedObjectContext(std::shared_ptr<const ManagedObjectModel> model,
                                           std::shared_ptr<SQLiteDatabase> store)
    : m_model(std::move(model)), m_store(std::move(store)) {}

// Creates a table with just its row number and then adds the attributes one by one, so new and
// older tables take the same path. Whatever exists is skipped, so the call can be repeated: a
// table with "_pk" and "id" under a model with "id" and "title" gets a single ALTER TABLE, for
// "title".
void ManagedObjectContext::addMissingTables() {
    for (const ManagedObjectModel::EntityRef& entity : m_model->entities()) {
        if (entity->isAbstract) continue;
        const QString table = sqlName(entity->name);
        // AUTOINCREMENT keeps SQLite from reusing the numbers of deleted rows. m_registered relies
        // on that: after batchDelete() removes row 1, its object may still be registered under 1,
        // and a new row given that number would be taken for it.
        m_store->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (") +
                      rowColumn() + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT)"));
        QStringList columns;
        // The table name is bound here as an ordinary value, so it goes in without the quotes that
        // sqlName() adds.
        SQLiteStatement info = m_store->prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        info.bind({entity->name});
        while (info.step()) columns.append(info.text(0).value_or(QString()));
        // Columns are added without a declared type, so SQLite keeps values as they were bound.
        // Rows already in the table read NULL there, which columnValue() reports as no value.
        for (const ManagedObjectModel::Attribute& attribute : entity->attributes)
            if (!columns.contains(attribute.name))
                m_store->exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") +
                              sqlName(attribute.name));
    }
}

void ManagedObjectContext::setFactory(const QString& entity, Factory factory) {
    m_factories.insert(entity, std::move(factory));
}

std::shared_ptr<CoreDataObject> ManagedObjectContext::makeObject(const QString& entity) const {
    ManagedObjectModel::EntityRef description = m_model->entity(entity);
    if (!description) return nullptr;
    // An entity with no registered factory gives an empty function, which the next line tests
    // before calling.
    const Factory factory = m_factories.value(entity);
    return factory ? factory(description) : std::make_shared<CoreDataObject>(description);
}

void ManagedObjectContext::insert(const std::shared_ptr<CoreDataObject>& record) {
    // A record marked deleted but not yet saved still has this context, so inserting it again is
    // ignored too.
    if (!record || record->context().get() == this) return;
    record->m_context = weak_from_this();
    // A record whose deletion was saved has left the context and may come back; the old mark would
    // hide its later changes from noteChanged().
    record->m_deleted = false;
    m_inserted.append(record);
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<CoreDataObject>& record) {
    if (!record || record->context().get() != this || record->m_deleted) return;
    // A record still waiting for its INSERT has no row to delete, so dropping it from the list is
    // enough.
    if (m_inserted.removeOne(record)) {
        forget(record);
        return;
    }
    // The row is about to go, so a pending UPDATE is pointless. The record stays in m_registered
    // until the save: a fetch that meets the row gets this same object and leaves it out because
    // of m_deleted, rather than building a fresh one.
    m_updated.removeOne(record);
    record->m_deleted = true;
    m_deleted.append(record);
}

bool ManagedObjectContext::hasChanges() const {
    return !m_inserted.isEmpty() || !m_updated.isEmpty() || !m_deleted.isEmpty();
}

void ManagedObjectContext::noteChanged(CoreDataObject* record) {
    // A new record without a row needs no note, because its INSERT takes the values it has at the
    // time of the save.
    if (!record->m_row || record->m_deleted) return;
    // The registry turns the raw pointer into the shared one the list needs. Comparing the two
    // also rejects a record that has a row number but is not the object registered for it.
    const auto registered = m_registered.value(RowKey{record->m_entity->name, *record->m_row});
    if (registered.get() == record && !m_updated.contains(registered)) m_updated.append(registered);
}

// Gives the one object for a stored row. The statement must stand on that row and select the row
// number first, then the attributes in the model's order, as fetch() does. A known object is
// returned untouched, so its unsaved values are not overwritten by the stored ones.
std::shared_ptr<CoreDataObject> ManagedObjectContext::objectForRow(const QString& entity, qint64 row,
                                                                   const SQLiteStatement& statement) {
    const RowKey key{entity, row};
    if (const auto known = m_registered.value(key)) return known;
    std::shared_ptr<CoreDataObject> record = makeObject(entity);
    const QList<ManagedObjectModel::Attribute>& attributes = record->m_entity->attributes;
    for (int i = 0; i < attributes.size(); ++i) {
        // Column 0 is the row number, hence i + 1: with attributes "id" and "title", "title" has
        // index 1 and is read from column 2.
        const QVariant value = columnValue(attributes[i], statement, i + 1);
        if (value.isValid()) record->m_values.insert(attributes[i].name, value);
    }
    record->m_row = row;
    record->m_context = weak_from_this();
    m_registered.insert(key, record);
    return record;
}

// Filters twice, because the WHERE clause sees stored values and `matches` sees those in memory.
// Say a stored title "a" was changed to "b" and not saved: a search for "a" reads the row but
// `matches` drops it, while a search for "b" misses the row and the record is found in m_updated.
QList<std::shared_ptr<CoreDataObject>> ManagedObjectContext::fetch(
    const QString& entity, const std::optional<std::pair<QString, QVariant>>& equals) {
    if (!m_model->entity(entity)) throw CoreDataError(QStringLiteral("No entity named %1").arg(entity));
    // The values in memory decide: a record changed but not saved matches by its new values.
    const auto matches = [&](const CoreDataObject& record) {
        return !equals || record.value(equals->first) == equals->second;
    };
    QList<std::shared_ptr<CoreDataObject>> found;
    const QStringList tables = m_model->concreteEntities(entity);
    for (const QString& table : tables) {
        const ManagedObjectModel::EntityRef description = m_model->entity(table);
        QStringList columns{rowColumn()};
        for (const ManagedObjectModel::Attribute& attribute : description->attributes)
            columns.append(sqlName(attribute.name));
        QString sql =
            QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM ") + sqlName(table);
        QList<SQLiteBinding> bindings;
        if (equals) {
            // Looked up per table so that the model's own spelling of the name goes into the SQL
            // and the attribute's type decides how the search value is bound.
            const ManagedObjectModel::Attribute* attribute = description->attribute(equals->first);
            if (!attribute)
                throw CoreDataError(QStringLiteral("%1 has no attribute named %2").arg(table, equals->first));
            sql += QStringLiteral(" WHERE ") + sqlName(attribute->name) + QStringLiteral(" = ?");
            bindings.append(bindingFor(*attribute, equals->second));
        }
        sql += QStringLiteral(" ORDER BY ") + rowColumn();
        SQLiteStatement statement = m_store->prepare(sql);
        statement.bind(bindings);
        while (statement.step()) {
            // The row number is the primary key and so not NULL, which is why it is dereferenced
            // unchecked.
            const std::shared_ptr<CoreDataObject> record =
                objectForRow(table, *statement.integer(0), statement);
            if (!record->m_deleted && matches(*record)) found.append(record);
        }
    }
    // Pending changes: records changed in memory so that they match now, and new ones.
    for (const auto& pending : {m_updated, m_inserted})
        for (const std::shared_ptr<CoreDataObject>& record : pending)
            if (tables.contains(record->m_entity->name) && matches(*record) && !found.contains(record))
                found.append(record);
    return found;
}

void ManagedObjectContext::save() {
    if (!hasChanges()) return;
    // Checked before the transaction opens: an abstract entity has no table, and the message here
    // is clearer than the engine's.
    for (const auto& record : m_inserted)
        if (record->m_entity->isAbstract)
            throw CoreDataError(
                QStringLiteral("%1 is abstract: its records cannot be stored").arg(record->m_entity->name));
    // New row numbers wait here until the commit. Set on the records at once, they would name rows
    // that a rollback had removed.
    QList<std::pair<std::shared_ptr<CoreDataObject>, qint64>> newRows;
    {
        StoreWrite transaction(*m_store);
        for (const auto& record : m_deleted)
            m_store
                ->prepare(QStringLiteral("DELETE FROM ") + sqlName(record->m_entity->name) +
                          QStringLiteral(" WHERE ") + rowColumn() + QStringLiteral(" = ?"))
                .run({SQLiteBinding(*record->m_row)});
        // Writes every attribute, not just the changed ones; a value the record lacks is bound as
        // NULL and so clears the column.
        for (const auto& record : m_updated) {
            const QList<ManagedObjectModel::Attribute>& attributes = record->m_entity->attributes;
            // With no attributes the SET list would be empty, which is not valid SQL.
            if (attributes.isEmpty()) continue;
            QStringList sets;
            QList<SQLiteBinding> bindings;
            for (const ManagedObjectModel::Attribute& attribute : attributes) {
                sets.append(sqlName(attribute.name) + QStringLiteral(" = ?"));
                bindings.append(bindingFor(attribute, record->m_values.value(attribute.name)));
            }
            // Bound last to meet the final "?": for "id" and "title" the statement has three
            // marks, two in SET and one in WHERE.
            bindings.append(SQLiteBinding(*record->m_row));
            m_store
                ->prepare(QStringLiteral("UPDATE ") + sqlName(record->m_entity->name) +
                          QStringLiteral(" SET ") + sets.join(u',') + QStringLiteral(" WHERE ") +
                          rowColumn() + QStringLiteral(" = ?"))
                .run(bindings);
        }
        for (const auto& record : m_inserted) {
            const QList<ManagedObjectModel::Attribute>& attributes = record->m_entity->attributes;
            QString sql = QStringLiteral("INSERT INTO ") + sqlName(record->m_entity->name);
            QList<SQLiteBinding> bindings;
            if (attributes.isEmpty()) {
                // SQLite accepts no empty column list, so a record without attributes takes this
                // form and still gets a row number.
                sql += QStringLiteral(" DEFAULT VALUES");
            } else {
                QStringList names;
                QStringList marks;
                for (const ManagedObjectModel::Attribute& attribute : attributes) {
                    names.append(sqlName(attribute.name));
                    marks.append(QStringLiteral("?"));
                    bindings.append(bindingFor(attribute, record->m_values.value(attribute.name)));
                }
                sql += QStringLiteral(" (") + names.join(u',') + QStringLiteral(") VALUES (") +
                       marks.join(u',') + u')';
            }
            m_store->prepare(sql).run(bindings);
            // Must be read before the next INSERT, which would replace the connection's last row
            // number.
            newRows.append({record, *m_store->queryInt(QStringLiteral("SELECT last_insert_rowid()"))});
        }
        transaction.commit();
    }
    // The commit has succeeded, so memory may now follow. A deleted record leaves the registry and
    // loses its context, which lets insert() accept it again.
    for (const auto& record : m_deleted) {
        m_registered.remove(RowKey{record->m_entity->name, *record->m_row});
        record->m_context.reset();
    }
    for (const auto& [record, row] : newRows) {
        record->m_row = row;
        // From here a fetch of the row finds this object, and noteChanged() can list its later
        // changes.
        m_registered.insert(RowKey{record->m_entity->name, row}, record);
    }
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
}

void ManagedObjectContext::batchDelete(const QString& entity) {
    if (!m_model->entity(entity)) throw CoreDataError(QStringLiteral("No entity named %1").arg(entity));
    // One transaction spans the tables, so a failure at the third also restores the first two.
    StoreWrite transaction(*m_store);
    for (const QString& table : m_model->concreteEntities(entity))
        m_store->exec(QStringLiteral("DELETE FROM ") + sqlName(table));
    transaction.commit();
}

// Cuts the link to the context alone; whoever still holds the record keeps its values.
void ManagedObjectContext::forget(const std::shared_ptr<CoreDataObject>& record) {
    record->m_context.reset();
}

void ManagedObjectContext::reset() {
    // Covers records that have a stored row. New ones are not registered until they are saved, so
    // the pending lists are walked as well; a record met in both is merely unlinked twice.
    for (const auto& record : m_registered) forget(record);
    for (const auto& list : {m_inserted, m_updated, m_deleted})
        for (const auto& record : list) forget(record);
    m_registered.clear();
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
}

}  // namespace orv
