// Test entry point: a Qt application object lives on the main thread so tests can run its event
// loop; GUI suites get a QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <clocale>
#ifdef ORV_TEST_GUI
#include <QApplication>
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("ORV_TESTING", "1");
#ifdef ORV_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
