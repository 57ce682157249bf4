#include <gtest/gtest.h>

#include <QtGlobal>

#include "platform/ProgramInfo.h"
#include "support/TestSupport.h"
#include "utils/Logger.h"

namespace {

// Once a program has applied its conventions, Qt's own warnings and the utility library's console
// diagnostics pass the redactor like every log line.
TEST(ProgramInfo, QtWarningsAndDiagnosticsAreRedacted) {
    orv::ProgramInfo::applyProcessConventions();
    orvtest::StderrCapture capture;
    qWarning("refresh failed: Authorization: Bearer sekret-token-123");
    qsw::Logger::writeDiagnostic(QStringLiteral("*** UserDefaults: could not save, password=hunter2"));
    const QString text = capture.text();
    qInstallMessageHandler(nullptr);
    EXPECT_TRUE(text.contains(QStringLiteral("Qt: refresh failed"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("sekret-token-123"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2"))) << text.toStdString();
}

}  // namespace
