// The painted parts of the Insights tab and the report views, offscreen: confetti's pieces and
// claims, card heights, charts that meet odd input, the banner palette on tiny icons, and the report
// document (title rule, separators, fallbacks, reserved highlights, nothing fetched from outside).
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QProcess>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>

#include "Model/Reports/ReportHighlights.h"
#include "app/Models/Common/UIState.h"
#include "app/ViewControllers/Reports/ReportExporter.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/UndrawnAttachment.h"
#include "app/Views/Insights/ConfettiView.h"
#include "app/Views/Insights/InsightCardView.h"
#include "app/Views/Insights/InsightChartView.h"
#include "app/Views/Reports/ReportBannerPalette.h"
#include "app/Views/Reports/ReportDocument.h"
#include "app/Views/Reports/ReportHighlightsView.h"
#include "app/Views/Reports/ReportTextDocument.h"
#include "platform/JsonCoding.h"
#include "support/InsightBuilders.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orv::ConfettiView;
using orv::ReportDocument;

// Paints equal upright stripes on a 16 × 16 picture, so naming a colour twice doubles its area.
// Four colours get 4 columns each; with a number that does not divide 16, the columns left over on
// the right stay transparent.
QImage icon(std::initializer_list<QColor> colors) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    int x = 0;
    for (const QColor& color : colors) {
        for (int y = 0; y < 16; ++y)
            for (int i = 0; i < 16 / int(colors.size()); ++i) image.setPixelColor(x + i, y, color);
        x += 16 / int(colors.size());
    }
    return image;
}

// Writes the block through the model's own JSON, so the test text follows the format that the
// document reads. The single item sets no metric and keeps its default.
QString highlightsBlock() {
    orv::ReportHighlights h;
    h.currency = "USD";
    h.priorLabel = "Feb 24 – Mar 2";
    h.cadence = orv::ReportCadence::weekly;
    orv::ReportHighlights::Item downloads;
    downloads.value = 1234;
    downloads.prior = 1100;
    h.items = {downloads};
    return "```orvenna-highlights\n" + QString::fromUtf8(orv::json::writeDocument(h.toJson(), false)) +
           "\n```";
}

// A chart with one point, written out by hand. Its title matters: the document falls back to it
// when the chart cannot be drawn.
const QString kChart = QStringLiteral(
    "```orvenna-chart\n"
    R"({"currency":"USD","kind":"bar","metric":"downloads","points":[{"label":"Mon","value":3}],"title":"Downloads","valueKind":"count","version":1})"
    "\n```");

}  // namespace

TEST(Confetti, PiecesFollowTheirSeedExactly) {
    EXPECT_EQ(ConfettiView::seedValue(""), 0xcbf29ce484222325ULL);
    const auto pieces = ConfettiView::pieces("");
    // The pinned figures hold the whole way from seed to pieces, so any change to how a piece's
    // fields are worked out shows here. The tolerances match the digits that are written down.
    ASSERT_EQ(pieces.size(), 26);
    EXPECT_NEAR(pieces[0].x, 0.763695, 1e-6);
    EXPECT_NEAR(pieces[0].drift, -17.4922, 1e-4);
    EXPECT_NEAR(pieces[0].delay, 0.182111, 1e-6);
    EXPECT_NEAR(pieces[0].size, 5.86712, 1e-5);
    EXPECT_NEAR(pieces[0].spins, 1.98775, 1e-5);
    EXPECT_EQ(pieces[0].color, 5);
    EXPECT_TRUE(pieces[0].isRectangle);
    // Compared exactly: the same seed gives the same pieces on every call, with no state kept from
    // one call to the next.
    EXPECT_EQ(ConfettiView::pieces("weeklyDownloadGrowth||2025-03-01")[3].x,
              ConfettiView::pieces("weeklyDownloadGrowth||2025-03-01")[3].x);

    // A piece with delay 0.5 shows from 1.2 s on and has faded at 2.4 s; at p = 0.85 it is half seen.
    ConfettiView::Piece late;
    late.delay = 0.5;
    late.size = 6;
    // The start is the delay times 2.4 s, here 0.5 × 2.4 = 1.2 s, so the two times lie just before
    // and just after it. No frame means that there is nothing to draw.
    EXPECT_FALSE(ConfettiView::frame(late, 1.19, {100, 100}));
    EXPECT_TRUE(ConfettiView::frame(late, 1.21, {100, 100}));
    EXPECT_FALSE(ConfettiView::frame(late, 2.4, {100, 100}));
    // The very first moment has no frame either.
    EXPECT_FALSE(ConfettiView::frame(ConfettiView::Piece{}, 0, {100, 100}));
    EXPECT_NEAR(ConfettiView::opacity(0.85), 0.5, 1e-12);
}

