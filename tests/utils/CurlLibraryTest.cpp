// A machine without libcurl, or with a broken one: a transfer fails with a transport error that says
// so, and nothing crashes. The check runs in a child of this test program whose library path puts an
// unusable libcurl.so.4 first.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "support/TestSupport.h"
#include "utils/CurlTransfer.h"
#include "utils/TransportError.h"

namespace orvtest {
namespace {

constexpr const char* innerFlag = "ORV_CURL_LIBRARY_INNER";

TEST(CurlLibrary, InnerWithoutAUsableLibrary) {
    if (!qEnvironmentVariableIsSet(innerFlag)) GTEST_SKIP() << "runs in a child with a broken libcurl";
    for (int attempt = 0; attempt < 2; ++attempt) {  // a second transfer tries again and fails alike
        try {
            qsw::CurlTransfer::perform(qsw::URLRequest(QUrl(QStringLiteral("http://127.0.0.1:9/"))));
            ADD_FAILURE() << "the transfer ran without libcurl";
        } catch (const qsw::TransportError& error) {
            EXPECT_EQ(error.description(), QStringLiteral("The HTTP engine could not start."));
            EXPECT_TRUE(error.userInfo()
                            .value(QLatin1String(qsw::TransportError::detailKey))
                            .toString()
                            .contains(QStringLiteral("libcurl.so.4")));
        }
    }
}

TEST(CurlLibrary, ATransferWithoutAUsableLibraryFailsWithATransportError) {
    TempDir libraries;
    QFile broken(libraries.file("libcurl.so.4"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(innerFlag, "1");
    environment.insert("LD_LIBRARY_PATH", libraries.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=CurlLibrary.InnerWithoutAUsableLibrary"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
}  // namespace orvtest
