// The object store on real SQLite files in a temporary folder: how it is found and opened (and every way
// that fails), records found, inserted, updated and deleted by identifier, batch deletes against the
// records held in memory, and automatic migration to a model that adds an attribute.
#include <gtest/gtest.h>

#include <QFutureWatcher>

#include "Services/Database/CoreDataError.h"
#include "Services/Database/CoreDataManager.h"
#include "platform/AppLog.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

using orv::CoreDataManager;
using orv::CoreDataObject;

// The record class for the Note entity. It has to be registered with a manager before fetched rows
// can come back as this type, which open() does.
class Note : public CoreDataObject {
public:
    // Has to match the entity's name in kModel.
    static constexpr const char* entityName = "Note";
    using CoreDataObject::CoreDataObject;
    QString label() const override { return value("title").toString(); }
};

// Note and Tag inherit id from the abstract parent, which counts as an entity too, so the model
// has three. The migration test edits this text by searching for the stars attribute as spelled
// here, so a change of spacing must be made there as well.
const QByteArray kModel = R"({"entities": [
    {"name": "CoreDataObject", "abstract": true, "attributes": [{"name": "id", "type": "string"}]},
    {"name": "Note", "parent": "CoreDataObject",
     "attributes": [{"name": "title", "type": "string"}, {"name": "stars", "type": "integer"}]},
    {"name": "Tag", "parent": "CoreDataObject", "attributes": [{"name": "name", "type": "string"}]}
]})";

class ObjectStore : public ::testing::Test {
protected:
    // Lays out only the Models bundle, inside the app's resources. No store file exists yet, so
    // each test starts with an empty store.
    void SetUp() override {
        orvtest::writeFile(folder.file("app/resources/Models.bundle/Notes.momd"), kModel);
        // The order matters: bundles are looked for in the app's resources first, then in the
        // library's, then in the app folder.
        locations.bundleSearchFolders = {folder.file("app/resources"), folder.file("library"),
                                         folder.file("app")};
        locations.mainBundleResources = folder.file("app/resources");
        locations.documents = folder.file("documents");
    }

    // The store name is fixed while the model can be chosen, so opening a second time within a
    // test reaches the same file, if need be with another model.
    std::shared_ptr<CoreDataManager> open(const QString& model = QStringLiteral("Notes")) {
        auto manager = CoreDataManager::create(model, QStringLiteral("notes.sqlite"),
                                               QStringLiteral("Models"), {}, locations);
        manager->registerRecordClass<Note>();
        return manager;
    }

    std::shared_ptr<Note> note(const QString& id, const QString& title, int stars = 0) {
        // Made without a context, so the record is in no store until insertOrUpdate() puts it
        // there.
        auto record = CoreDataObject::make<Note>(id, nullptr);
        record->setValue("title", title);
        record->setValue("stars", stars);
        return record;
    }

    // Gives the message of a CoreDataError, or a text that equals none of the expected messages
    // when nothing was thrown. Other exceptions pass through and fail the test.
    static QString failure(const std::function<void()>& make) {
        try {
            make();
        } catch (const orv::CoreDataError& error) {
            return error.description();
        }
        return QStringLiteral("(made)");
    }

    orvtest::TempDir folder;
    CoreDataManager::Locations locations;
};