// Each view asks the claim whether it may play. The answers are kept in the settings, so a new
// view of the same card knows of an earlier one's play.
TEST(Confetti, PlaysOncePerCardAnHour) {
    orvtest::TempDir dir;
    qsw::UserDefaults defaults(dir.file("defaults.json"));
    QDateTime now(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    // Takes `now` by reference, so moving the clock further down changes what later claims see.
    const auto claim = [&](const QString& key) { return orv::UIState::claimConfetti(key, now, defaults); };
    ConfettiView first("a", "1|a", claim);
    first.show();
    EXPECT_TRUE(first.isPlaying());
    ConfettiView again("a", "1|a", claim);
    again.show();
    EXPECT_FALSE(again.isPlaying());
    // A refused view counts as finished at once, so whoever waits for the end is not left waiting.
    EXPECT_TRUE(again.isFinished());
    ConfettiView other("b", "1|b", claim);
    other.show();
    EXPECT_TRUE(other.isPlaying());
    // Exactly 3600 seconds is already enough for the card to play again.
    now = now.addSecs(3600);
    ConfettiView later("a", "1|a", claim);
    later.show();
    EXPECT_TRUE(later.isPlaying());
}

// The first half holds the card's measured height and its widget height together; the second draws
// charts from data that has no usable range.
TEST(InsightCardView, CompactChartCardsAndOddCharts) {
    orv::Insight insight = orvtest::InsightCard("downloadsDropped", "2025-03-01")
                               .severity(orv::Insight::Severity::problem)
                               .texts("Downloads dropped", "Detail")
                               .created(QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC));
    orv::InsightChart chart;
    chart.title = "Downloads";
    chart.points = {{"Before", 5, {}}, {"After", 2, {}}};
    insight.presentation = orv::InsightPresentation{"Summary.", chart, {}, {}, {}, {}};
    orv::InsightCardView::Inputs inputs;
    inputs.insight = insight;
    inputs.metrics = orv::InsightCardMetrics::compact();
    EXPECT_GE(orv::InsightCardView::measuredHeight(inputs, 260), 236.25);
    orv::InsightCardView card(inputs, {});
    card.resize(260, card.heightForWidth(260));
    // A widget's height is a whole number and the measured one is cut down to it, so 236.25 would
    // give 236. If the two were worked out differently, the content would not fit the card.
    EXPECT_EQ(card.height(), int(orv::InsightCardView::measuredHeight(inputs, 260)));
    EXPECT_TRUE(card.detailsButton());
    EXPECT_FALSE(card.chatButton());
    EXPECT_FALSE(card.grab().isNull());

    // Charts that no card would pass still draw: no points, non-finite values, a missing threshold.
    for (auto style : {orv::InsightChart::Style::comparison, orv::InsightChart::Style::weeklyTrend,
                       orv::InsightChart::Style::averageRating, orv::InsightChart::Style::saleSplit}) {
        // An empty list has no largest value to scale by. NaN compares false with everything and
        // infinity has no finite scale, so the drawing has to cope with both. Four styles with two
        // lists make eight charts.
        for (QList<orv::InsightChart::Point> points :
             {QList<orv::InsightChart::Point>{},
              QList<orv::InsightChart::Point>{{"x", std::nan(""), {}}, {"y", INFINITY, {}}}}) {
            orv::InsightChart odd;
            odd.style = style;
            odd.points = points;
            orv::InsightChartView view(odd, Qt::blue, orv::InsightCardMetrics::regular(), {});
            view.resize(240, view.heightForWidth(240));
            // grab() runs the painting at once. Only that it ends with a picture is checked, not
            // how the picture looks.
            EXPECT_FALSE(view.grab().isNull());
        }
    }
}

TEST(ReportBannerPalette, TinyIcons) {
    // With no picture to read, the palette is a fixed orange and pink pair.
    const orv::ReportBannerPalette none{QImage()};
    EXPECT_EQ(none.primary, QColor(255, 149, 0));
    EXPECT_EQ(none.secondary, QColor(255, 45, 85));
    // An icon without any colour gets one grey for both, not the fixed pair above.
    const orv::ReportBannerPalette grey{icon({QColor(128, 128, 128), QColor(20, 20, 20)})};
    EXPECT_EQ(grey.primary, grey.secondary);
    EXPECT_EQ(grey.primary, QColor(142, 142, 147));
    // One colour alone serves as both. The checks on channels leave room for the palette to adjust
    // the colour a little.
    const orv::ReportBannerPalette single{icon({QColor(0, 120, 255)})};
    EXPECT_EQ(single.primary, single.secondary);
    EXPECT_GT(single.primary.blueF(), 0.9);
    // Red and its neighbour orange: the neighbour is still the secondary colour.
    const orv::ReportBannerPalette neighbours{
        icon({QColor(255, 0, 0), QColor(255, 0, 0), QColor(255, 0, 0), QColor(255, 170, 0)})};
    // Red fills 12 of the 16 columns and orange 4, so red comes first. The orange has a green
    // share of 170 / 255 = 0.67, above the 0.5 asked for, while pure red has none.
    EXPECT_GT(neighbours.primary.redF(), 0.9);
    EXPECT_GT(neighbours.secondary.greenF(), 0.5);
}

