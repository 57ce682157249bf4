/*
 * Checks how TerritoryShapes turns JSON outline data into points, first on small documents written
 * in the tests and then on the outlines the application uses. One test reads the decoded fields,
 * the next feeds input that has to be refused as a whole, and the last looks at the shared
 * instance, so it depends on the real outline data being found.
 */
#include <gtest/gtest.h>

#include "app/Models/Territories/TerritoryShapes.h"

namespace {

using orv::TerritoryShapes;

TEST(TerritoryShapesTest, DecodesScaledRingsLabelsAndBounds) {
    // Numbers are divided by the scale, and the bounds are two corners, not a size: -1000 and 3000
    // at scale 100 give a left of -10 and a width of 30 - (-10) = 40. FR has no label and IT only
    // half of one, and both decode without a label.
    const auto shapes = TerritoryShapes::decode(
        R"({"scale":100,"bounds":[-1000,-500,3000,4500],"extra":1,"territories":[
            {"code":"DE","label":[1000,2000],"rings":[[1000,2000,3000,4000,5],[0,0,100,0,100,100]]},
            {"code":"FR","rings":[[1],[]]},
            {"code":"IT","label":[7],"rings":[]}]})");
    ASSERT_TRUE(shapes.has_value());
    EXPECT_EQ(shapes->bounds, QRectF(-10, -5, 40, 50));
    ASSERT_EQ(shapes->shapes.size(), 3);
    const auto& de = shapes->shapes[0];
    EXPECT_EQ(de.code, QStringLiteral("DE"));
    EXPECT_EQ(de.rings[0], (QList<QPointF>{{10, 20}, {30, 40}}));  // the odd 5 is ignored
    EXPECT_EQ(de.rings.size(), 2);
    EXPECT_EQ(de.label, QPointF(10, 20));
    EXPECT_FALSE(shapes->shapes[1].label.has_value());
    EXPECT_TRUE(shapes->shapes[1].rings[0].isEmpty());
    EXPECT_FALSE(shapes->shapes[2].label.has_value());
}

TEST(TerritoryShapesTest, FilesThatDoNotMatchLoadAsNothing) {
    // One bad territory refuses the whole document, whereas a lone coordinate, as in FR above,
    // only gives an empty ring.
    const char* broken[] = {
        "not json",
        R"({"bounds":[0,0,1,1],"territories":[]})",
        R"({"scale":0,"bounds":[0,0,1,1],"territories":[]})",
        R"({"scale":10,"bounds":[0,0,1],"territories":[]})",
        R"({"scale":10,"bounds":[0,0,1,1],"territories":[{"rings":[]}]})",
        R"({"scale":10,"bounds":[0,0,1,1],"territories":[{"code":"DE","rings":[["a"]]}]})",
    };
    for (const char* json : broken) EXPECT_FALSE(TerritoryShapes::decode(json).has_value()) << json;
    EXPECT_FALSE(TerritoryShapes::load(QStringLiteral("/nonexistent/TerritoryShapes.json")).has_value());
}

TEST(TerritoryShapesTest, TheShippedOutlinesCoverTheWorld) {
    const auto& shapes = TerritoryShapes::shared();
    ASSERT_TRUE(shapes.has_value());
    // Comparing addresses shows that both calls return the same object, not an equal copy.
    EXPECT_EQ(&shapes, &TerritoryShapes::shared());
    EXPECT_GT(shapes->shapes.size(), 200);
    QStringList codes;
    for (const auto& shape : shapes->shapes) {
        codes.append(shape.code);
        EXPECT_EQ(shape.code.size(), 2);
        EXPECT_FALSE(shape.rings.isEmpty()) << shape.code.toStdString();
        EXPECT_TRUE(shape.label.has_value());
    }
    for (const char* code : {"US", "DE", "JP", "BR", "AU", "MO", "SG"})
        EXPECT_TRUE(codes.contains(QString::fromLatin1(code))) << code;
    EXPECT_FALSE(codes.contains(QStringLiteral("AQ")));
    EXPECT_DOUBLE_EQ(shapes->bounds.width(), 360);
}

}  // namespace