TEST_F(ObjectStore, FindingAndOpeningFailWithTheirMessages) {
    // Holding the pointer keeps an earlier manager alive, so the comparison at the end is with a
    // live object and not with a reused address.
    const std::shared_ptr<CoreDataManager> before = CoreDataManager::shared();
    // Takes the locations by value, so a case can pass an altered set without touching the
    // fixture's.
    const auto withLocations = [&](CoreDataManager::Locations where, std::optional<QString> bundle,
                                   const QString& model = QStringLiteral("Notes")) {
        return failure([&] { CoreDataManager::create(model, "notes.sqlite", bundle, {}, where); });
    };
    EXPECT_EQ(withLocations(locations, QStringLiteral("Elsewhere")), "unable to find bundle named Elsewhere");
    // Here the bundle is found and the model file is not, so the message differs from the one for
    // an absent bundle.
    EXPECT_EQ(withLocations(locations, QStringLiteral("Models"), "Missing"),
              "Failed to locate DataModel in app bundle");
    // Without a bundle name the model is looked for in the main resources themselves, and
    // Notes.momd lies one level down in Models.bundle.
    EXPECT_EQ(withLocations(locations, std::nullopt), "Failed to locate DataModel in app bundle");
    CoreDataManager::Locations noDocuments = locations;
    noDocuments.documents.reset();
    EXPECT_EQ(withLocations(noDocuments, QStringLiteral("Models")), "Failed to resolve documents directory");

    // A model whose names would change the SQL, or that is not a model at all.
    orvtest::writeFile(folder.file("app/resources/Models.bundle/Evil.momd"),
                       R"({"entities": [{"name": "a\"; DROP TABLE x; --", "attributes": []}]})");
    // The same attempt through an attribute name: its quote would end the quoted column name
    // early.
    orvtest::writeFile(
        folder.file("app/resources/Models.bundle/Column.momd"),
        R"({"entities": [{"name": "Note", "attributes": [{"name": "x\" TEXT); --", "type": "string"}]}]})");
    // Each entity names the other as its parent, so a walk up the parents would not end unless the
    // loop is noticed.
    orvtest::writeFile(folder.file("app/resources/Models.bundle/Looped.momd"),
                       R"({"entities": [{"name": "A", "parent": "B"}, {"name": "B", "parent": "A"}]})");
    orvtest::writeFile(folder.file("app/resources/Models.bundle/Garbage.momd"), "not json");
    // All four give the same message, so the model's name is added to tell which one failed.
    for (const char* model : {"Evil", "Column", "Looped", "Garbage"})
        EXPECT_EQ(withLocations(locations, QStringLiteral("Models"), QString::fromLatin1(model)),
                  "Failed to initialize MOM")
            << model;

    // A store file that is no database.
    orvtest::writeFile(folder.file("documents/notes.sqlite"), QByteArray(4096, 'x'));
    // Only the start is compared, as the cause follows it. This case comes last because the bad
    // file stays in the documents folder and would meet any later create().
    EXPECT_TRUE(
        withLocations(locations, QStringLiteral("Models")).startsWith("Failed to add persistent store: "));
    EXPECT_EQ(CoreDataManager::shared(), before);  // nothing made on any failure
}

TEST_F(ObjectStore, TheNewestManagerIsSharedAndBundlesAreFoundInOrder) {
    // Only in the second place (the library's own resources).
    orvtest::writeFile(folder.file("library/Shelf.bundle/Notes.momd"), kModel);
    // Shelf exists only in the second folder, so finding it shows that the search goes on after a
    // miss in the first.
    EXPECT_EQ(CoreDataManager::findBundle("Shelf", locations), folder.file("library/Shelf.bundle"));
    EXPECT_EQ(CoreDataManager::findBundle("Models", locations), folder.file("app/resources/Models.bundle"));

    struct Recorder : orv::CoreDataManagerDelegate {
        QString storeURL;
        void willAddPersistentStore(const orv::ManagedObjectModel& model, const QString& url) override {
            EXPECT_EQ(model.entities().size(), 3);
            // Holds because this is the first store opened in the test's folder. A second manager
            // would find the file already there.
            EXPECT_FALSE(QFileInfo::exists(url));  // told before the store opens
            storeURL = url;
        }
    };
    // The test keeps a pointer of its own so that it can read the recorded path after create()
    // returns.
    auto delegate = std::make_shared<Recorder>();
    auto first =
        CoreDataManager::create("Notes", "notes.sqlite", QStringLiteral("Shelf"), delegate, locations);
    EXPECT_EQ(delegate->storeURL, folder.file("documents/notes.sqlite"));
    // The first manager is still alive here, and the newer one takes over as the shared one all
    // the same.
    auto second = open();
    EXPECT_EQ(CoreDataManager::shared(), second);
    EXPECT_EQ(second->save(), nullptr);  // nothing pending: fine
}

