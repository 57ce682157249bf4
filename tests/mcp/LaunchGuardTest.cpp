// Whether the server counts as started by the product: a token of the right form whose proof, in the
// runtime folder, is a plain file of our own user. Anything else standing at the proof's place (a
// folder, a FIFO, a link to a plain file) or no proof at all makes it a client like any other.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "Services/AI/MCPServerWiring.h"
#include "mcp/LaunchGuard.h"
#include "support/TestSupport.h"

namespace {

using orv::MCPServerWiring;
using orv::mcp::LaunchGuard;

TEST(LaunchGuard, OnlyAPlainFileOfOursAtTheProofsPlaceCounts) {
    const QString token = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* name;
        // Puts something at the proof's path.
        std::function<void(const QString& proof, const QString& folder)> plant;
        bool launched;
    };
    const Case cases[] = {
        {"a plain file", [](const QString& proof, const QString&) { orvtest::writeFile(proof, "run"); },
         true},
        {"nothing", [](const QString&, const QString&) {}, false},
        {"a folder", [](const QString& proof, const QString&) { QDir().mkpath(proof); }, false},
        {"a FIFO",
         [](const QString& proof, const QString&) { ASSERT_EQ(::mkfifo(qPrintable(proof), 0600), 0); },
         false},
        {"a link to a plain file",
         [](const QString& proof, const QString& folder) {
             orvtest::writeFile(folder + "/elsewhere", "run");
             ASSERT_TRUE(QFile::link(folder + "/elsewhere", proof));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::TempDir runtime;
        const QString proof = MCPServerWiring::launchProofPath(runtime.path(), token);
        c.plant(proof, runtime.path());
        QProcessEnvironment environment;
        environment.insert(QString::fromLatin1(MCPServerWiring::launchTokenVariable), token);
        EXPECT_EQ(LaunchGuard::isLaunchedByOrvenna(environment, runtime.path()), c.launched);
        // A token not of the form is refused before it names a path.
        environment.insert(QString::fromLatin1(MCPServerWiring::launchTokenVariable), "../" + token);
        EXPECT_FALSE(LaunchGuard::isLaunchedByOrvenna(environment, runtime.path()));
    }
}

}  // namespace
