/*
 * Checks the small indicators (unseen dot, spinner, tinted view, hairline) and the prompt for an
 * OpenRouter key. The dot and the hairline are rendered into transparent images at device pixel
 * ratios 1 and 2, so a pixel's alpha tells whether the widget touched it. The key prompt is driven
 * through its own field and buttons, once for each way of ending it, and judged by what its
 * callback receives.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/Views/AI/OpenRouterKeyAlert.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/HairlineDivider.h"
#include "app/Views/Common/TintedView.h"
#include "app/Views/Sidebar/InsightUnseenDot.h"

namespace {

using orv::Appearance;
using orv::ColorRole;
using orv::ColorRoles;

// Error beats selected and selected beats plain. The selected flag is still set when the error
// flag goes on, so the red found then shows that it wins over white.
TEST(IndicatorsTest, UnseenDotColoursAndAccessibility) {
    orv::InsightUnseenDot dot;
    EXPECT_TRUE(dot.isHidden());
    EXPECT_EQ(dot.size(), QSize(7, 7));
    EXPECT_EQ(dot.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(dot.color(Appearance::light), ColorRoles::color(ColorRole::systemBlue, Appearance::light));
    dot.isOnSelectedBackground = true;
    EXPECT_EQ(dot.color(Appearance::dark), QColor(Qt::white));
    dot.isError = true;
    EXPECT_EQ(dot.color(Appearance::dark), ColorRoles::color(ColorRole::systemRed, Appearance::dark));
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&dot);
    ASSERT_NE(access, nullptr);
    EXPECT_TRUE(access->state().invisible);
    EXPECT_EQ(access->role(), QAccessible::NoRole);

    // The dot is round at 1x and 2x: its corners stay clear, its centre is filled.
    dot.isError = false;
    dot.isOnSelectedBackground = false;
    for (const qreal ratio : {1.0, 2.0}) {
        QImage image(QSize(7, 7) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background that render() paints by default;
        // with it the corners would be filled and their alpha no longer 0.
        dot.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb(),
                  ColorRoles::color(ColorRole::systemBlue, Appearance::light).rgb());
    }
}

TEST(IndicatorsTest, SpinnerTurnsOncePerNinetyHundredthsAndIsDecorative) {
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_DOUBLE_EQ(orv::CircularSpinner::angle(reference), 0);
    // A turn takes 900 ms, so 900,000 ms are 1000 whole turns and come back to 0, while 450 ms are
    // half a turn, 180 degrees. An angle just under 360 would fail here, though it points the same
    // way.
    EXPECT_NEAR(orv::CircularSpinner::angle(reference.addMSecs(900 * 1000)), 0, 1e-6);
    EXPECT_NEAR(orv::CircularSpinner::angle(reference.addMSecs(450)), 180, 1e-6);
    orv::CircularSpinner spinner(16, 2, Qt::gray);
    EXPECT_EQ(spinner.size(), QSize(16, 16));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&spinner)->state().invisible);
}

TEST(IndicatorsTest, TintAndHairlines) {
    orv::TintedView plain(ColorRoles::dynamic(ColorRole::systemBlue), std::nullopt, 6);
    EXPECT_EQ(plain.resolvedBorderWidth(), 0);
    orv::TintedView bordered(ColorRoles::dynamic(ColorRole::systemBlue),
                             ColorRoles::dynamic(ColorRole::separator), 9);
    EXPECT_EQ(bordered.resolvedBorderWidth(), 1);
    // Hiding the tint drops the border along with the fill but keeps the colours, so showing it
    // again brings the fill back.
    bordered.setTintHidden(true);
    EXPECT_EQ(bordered.resolvedBorderWidth(), 0);
    EXPECT_EQ(bordered.resolvedFill(Appearance::light).alpha(), 0);
    bordered.setTintHidden(false);
    EXPECT_EQ(bordered.resolvedFill(Appearance::dark),
              ColorRoles::color(ColorRole::systemBlue, Appearance::dark));

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        orv::HairlineDivider divider(orv::HairlineDivider::Orientation::horizontal);
        divider.setPalette(ColorRoles::palette(appearance));
        divider.resize(20, 1);
        for (const qreal ratio : {1.0, 2.0}) {
            QImage image(QSize(20, 1) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            divider.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            EXPECT_EQ(image.pixelColor(5, 0).rgb(), ColorRoles::hairlineColor(appearance).rgb());
            // At 2x the line is one device pixel: the second row stays clear.
            if (ratio == 2.0) {
                // Read at 2x only, where the image is 40 by 2; at 1x it has a single row and y = 1
                // lies outside it.
                EXPECT_EQ(image.pixelColor(5, 1).alpha(), 0);
            }
        }
    }
}

// One way to end the key prompt: the text put in the field, the action that ends it and the key
// the callback should get, nullopt for none.
struct AlertOutcome {
    const char* name;
    QString typed;
    std::function<void(QDialog*)> end;
    std::optional<QString> expected;
};

TEST(IndicatorsTest, KeyAlertOutcomes) {
    // Builds an action that clicks the button with this title. The title is captured by copy
    // because the action runs after the string passed in is gone. When no button matches, nothing
    // is clicked and the wait for the callback fails the case.
    const auto press = [](const QString& title) {
        return [title](QDialog* dialog) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == title) QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    // The cases that end without adding hold a typed key too, so their nullopt shows that the text
    // is dropped. The blank one does press Add: three spaces trim to nothing and count as no key.
    const AlertOutcome outcomes[] = {
        {"trimmed key", QStringLiteral("  sk-or-v1-abc \n"), press(QStringLiteral("Add API Key")),
         QStringLiteral("sk-or-v1-abc")},
        {"blank", QStringLiteral("   "), press(QStringLiteral("Add API Key")), std::nullopt},
        {"cancel", QStringLiteral("sk-or-1"), press(QStringLiteral("Cancel")), std::nullopt},
        {"escape", QStringLiteral("sk-or-1"), [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); },
         std::nullopt},
        {"return", QStringLiteral("sk-or-2"),
         [](QDialog* d) {
             QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("keyField")), Qt::Key_Return);
         },
         QStringLiteral("sk-or-2")},
        {"window closed", QStringLiteral("sk-or-1"), [](QDialog* d) { d->close(); }, std::nullopt},
    };
    for (const AlertOutcome& outcome : outcomes) {
        QWidget window;
        window.show();
        int calls = 0;
        // Starts as a value no case expects, so a nullopt can only have come from the callback.
        std::optional<QString> received = QStringLiteral("unset");
        QDialog* dialog = orv::promptForOpenRouterKey(&window, false, [&](std::optional<QString> key) {
            ++calls;
            received = key;
        });
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("keyField"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_EQ(field->size(), QSize(360, 24));
        field->setText(outcome.typed);
        outcome.end(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 2000)) << outcome.name;
        // Lets the event loop run a little longer, so that a second call, say from the dialog
        // closing after its button was handled, would show in the count.
        QTest::qWait(10);
        EXPECT_EQ(calls, 1) << outcome.name;
        EXPECT_EQ(received, outcome.expected) << outcome.name;
    }

    QWidget window;
    QDialog* change = orv::promptForOpenRouterKey(&window, true, [](std::optional<QString>) {});
    QStringList texts;
    for (QPushButton* button : change->findChildren<QPushButton*>()) texts.append(button->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Change API Key")));
    EXPECT_EQ(change->windowTitle(), QStringLiteral("Change OpenRouter API Key"));
    change->reject();
}

}  // namespace
