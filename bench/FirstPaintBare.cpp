// The reference of bench/first-paint: a bare Qt window of the main window's size that writes
// "ORVENNA-FIRST-PAINT" to standard error and quits once its first frame is painted.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (m_painted) return;
        m_painted = true;
        QTimer::singleShot(0, qApp, [] {
            std::fputs("ORVENNA-FIRST-PAINT slowest_paint_ms=0\n", stderr);
            std::fflush(stderr);
            QCoreApplication::quit();
        });
    }

private:
    bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(1160, 780);
    window.show();
    return app.exec();
}