TEST(ReportDocument, TitleRuleSeparatorsAndFallbacks) {
    // Blank lines before the title do not hide it, and the blank space around the remaining text
    // goes with it.
    EXPECT_EQ(ReportDocument::withoutTitleLine("\n# Title\nText\n"), "Text");
    // Only a first line of text that starts with "# " is a title. A deeper heading, prose before
    // it or an indent leaves the text as it was.
    EXPECT_EQ(ReportDocument::withoutTitleLine("## Section\n# Title"), "## Section\n# Title");
    EXPECT_EQ(ReportDocument::withoutTitleLine("Prose\n# Title"), "Prose\n# Title");
    EXPECT_EQ(ReportDocument::withoutTitleLine("  # Title\nText"), "  # Title\nText");

    ReportDocument::Options options;
    options.markdown = "# Title\nProse\n" + kChart + "\n" + kChart + "\nMore";
    options.width = 900;
    QTextDocument document;
    ReportDocument::build(document, options);
    // Without a subtitle the title stays; two charts in a row are one blank line apart.
    EXPECT_EQ(document.toPlainText(), "Title\nProse\n\n\uFFFC\n\n\uFFFC\n\nMore");
    // Qt stands each picture in the plain text as U+FFFC, so the character's position finds the
    // block that holds the first chart.
    QTextBlock image = document.findBlock(document.toPlainText().indexOf(QChar(0xFFFC)));
    EXPECT_EQ(image.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextImageFormat chart = image.begin().fragment().charFormat().toImageFormat();
    // The chart keeps its 600 × 260 and is not stretched to the 900 given for the text.
    EXPECT_DOUBLE_EQ(chart.width(), 600);
    EXPECT_DOUBLE_EQ(chart.height(), 260);

    // A subtitle drops the title and is written above the text; a chart that cannot be drawn (no
    // width at all) is its title and a sentence.
    options.reportSubtitle = "Weekly Report, Mar 3 – 9, 2025";
    options.markdown = "# Title\n" + kChart;
    options.width = 0;
    // Builds into the same document again; the text below shows that the earlier content is
    // replaced and not added to.
    ReportDocument::build(document, options);
    EXPECT_EQ(document.toPlainText(), "Weekly Report, Mar 3 – 9, 2025\nDownloads\nChart unavailable.");
}

// The live "At a Glance" cards, five in a row and three in a narrow one: a figure too wide for its
// card at full size takes a smaller font (as the dashboard's cards do) and is drawn whole.
TEST(ReportHighlightsView, FiguresTakeASmallerFontBeforeTheyAreCut) {
    orv::ReportHighlights h;
    h.currency = "USD";
    h.priorLabel = "Feb 24 – Mar 2";
    h.cadence = orv::ReportCadence::weekly;
    using Metric = orv::ReportHighlights::Metric;
    // Figures of very different length and format: counts in the millions, money, a rate and a
    // small count.
    for (const auto& [metric, value] :
         std::initializer_list<std::pair<Metric, double>>{{Metric::downloads, 1234567},
                                                          {Metric::sales, 3184.52},
                                                          {Metric::pageCR, 0.0412},
                                                          {Metric::ratings, 48},
                                                          {Metric::appStoreSessions, 2345678}}) {
        orv::ReportHighlights::Item item;
        item.metric = metric;
        item.value = value;
        // A prior value gives each card a change to show beside its figure: from 0.9 of the value
        // to the whole is a rise of about 11 %.
        item.prior = value * 0.9;
        h.items.append(item);
    }
    QStringList cuts;
    // Set for the whole process and bound to the local list, so it is taken off again at the end
    // of the test.
    orv::TextFit::setObserver([&](const orv::TextFit::Cut& cut) {
        cuts << QStringLiteral("“%1” drawn as “%2”").arg(cut.text, cut.shown);
    });
    for (const double width : {960.0, 700.0}) {
        orv::ReportHighlightsView view({h, std::nullopt, {}, std::nullopt, false}, width);
        (void)view.grab();
        EXPECT_TRUE(cuts.isEmpty()) << width << ": " << cuts.join(", ").toStdString();
        // Emptied so that the second width reports its own cuts only.
        cuts.clear();
    }
    orv::TextFit::setObserver({});
}

TEST(ReportDocument, HighlightsDrawnOrOnlyReserved) {
    ReportDocument::Options options;
    options.markdown = highlightsBlock() + "\nProse";
    options.appName = "Levenry: Baking";
    options.reportSubtitle = "Weekly Report, Mar 3 – 9, 2025";
    options.width = 900;
    QTextDocument drawn;
    ReportDocument::build(drawn, options);
    // The banner shows the subtitle, so no paragraph of its own; the picture starts the text.
    EXPECT_EQ(drawn.toPlainText(), "\uFFFC\n\nProse");
    // The highlights open the document, so the first fragment of the first block is their picture.
    // Its alternative text carries the banner's words, which are not in the document as text.
    const QTextCharFormat picture = drawn.firstBlock().begin().fragment().charFormat();
    EXPECT_TRUE(picture.isImageFormat());
    EXPECT_DOUBLE_EQ(picture.toImageFormat().width(), 900);
    EXPECT_TRUE(picture.property(QTextFormat::ImageAltText)
                    .toString()
                    .startsWith("Levenry: Baking\n\nWeekly Report"));

    // Now the highlights are not painted but only hold their place, as an object of its own type
    // that carries its size as a property.
    options.drawsHighlights = false;
    options.chatPlaceholder = true;
    QTextDocument reserved;
    ReportDocument::build(reserved, options);
    // The layout needs a width before it can say how tall a block is.
    reserved.setTextWidth(900);
    const QTextCharFormat space = reserved.firstBlock().begin().fragment().charFormat();
    EXPECT_FALSE(space.isImageFormat());
    EXPECT_EQ(space.objectType(), orv::UndrawnAttachment::objectType);
    const QSizeF size = reserved.documentLayout()->blockBoundingRect(reserved.firstBlock()).size();
    // The line around the object may add a little, so the height may differ by up to 2 from the
    // size reserved.
    EXPECT_NEAR(size.height(), space.property(orv::UndrawnAttachment::sizeProperty).toSizeF().height(), 2);
}

// The server answers any GET and records it, so an attempt to load the address would show up in
// its list.
TEST(ReportDocument, NothingIsFetchedFromOutside) {
    orvtest::LocalHTTPServer server;
    server.server().Get(".*", server.recording([](const httplib::Request&, httplib::Response& r) {
        r.set_content("x", "image/png");
    }));
    server.start();
    const QString remote = server.url("/pixel.png").toString();
    QTextEdit view;
    auto* document = new orv::ReportTextDocument(&view);
    view.setDocument(document);
    ReportDocument::Options options;
    // Names the address in three ways: a Markdown picture, an HTML image tag and a link.
    options.markdown =
        "# Report\n![pixel](" + remote + ")\n<img src=\"" + remote + "\">\n[link](" + remote + ")";
    ReportDocument::build(*document, options);
    view.resize(600, 400);
    view.show();
    QImage canvas(600, 400, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    // Pictures are looked up when the text is laid out and painted, so the document is both shown
    // and drawn. Building it alone might never ask for them.
    document->drawContents(&painter);
    EXPECT_TRUE(document->resource(QTextDocument::ImageResource, QUrl(remote)).isNull());
    // Gives a request that was only queued the chance to go out before the list is checked.
    orvtest::drainEvents();
    EXPECT_TRUE(server.requests().empty());
}

// Checks the finished file with outside tools: the pictures have to be in it as images, and the
// prose as text that can be read back.
TEST(ReportDocument, ThePDFCarriesThePictures) {
    ReportDocument::Options options;
    options.markdown = "# Weekly report\n" + highlightsBlock() + "\nProse.\n" + kChart + "\n";
    // Uses the width of the printed page, so the pictures are made for the paper and not for a
    // window.
    options.width = orv::ReportExporter::printableWidth(orv::ReportExporter::printInfo());
    QTextDocument document;
    ReportDocument::build(document, options);
    orvtest::TempDir dir;
    const QString path = dir.file("report.pdf");
    orvtest::writeFile(path, orv::ReportExporter::pdfData(document, "Report"));
    QProcess images;
    images.start("pdfimages", {"-list", path});
    // Also false when the program is not installed, which is what the message is for.
    ASSERT_TRUE(images.waitForFinished(30000)) << "pdfimages (poppler-utils) is needed";
    // A header of two lines, then one line per picture: the highlights and the chart.
    const QStringList lines =
        QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Two header lines and two pictures make four. A fifth line would mean that a picture was
    // stored in more than one piece.
    EXPECT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    QProcess text;
    // The "-" sends the text to standard output, so no second file is needed.
    text.start("pdftotext", {path, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    // The title is still there because no subtitle was given to take its place.
    EXPECT_TRUE(words.contains("Weekly report"));
    EXPECT_TRUE(words.contains("Prose."));
}