TEST_F(ObjectStore, InsertOrUpdateFindsTheRecordByItsIdentifier) {
    auto manager = open();
    auto first = note("n1", "First", 3);
    EXPECT_FALSE(first->hasPermanentID());
    // The argument asks for a save as well, and that save is what gives the record its permanent
    // ID.
    const CoreDataObject::InsertOrUpdateResult inserted = first->insertOrUpdate(true);
    EXPECT_EQ(inserted.record, first);
    EXPECT_TRUE(inserted.inserted);
    EXPECT_EQ(inserted.error, nullptr);
    EXPECT_TRUE(first->hasPermanentID());

    // A second record with the same identifier copies its values into the first and stays out.
    auto again = note("n1", "Renamed", 5);
    const CoreDataObject::InsertOrUpdateResult updated = again->insertOrUpdate(true);
    // The result names the record that is really in the store, not the one the call was made on,
    // so a caller has to go on with result.record.
    EXPECT_EQ(updated.record, first);
    EXPECT_FALSE(updated.inserted);
    EXPECT_EQ(again->context(), nullptr);
    EXPECT_EQ(first->value("title"), "Renamed");
    EXPECT_EQ(CoreDataObject::fetch<Note>("n1")->value("stars"), 5);
    EXPECT_EQ(CoreDataObject::fetch<Note>("none"), nullptr);
    EXPECT_EQ(CoreDataObject::fetch<Note>("n1")->label(), "Renamed");

    // A fetch that fails (the table is gone) is logged and leads to an insert, whose save then fails.
    manager->mainContext()->store().exec("DROP TABLE \"Note\"");
    // Started after the table is dropped and before the insert, so it holds the messages of the
    // failing call.
    orvtest::LogCapture log;
    const CoreDataObject::InsertOrUpdateResult lost = note("n2", "Lost")->insertOrUpdate(true);
    // A failed save gives back no record, only the error, even though the record stays pending in
    // the context.
    EXPECT_EQ(lost.record, nullptr);
    EXPECT_NE(lost.error, nullptr);
    EXPECT_TRUE(log.text().contains("*** fetch failed: ")) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("*** failure to save context: "));
    EXPECT_TRUE(manager->mainContext()->hasChanges());  // kept, unsaved
}

TEST_F(ObjectStore, DescriptionsCopiesAndDeletes) {
    auto manager = open();
    auto blank = CoreDataObject::make<Note>(nullptr);
    // The inherited id comes first, then the entity's own attributes in the order of the model.
    // Attributes without a value print as nil.
    EXPECT_EQ(blank->coreDataAttrs(), "--\nEntity: Note\n\nid: nil\ntitle: nil\nstars: nil\n--\n\n");
    // The qualified name bypasses Note's override, which would return the title.
    EXPECT_EQ(blank->CoreDataObject::label(), "<undefined>");
    // Values are checked against the model when they are set, not at the save: first a name the
    // entity does not have, then text that is no integer.
    EXPECT_THROW(blank->setValue("colour", "red"), orv::CoreDataError);
    EXPECT_THROW(blank->setValue("stars", "many"), orv::CoreDataError);

    auto stored = note("n1", "Kept", 2);
    stored->insertOrUpdate(true);
    const auto copy = stored->detachedCopy();
    ASSERT_TRUE(copy);
    // The copy keeps the class of the original and does not fall back to the base record.
    EXPECT_TRUE(std::dynamic_pointer_cast<Note>(copy));
    EXPECT_EQ(copy->coreDataAttrs(), stored->coreDataAttrs());
    EXPECT_EQ(copy->context(), nullptr);
    EXPECT_FALSE(copy->hasPermanentID());

    // Deleted without saving: gone from the context only, until a save stores it.
    EXPECT_EQ(stored->deleteRecord(false), nullptr);
    // The fetch already respects the pending delete, while the SQL count below goes straight to
    // the table and still finds the row.
    EXPECT_EQ(CoreDataObject::fetch<Note>("n1"), nullptr);
    EXPECT_EQ(manager->mainContext()->store().queryInt("SELECT count(*) FROM \"Note\""), 1);
    EXPECT_EQ(manager->save(), nullptr);
    EXPECT_EQ(manager->mainContext()->store().queryInt("SELECT count(*) FROM \"Note\""), 0);

    // printAllObjects writes to standard error, never to standard output, through the log's
    // redaction, which every program installs at start and which puts each record on one line.
    orv::AppLog::installLogFilter();
    note("n2", "Printed")->insertOrUpdate(true);
    // Capture begins after the insert, so the text holds only what printing writes.
    orvtest::StderrCapture printed;
    manager->printAllObjects();
    // The line breaks of coreDataAttrs() have become spaces, and stars is 0 from the default
    // argument of note().
    EXPECT_TRUE(printed.text().contains("-- Entity: Note id: n2 title: Printed stars: 0 --"))
        << printed.text().toStdString();
}

