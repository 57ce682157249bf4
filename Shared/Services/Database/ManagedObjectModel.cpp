/*
 * Reads a JSON model into checked, flattened entity descriptions and answers questions about their
 * inheritance. The JSON is first decoded into plain Declared structures, whose parents and types
 * are still text; fromJson() then resolves the parent names, copies inherited attributes into each
 * entity and turns type names into enum values. Every problem found ends in refuse(), which
 * throws, so a caller gets a complete model or none. The lookups rely on those checks:
 * derivesFrom() can follow parents without guarding against loops, and concreteEntities() builds
 * on it.
 */
#include "Services/Database/ManagedObjectModel.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "Services/Database/CoreDataError.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

struct DeclaredAttribute {
    QString name;
    QString type;
    static DeclaredAttribute fromJson(const json::Object& object) {
        // The values fill the fields by position. Both are strings, so swapping them would compile
        // and silently exchange name and type.
        return {object.get<QString>(QStringLiteral("name")), object.get<QString>(QStringLiteral("type"))};
    }
    QJsonObject toJson() const { return {{QStringLiteral("name"), name}, {QStringLiteral("type"), type}}; }
};

struct DeclaredEntity {
    QString name;
    std::optional<QString> parent;
    bool isAbstract = false;
    QList<DeclaredAttribute> attributes;
    static DeclaredEntity fromJson(const json::Object& object) {
        // "parent", "abstract" and "attributes" may be left out, giving a root entity, a concrete
        // one and one with no attributes of its own.
        return {object.get<QString>(QStringLiteral("name")),
                object.getOptional<QString>(QStringLiteral("parent")),
                object.get<bool>(QStringLiteral("abstract"), false),
                object.get<QList<DeclaredAttribute>>(QStringLiteral("attributes"), {})};
    }
    QJsonObject toJson() const {
        QJsonObject object{
            {QStringLiteral("name"), name},
            {QStringLiteral("abstract"), isAbstract},
            {QStringLiteral("attributes"), json::Coder<QList<DeclaredAttribute>>::encode(attributes)}};
        // Written when there is one, so a root entity has no "parent" key, just as fromJson()
        // accepts it.
        if (parent) object.insert(QStringLiteral("parent"), *parent);
        return object;
    }
};

struct DeclaredModel {
    QList<DeclaredEntity> entities;
    static DeclaredModel fromJson(const json::Object& object) {
        return {object.get<QList<DeclaredEntity>>(QStringLiteral("entities"))};
    }
    QJsonObject toJson() const {
        return {{QStringLiteral("entities"), json::Coder<QList<DeclaredEntity>>::encode(entities)}};
    }
};

// Marked noreturn so that typeNamed() may end in a call to it without returning a value.
[[noreturn]] void refuse(const QString& why) {
    throw CoreDataError(QStringLiteral("Failed to initialize MOM"), why);
}

// Matches the exact lower-case names, so "String" is refused. The attribute's name is there for
// the error message.
ManagedObjectModel::AttributeType typeNamed(const QString& name, const QString& attribute) {
    using Type = ManagedObjectModel::AttributeType;
    if (name == u"string") return Type::string;
    if (name == u"integer") return Type::integer;
    if (name == u"double") return Type::real;
    if (name == u"boolean") return Type::boolean;
    if (name == u"date") return Type::date;
    refuse(QStringLiteral("attribute %1 has an unknown type").arg(attribute));
}

}  // namespace

// The pointer leads into this entity's own list: it holds as long as the entity lives and the list
// is not changed. fromJson() appends to the list while building, so it uses the result as a plain
// yes or no.
const ManagedObjectModel::Attribute* ManagedObjectModel::Entity::attribute(const QString& name) const {
    for (const Attribute& candidate : attributes)
        if (candidate.name == name) return &candidate;
    return nullptr;
}

// Requiring a letter first also rules out "_pk", so no attribute can clash with the row number
// column that ManagedObjectContext adds. SQLite reserves names beginning "sqlite_" in any letter
// case, hence the case-insensitive test.
bool ManagedObjectModel::isIdentifier(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch() && !name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive);
}

