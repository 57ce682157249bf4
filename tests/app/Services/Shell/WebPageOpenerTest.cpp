// Web pages opened through the desktop's opener, with a stand-in xdg-open on PATH: a desktop
// without a browser, one with, one without the opener at all, and an owner gone before the answer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <memory>
#include <optional>

#include "app/Services/Shell/WebPageOpener.h"
#include "support/TestSupport.h"

namespace {

using orv::WebPageOpener;

// A PATH of one folder holding an xdg-open that runs `body`, and the file it touches once done.
struct StandInOpener {
    explicit StandInOpener(const QByteArray& body) {
        if (body.isEmpty()) return;
        const QString script = folder.file("xdg-open");
        orvtest::writeFile(script, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    orvtest::TempDir folder;
    orvtest::ScopedEnv path{"PATH", folder.path().toLocal8Bit()};
};

TEST(WebPageOpener, SaysWhyNoBrowserOpenedThePage) {
    const QUrl docs("https://orvenna.app/docs");
    struct Case {
        const char* name;
        QByteArray opener;
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {"no browser set up", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3",
         "No web browser opened https://orvenna.app/docs. The desktop said: no method available for opening "
         "'https://orvenna.app/docs'."},
        {"a browser that refused, silently", "exit 4", "No web browser opened https://orvenna.app/docs."},
        {"no opener installed", "",
         "No program to open web pages is installed (xdg-open, from the xdg-utils package). The page is "
         "https://orvenna.app/docs"},
        {"opened", "exit 0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInOpener opener(c.opener);
        QObject owner;
        std::optional<QString> problem;
        bool finished = false;
        WebPageOpener::open(docs, &owner, [&](const QString& text) { problem = text; });
        EXPECT_FALSE(problem) << "never inline";
        if (c.problem) {
            ASSERT_TRUE(orvtest::waitUntil([&] { return problem.has_value(); }));
            EXPECT_EQ(*problem, *c.problem);
        } else {
            // A success says nothing: wait for the opener to be gone.
            ASSERT_TRUE(orvtest::waitUntil([&] {
                finished = QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
                return finished;
            }));
            orvtest::drainEvents();
            EXPECT_FALSE(problem);
        }
    }

    // The owner gone before the opener answers: nothing is called.
    StandInOpener refusing("exit 3");
    auto owner = std::make_unique<QObject>();
    bool called = false;
    WebPageOpener::open(docs, owner.get(), [&](const QString&) { called = true; });
    owner.reset();
    ASSERT_TRUE(orvtest::waitUntil(
        [&] { return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); }));
    orvtest::drainEvents();
    EXPECT_FALSE(called);
}

}  // namespace