TEST_F(ObjectStore, BatchDeletesWorkInTheStoreAndResetForgets) {
    auto manager = open();
    auto kept = note("n1", "In memory");
    kept->insertOrUpdate(true);
    // Tag has no record class of its own, so the base class is used with the entity named. Giving
    // a context makes the record pending there, and the save below writes it.
    auto tag = CoreDataObject::make<CoreDataObject>("t1", manager->mainContext().get(), "Tag");
    EXPECT_EQ(manager->save(), nullptr);

    manager->deleteAllObjects("Note");
    EXPECT_EQ(manager->mainContext()->store().queryInt("SELECT count(*) FROM \"Note\""), 0);
    EXPECT_EQ(manager->mainContext()->store().queryInt("SELECT count(*) FROM \"Tag\""), 1);
    // The record held in memory is untouched by the batch delete.
    EXPECT_EQ(kept->value("title"), "In memory");
    // The context still holds the record although its row is gone, so after a batch delete memory
    // and store can disagree until reset().
    EXPECT_EQ(kept->context(), manager->mainContext());

    orvtest::LogCapture log;
    // A name the model does not know is logged and does not throw.
    manager->deleteAllObjects("Nothing");
    EXPECT_TRUE(log.text().contains("*** deleteAll() failed with ")) << log.text().toStdString();

    manager->reset();  // every record of the parent entity, and the context forgets
    // Tag is a child of the parent entity, so its rows go too, although its name was not given.
    EXPECT_EQ(manager->mainContext()->store().queryInt("SELECT count(*) FROM \"Tag\""), 0);
    EXPECT_EQ(kept->context(), nullptr);
    EXPECT_EQ(tag->context(), nullptr);
    EXPECT_EQ(CoreDataObject::fetch<Note>("n1"), nullptr);
}

TEST_F(ObjectStore, OpeningANewerModelAddsColumnsAndKeepsRows) {
    {
        // The manager is a local of this block, so this pointer to it is dropped before the file
        // is opened again. The row is saved by then.
        auto manager = open();
        note("n1", "Old row", 4)->insertOrUpdate(true);
    }
    QByteArray newer = kModel;
    // The text has to match kModel exactly. Otherwise replace() changes nothing, and setting done
    // further down would throw for an unknown attribute.
    newer.replace(R"({"name": "stars", "type": "integer"})",
                  R"({"name": "stars", "type": "integer"}, {"name": "done", "type": "boolean"})");
    orvtest::writeFile(folder.file("app/resources/Models.bundle/Notes2.momd"), newer);
    // Another model name with the same store file, which is what sets off the migration.
    auto manager = open("Notes2");
    const auto old = CoreDataObject::fetch<Note>("n1");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->value("title"), "Old row");
    // The old row has no value in the added column and reads back as an invalid QVariant, not as
    // false.
    EXPECT_FALSE(old->value("done").isValid());
    old->setValue("done", true);
    EXPECT_EQ(manager->save(), nullptr);
    // Read by SQL to show that the new column is really in the table. True is stored as 1.
    EXPECT_EQ(manager->mainContext()->store().queryInt("SELECT \"done\" FROM \"Note\""), 1);
}

TEST_F(ObjectStore, AwaitableFormsRunOnTheMainThread) {
    auto manager = open();
    // The work is queued for the main thread, which is the thread of this test, so it can run only
    // once waitUntil() lets events through.
    QFuture<CoreDataObject::Stored> stored = note("n1", "Later")->insertOrUpdateAsync(true);
    EXPECT_FALSE(stored.isFinished());  // never inline
    ASSERT_TRUE(orvtest::waitUntil([&] { return stored.isFinished(); }));
    EXPECT_TRUE(stored.result().second);

    QFuture<void> deleted = stored.result().first->deleteAsync(true);
    ASSERT_TRUE(orvtest::waitUntil([&] { return deleted.isFinished(); }));
    EXPECT_EQ(manager->mainContext()->store().queryInt("SELECT count(*) FROM \"Note\""), 0);

    manager->mainContext()->store().exec("DROP TABLE \"Note\"");
    // Leaves a pending record in the context. With nothing pending, the save would succeed even
    // with the table gone.
    CoreDataObject::make<Note>("n2", manager->mainContext().get());
    QFuture<void> saved = manager->saveOnMainThread();
    ASSERT_TRUE(orvtest::waitUntil([&] { return saved.isFinished(); }));
    // The future finishes on failure too, so being finished proves nothing. The error comes out as
    // an exception when it is waited for, whereas save() returns it.
    EXPECT_THROW(saved.waitForFinished(), orv::Error);
}

}  // namespace