ManagedObjectModel ManagedObjectModel::fromJson(const QByteArray& bytes) {
    DeclaredModel declared;
    try {
        declared = json::decodeDocument<DeclaredModel>(bytes);
    } catch (const Error& error) {
        // Decoding errors are rethrown as CoreDataError, with the original description as the
        // detail, so callers handle one kind of failure.
        refuse(error.description());
    }
    // Filled in a pass of its own, so an entity may name a parent declared further down. The
    // pointers lead into declared.entities, which must not change while they are in use.
    QHash<QString, const DeclaredEntity*> byName;
    for (const DeclaredEntity& entity : declared.entities) {
        if (!isIdentifier(entity.name)) refuse(QStringLiteral("an entity name is not an identifier"));
        if (byName.contains(entity.name))
            refuse(QStringLiteral("entity %1 is declared twice").arg(entity.name));
        byName.insert(entity.name, &entity);
    }
    ManagedObjectModel model;
    for (const DeclaredEntity& declaredEntity : declared.entities) {
        // The line of parents, the entity last; a parent met twice is a loop.
        QList<const DeclaredEntity*> line{&declaredEntity};
        // Starts with the entity itself, so that naming itself as parent is caught. For A with
        // parent B and B with parent A, the walk from A adds B, then meets A again and refuses;
        // without this set it would not end.
        QSet<QString> seen{declaredEntity.name};
        while (line.first()->parent) {
            const DeclaredEntity* parent = byName.value(*line.first()->parent);
            if (!parent) refuse(QStringLiteral("entity %1 names an unknown parent").arg(line.first()->name));
            if (seen.contains(parent->name))
                refuse(QStringLiteral("entity %1 descends from itself").arg(parent->name));
            seen.insert(parent->name);
            // Prepending puts the root first, and line.first() is then the next entity whose
            // parent is looked up.
            line.prepend(parent);
        }
        auto entity = std::make_shared<Entity>();
        entity->name = declaredEntity.name;
        entity->parent = declaredEntity.parent;
        entity->isAbstract = declaredEntity.isAbstract;
        // Walks from the root down, so inherited attributes come first: "Note" under
        // "CoreDataObject" gets "id", then "title". ManagedObjectContext selects and reads its
        // columns in this order.
        for (const DeclaredEntity* level : line)
            for (const DeclaredAttribute& attribute : level->attributes) {
                if (!isIdentifier(attribute.name))
                    refuse(QStringLiteral("an attribute name of %1 is not an identifier").arg(level->name));
                // The list already holds the ancestors' attributes, so a child repeating a
                // parent's attribute is refused too; both would need the same column in the
                // child's table.
                if (entity->attribute(attribute.name))
                    refuse(QStringLiteral("attribute %1 of %2 is declared twice")
                               .arg(attribute.name, entity->name));
                entity->attributes.append({attribute.name, typeNamed(attribute.type, attribute.name)});
            }
        model.m_entities.append(entity);
    }
    return model;
}

ManagedObjectModel ManagedObjectModel::load(const QString& path) {
    QFile file(path);
    // A file that cannot be opened is reported like a malformed one, with the system's reason as
    // the detail.
    if (!file.open(QIODevice::ReadOnly)) refuse(file.errorString());
    return fromJson(file.readAll());
}

// Gives null for an unknown name, which callers use as the test for whether an entity exists.
ManagedObjectModel::EntityRef ManagedObjectModel::entity(const QString& name) const {
    for (const EntityRef& candidate : m_entities)
        if (candidate->name == name) return candidate;
    return nullptr;
}

// An entity counts as deriving from itself, and an unknown name derives from nothing. The walk
// ends because fromJson() has refused looping parents.
bool ManagedObjectModel::derivesFrom(const QString& name, const QString& ancestor) const {
    for (EntityRef at = entity(name); at; at = at->parent ? entity(*at->parent) : nullptr)
        if (at->name == ancestor) return true;
    return false;
}

QStringList ManagedObjectModel::concreteEntities(const QString& name) const {
    QStringList names;
    const EntityRef own = entity(name);
    if (!own) return names;
    if (!own->isAbstract) names.append(own->name);
    // The entity was handled above and derivesFrom() is true for it as well, so without the name
    // test it would be listed twice. For an abstract "CoreDataObject" with one child "Note", the
    // result is just "Note".
    for (const EntityRef& candidate : m_entities)
        if (candidate->name != name && !candidate->isAbstract && derivesFrom(candidate->name, name))
            names.append(candidate->name);
    return names;
}

}  // namespace orv
