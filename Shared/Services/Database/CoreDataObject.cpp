/*
 * Keeps a record's values in a hash by attribute name; setValue() converts each to the type its
 * entity gives it and tells the record's context of the change. Lookups and writes go through the
 * shared manager, which create() must have made first: without it a fetch finds nothing and a
 * write answers an error. insertOrUpdate() looks for a stored twin by identifier, then copies into
 * it or inserts this record. The Async forms run the same methods on the main thread and turn a
 * returned error back into a thrown one for the future.
 */
#include "Services/Database/CoreDataObject.h"

#include <QDateTime>
#include <QPromise>

#include "Services/Database/CoreDataError.h"
#include "Services/Database/CoreDataManager.h"
#include "utils/Dispatch.h"
#include "utils/Logger.h"

namespace orv {

namespace {

using Type = ManagedObjectModel::AttributeType;

// One log line of the store, with the operation's name as the function.
void logRecordLine(const QString& message, const char* function, int line) {
    qsw::Logger::log(message, QStringLiteral(__FILE__), line, QString::fromLatin1(function));
}

// Runs `work` on the main thread and answers through a future; the future is cancelled when the
// shared manager goes before the work's turn.
template <class R>
QFuture<R> onMainThread(std::function<R()> work) {
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    qsw::mainAsync(CoreDataManager::shared().get(), [promise, work = std::move(work)] {
        try {
            // A void result has no value for addResult(), so that call must not even be compiled
            // for it.
            if constexpr (std::is_void_v<R>) {
                work();
            } else {
                promise->addResult(work());
            }
        } catch (...) {
            // Whatever the work throws ends in the future; otherwise it would escape into the main
            // thread's event loop.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// The value in the type the model asks for, or nothing when it does not convert. Callers handle
// null values beforehand, so nothing here means a mismatch and not an absent value.
std::optional<QVariant> converted(const QVariant& value, Type type) {
    bool ok = true;
    switch (type) {
        case Type::string:
            if (value.typeId() != QMetaType::QString && !value.canConvert<QString>()) return std::nullopt;
            return value.toString();
        case Type::integer: {
            const qint64 number = value.toLongLong(&ok);
            if (!ok) return std::nullopt;
            // Stored as qint64 whatever integer type came in, so an int 42 and the text "42" end
            // up as the same kind of value.
            return number;
        }
        case Type::real: {
            const double number = value.toDouble(&ok);
            if (!ok) return std::nullopt;
            return number;
        }
        case Type::boolean:
            if (value.typeId() == QMetaType::Bool) return value.toBool();
            // A value of another type counts as a number: 0 is false and anything else true, so 2
            // becomes true. One that cannot be read as a number is refused.
            if (const qint64 number = value.toLongLong(&ok); ok) return number != 0;
            return std::nullopt;
        case Type::date: {
            const QDateTime date = value.toDateTime();
            if (!date.isValid()) return std::nullopt;
            return date;
        }
    }
    // The switch has no default, so a compiler can warn when an attribute type is added without a
    // case.
    return std::nullopt;
}

QString plainText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("nil");
    // Written in UTC, so the text does not depend on the value's own time zone: 14:30 at UTC+2
    // reads 12:30 with a "Z" at the end.
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    return value.toString();
}

}  // namespace

CoreDataObject::CoreDataObject(ManagedObjectModel::EntityRef entity) : m_entity(std::move(entity)) {}

CoreDataObject::~CoreDataObject() = default;

QString CoreDataObject::label() const {
    return QStringLiteral("<undefined>");
}

QVariant CoreDataObject::value(const QString& key) const {
    return m_values.value(key);
}

void CoreDataObject::setValue(const QString& key, const QVariant& value) {
    const ManagedObjectModel::Attribute* attribute = m_entity ? m_entity->attribute(key) : nullptr;
    if (!attribute)
        throw CoreDataError(
            QStringLiteral("%1 has no attribute named %2").arg(m_entity ? m_entity->name : QString(), key));
    if (!value.isValid() || value.isNull()) {
        // An absent value has no entry at all, which is why value() answers an invalid QVariant
        // for it.
        m_values.remove(key);
    } else {
        // Converted before the hash is touched, so a value of the wrong type throws and leaves the
        // old one in place.
        const std::optional<QVariant> typed = converted(value, attribute->type);
        if (!typed) throw CoreDataError(QStringLiteral("The value for %1 is not of its type").arg(key));
        m_values.insert(key, *typed);
    }
    // Told after the value is in place, and also when the new value equals the old. A record in no
    // context has nobody to tell.
    if (const auto owner = context()) owner->noteChanged(this);
}

QString CoreDataObject::coreDataAttrs() const {
    if (!m_entity || m_entity->name.isEmpty()) {
        logRecordLine(QStringLiteral("*** Entity name was nil"), "coreDataAttrs", __LINE__);
        return QString();
    }
    QString text = QStringLiteral("--\nEntity: ") + m_entity->name + QStringLiteral("\n\n");
    for (const ManagedObjectModel::Attribute& attribute : m_entity->attributes)
        text += attribute.name + QStringLiteral(": ") + plainText(value(attribute.name)) + u'\n';
    return text + QStringLiteral("--\n\n");
}

ManagedObjectContext* CoreDataObject::sharedContext() {
    const std::shared_ptr<CoreDataManager> manager = CoreDataManager::shared();
    // The bare pointer is good only as long as the manager lives. Use it within the call and do
    // not keep it, since a later create() replaces the shared manager.
    return manager ? manager->mainContext().get() : nullptr;
}

ManagedObjectModel::EntityRef CoreDataObject::sharedEntity(const QString& name) {
    ManagedObjectContext* context = sharedContext();
    return context ? context->model().entity(name) : nullptr;
}

std::shared_ptr<CoreDataObject> CoreDataObject::fetchFirst(const QString& entity, const QString& id) {
    if (entity.isEmpty()) {
        logRecordLine(QStringLiteral("*** Entity name was nil"), "fetch(id:)", __LINE__);
        return nullptr;
    }
    ManagedObjectContext* context = sharedContext();
    if (!context) return nullptr;
    try {
        const auto found = context->fetch(entity, std::pair{QStringLiteral("id"), QVariant(id)});
        return found.isEmpty() ? nullptr : found.first();
    } catch (const std::exception& error) {
        logRecordLine(QStringLiteral("*** fetch failed: ") + qsw::describe(error), "fetch(id:)", __LINE__);
        return nullptr;
    }
}

std::shared_ptr<CoreDataObject> CoreDataObject::findStoredTwin() const {
    std::shared_ptr<CoreDataObject> found = fetchFirst(m_entity ? m_entity->name : QString(), id());
    // Compares the exact classes, so a record of a derived class is no twin. fetch() is wider: its
    // dynamic cast accepts derived classes.
    if (found && typeid(*found) != typeid(*this)) return nullptr;
    return found;
}

CoreDataObject::InsertOrUpdateResult CoreDataObject::insertOrUpdate(bool save) {
    const std::shared_ptr<CoreDataManager> manager = CoreDataManager::shared();
    if (!manager || !manager->mainContext())
        return {nullptr, false,
                std::make_exception_ptr(CoreDataError(QStringLiteral("There is no object store.")))};
    InsertOrUpdateResult result;
    if (std::shared_ptr<CoreDataObject> found = findStoredTwin()) {
        // The stored record takes the values and this one is not inserted, so the caller should go
        // on with the result's record. Attributes absent here are cleared there too.
        CoreDataManager::copyAttributes(*found, *this);
        result = {found, false, nullptr};
    } else {
        // The record must already be owned by a shared_ptr, as make() gives it; otherwise
        // shared_from_this() throws.
        manager->mainContext()->insert(shared_from_this());
        result = {shared_from_this(), true, nullptr};
    }
    if (save) {
        // On a failed save the result holds only the error; the copy or insert above is not undone
        // here.
        if (std::exception_ptr error = manager->save()) return {nullptr, false, error};
    }
    return result;
}

QFuture<CoreDataObject::Stored> CoreDataObject::insertOrUpdateAsync(bool save) {
    // Holds the record until the work has run. Its values are read at that point, so a change made
    // after this call but before the work's turn is stored as well.
    std::shared_ptr<CoreDataObject> self = shared_from_this();
    return onMainThread<Stored>([self, save] {
        const InsertOrUpdateResult result = self->insertOrUpdate(save);
        // Thrown again so that onMainThread() catches it and fails the future.
        if (result.error) std::rethrow_exception(result.error);
        return Stored{result.record, result.inserted};
    });
}

std::exception_ptr CoreDataObject::deleteRecord(bool save) {
    const std::shared_ptr<CoreDataManager> manager = CoreDataManager::shared();
    if (!manager || !manager->mainContext())
        return std::make_exception_ptr(CoreDataError(QStringLiteral("There is no object store.")));
    manager->mainContext()->deleteObject(shared_from_this());
    // Null without `save` means only that no save was tried.
    return save ? manager->save() : nullptr;
}

QFuture<void> CoreDataObject::deleteAsync(bool save) {
    std::shared_ptr<CoreDataObject> self = shared_from_this();
    return onMainThread<void>([self, save] {
        if (std::exception_ptr error = self->deleteRecord(save)) std::rethrow_exception(error);
    });
}

std::shared_ptr<CoreDataObject> CoreDataObject::detachedCopy() const {
    if (!m_entity) return nullptr;
    ManagedObjectContext* context = sharedContext();
    // makeObject() gives the class registered for the entity. Without a shared context, or when
    // its model lacks the entity, only a plain CoreDataObject can be made.
    std::shared_ptr<CoreDataObject> copy = context && context->model().entity(m_entity->name)
                                               ? context->makeObject(m_entity->name)
                                               : std::make_shared<CoreDataObject>(m_entity);
    // A derived record whose class was not registered fails here, since the copy would be a plain
    // CoreDataObject and lose its class.
    if (!copy || typeid(*copy) != typeid(*this)) return nullptr;
    copy->m_entity = m_entity;
    // The values are already converted, so they are taken over whole without setValue(). The
    // context and row are left out, so the copy has no permanent ID.
    copy->m_values = m_values;
    return copy;
}

}  // namespace orv
