// Landlock's execute rules as the AI tools' fallback box uses them: programs run only beneath the
// executable paths, and a folder withheld beneath one of them (the programs' folder installed under
// /usr, or named as executable itself) runs nothing but the file named on its own, reached directly or
// through a link.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/ChildProcess.h"
#include "platform/LandlockSandbox.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

TEST(LandlockSandbox, AWithheldFolderRunsOnlyTheFileNamedOnItsOwn) {
    if (LandlockSandbox::abiVersion() < 1) GTEST_SKIP() << "this kernel has no Landlock";
    orvtest::TempDir root;
    for (const char* name : {"tools/tool", "programs/Orvenna", "programs/orvenna-mcp", "written/copy"}) {
        orvtest::writeFile(root.file(name), QStringLiteral("#!/bin/sh\necho %1\n").arg(name).toUtf8());
        QFile(root.file(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ASSERT_TRUE(QFile::link(root.file("programs/Orvenna"), root.file("tools/application")));

    LandlockSandbox::Rules rules;
    rules.readable = {"/"};
    // The root stands for /usr: the programs' folder lies beneath it. The tool's install may also
    // be the programs' folder itself (a user's ~/.local/bin holding both).
    rules.executable = {"/usr",
                        "/bin",
                        "/lib",
                        "/lib64",
                        root.path(),
                        root.file("programs"),
                        root.file("programs/orvenna-mcp")};
    rules.withheldFromExecuting = {root.file("programs"), root.file("written")};
    const auto sandbox = LandlockSandbox::make(rules, "test");
    ASSERT_TRUE(sandbox);

    ChildProcess::Options options;
    options.program = "/bin/sh";
    options.arguments = {
        "-c", QStringLiteral("cd '%1' && for p in tools/tool programs/Orvenna programs/orvenna-mcp "
                             "tools/application written/copy; do ./$p || echo \"no $p\"; done")
                  .arg(root.path())};
    options.environment.insert("PATH", "/usr/bin:/bin");
    options.error = ChildProcess::Stream::toOutput;
    options.box = std::make_shared<const ChildBox>(ChildBox{sandbox, -1, nullptr});
    ChildProcess child(options);
    QByteArray output;
    child.pump({[&](QByteArrayView bytes) { output.append(bytes); }, {}}, -1);
    child.waitForExit(-1);
    QStringList lines;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("no ") || !line.contains(' ')) lines.append(QString::fromUtf8(line));
    lines.removeAll(QString());
    EXPECT_EQ(lines, (QStringList{"tools/tool", "no programs/Orvenna", "programs/orvenna-mcp",
                                  "no tools/application", "no written/copy"}))
        << output.constData();
}

}  // namespace
