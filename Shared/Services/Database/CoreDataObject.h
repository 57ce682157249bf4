#pragma once
// The base of the records of an object store (CoreDataManager): a record of one entity of the model,
// identified by its text attribute "id", holding its attribute values by name. It finds itself by that
// identifier, inserts itself or updates the stored record with the same identifier, deletes itself,
// copies itself out of any context, and describes all its values as text. Every operation reaches the
// store through CoreDataManager::shared() and its main context.
//
// A record class names its entity and is registered with the manager so fetches make objects of it:
//
//   class Note : public CoreDataObject {
//   public:
//       static constexpr const char* entityName = "Note";
//       using CoreDataObject::CoreDataObject;
//   };
//   manager->registerRecordClass<Note>();
//   auto note = CoreDataObject::make<Note>(QStringLiteral("n1"), manager->mainContext().get());
//
// Values are QVariants converted to the attribute's type (string: QString, integer: qint64, double,
// boolean: bool, date: QDateTime); a null QVariant is an absent value. Setting a value of a name the
// entity lacks, or one that does not convert, throws CoreDataError; reading one gives an absent value.
//
// The plain operations run on the main thread, with the manager's context; the Async forms may be
// called from any thread: they move to the main thread and answer through a QFuture,
// which fails with the error (or is cancelled when the manager goes first). Records are shared
// (std::shared_ptr); the context holds the ones it knows.
#include <QFuture>
#include <QHash>
#include <QString>
#include <QVariant>
#include <exception>
#include <memory>
#include <optional>

#include "Services/Database/ManagedObjectContext.h"
#include "Services/Database/ManagedObjectModel.h"

namespace orv {

class CoreDataObject : public std::enable_shared_from_this<CoreDataObject> {
public:
    // The base class stands for no entity: a class-level fetch through it finds nothing.
    static constexpr const char* entityName = "";

    // The result of an insert-or-update: the record that now holds the values (absent on an error),
    // whether it was newly inserted, and the save error if any.
    struct InsertOrUpdateResult {
        std::shared_ptr<CoreDataObject> record;
        bool inserted = false;
        std::exception_ptr error;
    };
    using Stored = std::pair<std::shared_ptr<CoreDataObject>, bool>;

    explicit CoreDataObject(ManagedObjectModel::EntityRef entity);
    virtual ~CoreDataObject();
    CoreDataObject(const CoreDataObject&) = delete;
    CoreDataObject& operator=(const CoreDataObject&) = delete;

    // A record of class T for T's entity of the shared manager's model, inserted into `context` when
    // one is given; with an identifier, its "id" set. Null when there is no shared manager or the
    // model has no such entity.
    template <class T = CoreDataObject>
    static std::shared_ptr<T> make(ManagedObjectContext* insertInto, const QString& entity = T::entityName);
    template <class T = CoreDataObject>
    static std::shared_ptr<T> make(const QString& id, ManagedObjectContext* insertInto,
                                   const QString& entity = T::entityName);

    const ManagedObjectModel::EntityRef& entity() const { return m_entity; }
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    QString id() const { return value(QStringLiteral("id")).toString(); }
    void setId(const QString& id) { setValue(QStringLiteral("id"), id); }

    // Overridable; "<undefined>" here.
    virtual QString label() const;
    // "--\nEntity: <name>\n\n", then "<attribute>: <value>\n" for each attribute in the model's order
    // ("nil" for an absent value), then "--\n\n".
    QString coreDataAttrs() const;
    // False until the record is first saved (or when it was never in a store).
    bool hasPermanentID() const { return m_row.has_value(); }
    // The context the record is in, if any.
    std::shared_ptr<ManagedObjectContext> context() const { return m_context.lock(); }

    // The first stored record of T's entity whose "id" is `id`, when it is a T; absent otherwise.
    // A failed fetch is logged ("*** fetch failed: ...") and counts as none.
    template <class T>
    static std::shared_ptr<T> fetch(const QString& id);

    // Stores this record's values under its identifier: copied into the record found with it, or this
    // record inserted when none is; with `save`, then saved.
    virtual InsertOrUpdateResult insertOrUpdate(bool save);
    QFuture<Stored> insertOrUpdateAsync(bool save);
    // Deletes the record from the context; with `save`, saves and answers the save's error.
    std::exception_ptr deleteRecord(bool save);
    QFuture<void> deleteAsync(bool save);
    // A new record of the same entity and class, in no context, with all the values; null when the
    // entity's class is not this record's.
    std::shared_ptr<CoreDataObject> detachedCopy() const;

private:
    friend class ManagedObjectContext;
    static ManagedObjectContext* sharedContext();
    static std::shared_ptr<CoreDataObject> fetchFirst(const QString& entity, const QString& id);
    static ManagedObjectModel::EntityRef sharedEntity(const QString& name);
    // The record of this one's own class found under its identifier (insertOrUpdate's lookup).
    std::shared_ptr<CoreDataObject> findStoredTwin() const;

    ManagedObjectModel::EntityRef m_entity;
    QHash<QString, QVariant> m_values;
    std::weak_ptr<ManagedObjectContext> m_context;
    std::optional<qint64> m_row;
    bool m_deleted = false;
};

template <class T>
std::shared_ptr<T> CoreDataObject::make(ManagedObjectContext* insertInto, const QString& entity) {
    ManagedObjectModel::EntityRef description = sharedEntity(entity);
    if (!description) return nullptr;
    auto record = std::make_shared<T>(description);
    if (insertInto) insertInto->insert(record);
    return record;
}

template <class T>
std::shared_ptr<T> CoreDataObject::make(const QString& id, ManagedObjectContext* insertInto,
                                        const QString& entity) {
    std::shared_ptr<T> record = make<T>(nullptr, entity);
    if (!record) return nullptr;
    record->setId(id);
    if (insertInto) insertInto->insert(record);
    return record;
}

template <class T>
std::shared_ptr<T> CoreDataObject::fetch(const QString& id) {
    return std::dynamic_pointer_cast<T>(fetchFirst(QString::fromLatin1(T::entityName), id));
}

}  // namespace orv
