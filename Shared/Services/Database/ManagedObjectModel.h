#pragma once
// The data model of an object store, read from a JSON model file ("<name>.momd"): its entities, each
// with a name, an optional parent entity, whether it is abstract, and its attributes (name and type:
// "string", "integer", "double", "boolean" or "date"). An entity has its parent's attributes first,
// then its own. Records of the store derive from the entity "CoreDataObject", whose one attribute is
// "id" (string).
//
//   {"entities": [
//     {"name": "CoreDataObject", "abstract": true, "attributes": [{"name": "id", "type": "string"}]},
//     {"name": "Note", "parent": "CoreDataObject", "attributes": [{"name": "title", "type": "string"}]}
//   ]}
//
// Entity and attribute names become SQL table and column names, so each must be an identifier (a
// letter, then letters, digits or "_", not beginning "sqlite_"); a model breaking that or naming an
// unknown parent or type, repeating a name, or looping its parents, is refused as a whole.
//
// Immutable once loaded; safe to share between threads.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace orv {

class ManagedObjectModel {
public:
    enum class AttributeType { string, integer, real, boolean, date };

    struct Attribute {
        QString name;
        AttributeType type = AttributeType::string;
        bool operator==(const Attribute&) const = default;
    };

    struct Entity {
        QString name;
        std::optional<QString> parent;
        bool isAbstract = false;
        // The parent's attributes first, then the entity's own.
        QList<Attribute> attributes;
        const Attribute* attribute(const QString& name) const;
    };
    using EntityRef = std::shared_ptr<const Entity>;

    // Throws CoreDataError when the bytes are not a model (see above); its detail says why.
    static ManagedObjectModel fromJson(const QByteArray& bytes);
    // The same for a file; a file that cannot be read is refused as well.
    static ManagedObjectModel load(const QString& path);

    // In the model's order.
    const QList<EntityRef>& entities() const { return m_entities; }
    EntityRef entity(const QString& name) const;
    // The entity and all that derive from it, that have a table (not abstract): the entity first, the
    // others in the model's order.
    QStringList concreteEntities(const QString& name) const;
    bool derivesFrom(const QString& name, const QString& ancestor) const;

    // Whether the text may name an entity or an attribute.
    static bool isIdentifier(const QString& name);

private:
    QList<EntityRef> m_entities;
};

}  // namespace orv
