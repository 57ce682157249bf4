// Screenshots of the timeline table for review (no pixel comparison): light, dark and at twice the
// scale, each rendered by a child process of this suite so the scale factor applies from start-up.
// They land in build/screenshots/timeline-light.png, -dark.png and -2x.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>

#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Aggregation/PeriodRow.h"
#include "app/Common/TimelineFixture.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "app/ViewControllers/Dashboard/TimelineTableController.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Dashboard/TimelineTableView.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

// The parent test hands the child its output path through this variable. Its presence is also what
// makes RenderOne run.
constexpr const char* kPathVariable = "ORV_TIMELINE_SCREENSHOT";
// The value "dark" gives the dark appearance; anything else, or no value, gives light.
constexpr const char* kAppearanceVariable = "ORV_TIMELINE_APPEARANCE";

// The folder is a sibling of the bundle folder: the macro is joined to the text at compile time,
// and cleanPath then removes the "..".
QString screenshotFolder() {
    return QDir::cleanPath(QStringLiteral(ORV_BUNDLE_DIR "/../screenshots"));
}

// Fixed dates, all before the fixed "today" of RenderOne, with a different event type for each.
QList<AppEvent> fixtureEvents() {
    using orvtest::timelineEvent;
    return {timelineEvent("2024-11-20", "Year in review post", EventType::blog),
            timelineEvent("2024-12-10", "Apps We Love", EventType::feature),
            timelineEvent("2025-01-15", "Price to $4.99", EventType::priceChange),
            timelineEvent("2025-02-24", "Spring sale", EventType::campaign),
            timelineEvent("2025-03-03", "2.0", EventType::version, QString("IOS")),
            timelineEvent("2025-03-05", "New screenshots", EventType::metadata)};
}

}  // namespace

// Renders one screenshot when run by the test below; skipped otherwise.
TEST(TimelineScreenshots, RenderOne) {
    if (!qEnvironmentVariableIsSet(kPathVariable)) GTEST_SKIP() << "run by WritesLightDarkAndDoubleScale";
    const Appearance appearance =
        qEnvironmentVariable(kAppearanceVariable) == "dark" ? Appearance::dark : Appearance::light;
    // Style, palette and icon fallback apply to the whole process and are set before the first
    // widget, so everything below is built with them. The child runs this test alone, so no other
    // test sees the change.
    orv::ApplicationStyle::install();
    QApplication::setPalette(ColorRoles::palette(appearance));
    SymbolIcons::installThemeFallback();

    // A fixed day instead of the clock keeps the rows, and so the pictures, the same whenever the
    // test is run.
    const QString today = "2025-03-12";
    const DailyMetricsByDay daily = orvtest::timelineDays(today, 420);
    const QList<AppEvent> events = fixtureEvents();
    // The controllers get settings in a temporary folder, so a user's saved choices cannot change
    // the picture. Folder and settings are declared before the controllers and therefore outlive
    // them.
    orvtest::TempDir dir;
    qsw::UserDefaults defaults(dir.file("app.defaults.json"));

    QWidget window;
    window.setWindowTitle("Timeline");
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(6);
    // One table of the picture. The rows are worked out when the list is built and kept, because
    // the selection below needs their count.
    struct Table {
        const char* caption;
        TimelineMode mode;
        TimelineSection section;
        QList<PeriodRow> rows;
        int height;
    };
    const QList<Table> tables = {
        {"By week \u2014 App Store", TimelineMode::weekly, TimelineSection::appStore,
         MetricsAggregator::weeklyRows(daily, events, 12, today), 300},
        {"By month \u2014 Sales", TimelineMode::monthly, TimelineSection::sales,
         MetricsAggregator::monthlyRows(daily, events, today), 280},
        {"By event \u2014 Usage", TimelineMode::byEvent, TimelineSection::usage,
         MetricsAggregator::eventRows(daily, events, today), 290},
    };
    // Keeps the controllers alive until the picture is taken; declared after the window, they are
    // destroyed before it.
    std::vector<std::unique_ptr<TimelineTableController>> controllers;
    for (const Table& t : tables) {
        auto* caption = new QLabel(QString::fromUtf8(t.caption));
        caption->setFont(uiFont(13, QFont::DemiBold));
        caption->setContentsMargins(14, 4, 0, 0);
        layout->addWidget(caption);
        // The reference points into the vector, so it holds only until the next emplace_back may
        // move the elements. It is not used beyond its own round.
        auto& controller = controllers.emplace_back(std::make_unique<TimelineTableController>(defaults));
        controller->setMode(t.mode);
        controller->setRows(t.rows);
        controller->setSection(t.section);
        controller->setVisibleColumns(TimelineColumnSpec::defaultColumns(t.section, false));
        controller->tableView()->setFixedHeight(t.height);
        layout->addWidget(controller->tableView());
    }
    // Set A on the newest full week, set B on the two weeks before it.
    const int weeks = int(tables[0].rows.size());
    // Spans are pairs of first and last row, both included. With 12 weekly rows, set A is row 10
    // alone and set B rows 8 and 9; row 11, the week of "today", is left out because it is not
    // over.
    controllers[0]->setSelectionSpans(std::pair{weeks - 2, weeks - 2}, std::pair{weeks - 4, weeks - 3});

    window.resize(1160, 950);
    window.show();
    // Lets the layout and the events posted by show() run before the window is grabbed.
    QApplication::processEvents();
    const QPixmap shot = window.grab();
    // The image format follows from the path's extension, so the parent's file names have to end
    // in .png.
    ASSERT_TRUE(shot.save(qEnvironmentVariable(kPathVariable)));
}

TEST(TimelineScreenshots, WritesLightDarkAndDoubleScale) {
    QDir().mkpath(screenshotFolder());
    struct Shot {
        const char* name;
        const char* appearance;
        const char* scale;
    };
    // Each shot needs a process of its own, since Qt reads QT_SCALE_FACTOR only when the
    // application starts.
    for (const Shot& shot : {Shot{"timeline-light.png", "light", "1"}, Shot{"timeline-dark.png", "dark", "1"},
                             Shot{"timeline-2x.png", "light", "2"}}) {
        const QString path = screenshotFolder() + "/" + shot.name;
        // Without this, a picture left from an earlier run would pass the checks below although
        // the child wrote nothing.
        QFile::remove(path);
        QProcess child;
        // Starts from this process's environment, so the child keeps settings such as the platform
        // plugin, and only then adds its own three.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kPathVariable, path);
        env.insert(kAppearanceVariable, shot.appearance);
        env.insert("QT_SCALE_FACTOR", shot.scale);
        child.setProcessEnvironment(env);
        // The child is this same program. The filter limits it to RenderOne, so it cannot come
        // back to this test and start children without end.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=TimelineScreenshots.RenderOne"});
        // False when the child could not start or took over a minute; the remaining shots are then
        // not made.
        ASSERT_TRUE(child.waitForFinished(60000));
        // A skipped test also exits with 0, so this alone does not prove that a picture was
        // written; the image is loaded as well.
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << shot.name;
        // A grabbed picture is in device pixels: 1160 wide at scale 1, and 2320 at scale 2.
        EXPECT_EQ(image.width(), 1160 * QByteArray(shot.scale).toInt()) << shot.name;
    }
}
