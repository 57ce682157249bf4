// The onboarding pages: welcome and thank-you, launch at login and notifications, in the shared
// look of a centred column (symbol, title, body, card, note).
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "app/ViewControllers/Onboarding/OnboardingViewController.h"
#include "app/Views/Common/TintedView.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Onboarding/OnboardingPageParts.h"
#include "app/Views/Onboarding/PitchIconView.h"
#include "platform/AppEnvironment.h"

namespace orv {

namespace {

using Parts = OnboardingPageParts;

// Builds the widget tree of each onboarding page. buildPage turns a page value into a call to one
// builder, which stacks its elements in a Column and returns that column's widget wrapped by
// Parts::centeringContainer. Text and visibility are decided while a page is built, from the
// callbacks in m_ops and the controller's members, so a later change of state shows up only when
// the page is built again. The connect, background and notifications pages do not create all their
// widgets: they place controls held by the controller into the new page and then show them.
constexpr int headerSymbolSize = 34;
constexpr int appIconSide = 72;

// A vertical column whose gap after each element is given with the element (the stack's spacing,
// or a custom one).
class Column {
public:
    // The layout's own spacing is zero because add() inserts the gaps itself; otherwise a style's
    // default spacing would be added on top of them.
    explicit Column(int spacing)
        : m_widget(new QWidget), m_layout(new QVBoxLayout(m_widget)), m_spacing(spacing) {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
    }
    // Holds each gap back until another element follows, so nothing is added above the first
    // element or below the last. With a spacing of 10, adding A, then B with 12, then C gives A,
    // 10, B, 12, C; the 10 remembered after C is never used. Returns the column so calls can be
    // chained.
    Column& add(QWidget* widget, std::optional<int> after = std::nullopt) {
        if (m_pendingGap) m_layout->addSpacing(*m_pendingGap);
        // With a horizontal alignment the widget keeps its preferred width and is centred, where
        // it would otherwise be stretched across the column.
        m_layout->addWidget(widget, 0, Qt::AlignHCenter);
        m_pendingGap = after.value_or(m_spacing);
        return *this;
    }
    // The column object has no destructor that frees this widget, so the tree outlives the local
    // Column and the caller must give it a parent.
    QWidget* widget() const { return m_widget; }

private:
    // Must stay declared before m_layout: members are initialised in declaration order, and the
    // layout is constructed with this widget as its parent.
    QWidget* m_widget;
    QVBoxLayout* m_layout;
    int m_spacing;
    // Empty only until the first add(). A stored 0 is still a gap, which is why this is an
    // optional and not a plain number.
    std::optional<int> m_pendingGap;
};

// The application's icon: the window icon when the application has one, else the bundled artwork.
QLabel* applicationIcon() {
    auto* label = new QLabel;
    label->setFixedSize(appIconSide, appIconSide);
    label->setAccessibleName(QStringLiteral("Orvenna"));
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Size in device pixels for the drawn artwork: 72 at a ratio of 1.5 gives 108. A fractional
    // result is cut down to a whole pixel.
    const int pixels = int(appIconSide * ratio);
    QPixmap pixmap;
    if (!QApplication::windowIcon().isNull()) {
        pixmap = QApplication::windowIcon().pixmap(QSize(appIconSide, appIconSide), ratio);
    } else {
        QSvgRenderer renderer(QStringLiteral(":/icons/Orvenna.svg"));
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it must be cleared before the artwork is drawn
        // over it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // Painting has to be finished before the image is converted to a pixmap.
        painter.end();
        pixmap = QPixmap::fromImage(image);
        // Marks the enlarged bitmap as high resolution, so 144 pixels at a ratio of 2 are drawn as
        // 72 logical ones. Without it the label would show only part of an oversized picture.
        pixmap.setDevicePixelRatio(ratio);
    }
    label->setPixmap(pixmap);
    return label;
}

// Holds plain pointers without copying the text, so the strings must outlive it, as literals do.
// They are read as UTF-8.
struct Pitch {
    PitchIconView::Kind kind;
    const char* title;
    const char* text;
};

// Stacks icon, title and wrapped text from the top of a new card. The returned card has no parent
// yet; the row's layout gives it one.
QWidget* pitchCard(const Pitch& pitch, Appearance appearance) {
    TintedView* card = Parts::card(12);
    // At least 154 high; taller when the desktop's font needs more lines, so no text is cut.
    card->setMinimumHeight(154);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 18, 12, 14);
    layout->setSpacing(0);
    layout->addWidget(new PitchIconView(pitch.kind), 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(Parts::label(QString::fromUtf8(pitch.title), uiFont(13.5, QFont::DemiBold),
                                   ColorRole::label, appearance),
                      0, Qt::AlignHCenter);
    layout->addSpacing(10);
    QLabel* text =
        Parts::label(QString::fromUtf8(pitch.text), uiFont(11.5), ColorRole::secondaryLabel, appearance);
    text->setWordWrap(true);
    // Added without an alignment so the label takes the card's full inner width, which the word
    // wrap then uses.
    layout->addWidget(text);
    // Takes up spare height at the bottom, which keeps the content at the top when the text is
    // shorter than the minimum height allows.
    layout->addStretch(1);
    return card;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new Page value is left out. The empty
// widget after it means a value outside the enum still yields a page and not a null pointer.
QWidget* OnboardingViewController::buildPage(Page page) {
    switch (page) {
        case Page::welcome:
            return buildWelcomePage();
        case Page::background:
            return buildBackgroundPage();
        case Page::notifications:
            return buildNotificationsPage();
        case Page::thankYou:
            return buildThankYouPage();
        case Page::connect:
            return buildConnectPage();
        case Page::ai:
            return buildAIPage();
    }
    return new QWidget;
}

QWidget* OnboardingViewController::buildWelcomePage() {
    const Appearance a = m_appearance;
    Column column(10);
    column.add(applicationIcon());
    column.add(
        Parts::label(QStringLiteral("Welcome to Orvenna"), uiFont(28, QFont::DemiBold), ColorRole::label, a),
        12);
    column.add(Parts::label(QStringLiteral(
                                "Orvenna brings App Store Connect analytics to your computer and\ntransforms "
                                "data into answers. Get insights, spot problems,\nand “chat with your "
                                "data” using a powerful AI."),
                            uiFont(14), ColorRole::secondaryLabel, a, 560),
               20);
    static const Pitch pitches[] = {
        {PitchIconView::Kind::monitoring, "Stay in the loop",
         "Works in the background and notifies you of new insights, problems, and milestones."},
        {PitchIconView::Kind::instantAccess, "Instant access",
         "App Store Connect data is cached on your computer so analytics appear instantly."},
        {PitchIconView::Kind::dataChat, "Chat with your data",
         "The built-in AI is trained on app distribution expertise from a variety of sources."},
    };
    auto* row = new QWidget;
    row->setFixedWidth(560);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(12);
    // The equal stretch factors share the row's width: 560 less two gaps of 12 leaves 536, about
    // 178 for each card. Top alignment lets a card with more lines grow without stretching its
    // neighbours.
    for (const Pitch& pitch : pitches) rowLayout->addWidget(pitchCard(pitch, a), 1, Qt::AlignTop);
    column.add(row);
    return Parts::centeringContainer(column.widget());
}

QWidget* OnboardingViewController::buildThankYouPage() {
    const Appearance a = m_appearance;
    Column column(10);
    column.add(Parts::headerSymbol(QStringLiteral("checkmark.circle.fill"), headerSymbolSize));
    column.add(Parts::label(QStringLiteral("Thank you!"), uiFont(24, QFont::DemiBold), ColorRole::label, a),
               20);
    // Nothing is fetched until an app of an account is tracked: a user who skipped adding one is told
    // how to, not that reports are on their way.
    const bool fetching = m_ops.trackedAppCount && m_ops.trackedAppCount() > 0;
    QLabel* lead =
        Parts::label(fetching ? QStringLiteral("Orvenna is already fetching your first reports from Apple.")
                              : QStringLiteral("No App Store Connect account is connected yet."),
                     uiFont(14.5, QFont::Medium), ColorRole::label, a, 560);
    lead->setObjectName(QStringLiteral("onboarding.thankYouLead"));
    column.add(lead, 12);
    QString body = fetching
                       ? QStringLiteral(
                             "Your first analytics should appear in 24-48 hours. Importing all available "
                             "history can take up to 4 days.")
                       : QStringLiteral(
                             "Add an account any time with File › Add Account… and choose its apps. "
                             "Their first analytics appear 24-48 hours later.");
    // Appended to either version of the body, so the leading space in the text is needed.
    if (m_notificationsEnabled)
        body += QStringLiteral(" Orvenna will notify you when your first data arrives.");
    QLabel* bodyLabel = Parts::label(body, uiFont(13.5), ColorRole::secondaryLabel, a, 550);
    bodyLabel->setObjectName(QStringLiteral("onboarding.thankYouBody"));
    column.add(bodyLabel, 28);
    column.add(
        Parts::label(QStringLiteral("While you wait, explore Orvenna’s capabilities by adding the demo app:"),
                     uiFont(13), ColorRole::secondaryLabel, a, 550),
        10);
    TintedView* chip = Parts::card(7);
    auto* chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(12, 7, 12, 7);
    chipLayout->addWidget(Parts::label(QStringLiteral("File  ›  Add Demo App"), uiFont(12.5, QFont::Medium),
                                       ColorRole::label, a));
    column.add(chip);
    return Parts::centeringContainer(column.widget());
}

// Lays out symbol, title, body, card and note with gaps of 12, 12, 18 and 14. The card passes into
// the new page's widget tree, so the caller must not delete it or put it elsewhere.
QWidget* OnboardingViewController::pageColumn(const QString& symbol, const QString& title,
                                              const QString& body, QWidget* card, const QString& note) {
    const Appearance a = m_appearance;
    Column column(12);
    column.add(Parts::headerSymbol(symbol, headerSymbolSize));
    column.add(Parts::label(title, uiFont(24, QFont::DemiBold), ColorRole::label, a));
    column.add(Parts::label(body, uiFont(14), ColorRole::secondaryLabel, a, 550), 18);
    column.add(card, 14);
    column.add(Parts::label(note, uiFont(12.5), ColorRole::tertiaryLabel, a, 530));
    return Parts::centeringContainer(column.widget());
}

QWidget* OnboardingViewController::buildConnectPage() {
    const Appearance a = m_appearance;
    Column column(12);
    column.add(Parts::headerSymbol(QStringLiteral("apple.logo"), headerSymbolSize));
    column.add(Parts::label(QStringLiteral("Add an Apple Developer Account"), uiFont(24, QFont::DemiBold),
                            ColorRole::label, a));
    column.add(
        Parts::label(QStringLiteral("Authenticate with App Store Connect and choose which apps to track."),
                     uiFont(14), ColorRole::secondaryLabel, a, 550),
        18);
    column.add(m_connectionStatusCard, 14);
    // Comes after add(), which has given the card its parent; showing a widget without a parent
    // would open it as a window of its own. The call also undoes an earlier explicit hide.
    m_connectionStatusCard->show();
    const QUrl privacy = AppEnvironment::privacyPolicyURL();
    QLabel* note = Parts::label(QString(), uiFont(12.5), ColorRole::tertiaryLabel, a, 530);
    note->setObjectName(QStringLiteral("onboarding.privacyNote"));
    note->setTextFormat(Qt::RichText);
    // The address is escaped because it sits inside an HTML attribute, where a quote or an
    // ampersand could break the markup.
    note->setText(QStringLiteral(
                      "Analytics data is kept locally and never leaves your computer. <a href=\"%1\">Privacy "
                      "Policy</a>")
                      .arg(privacy.toString().toHtmlEscaped()));
    note->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Gives assistive technology the plain sentence in place of the markup.
    note->setAccessibleName(
        QStringLiteral("Analytics data is kept locally and never leaves your computer. Privacy "
                       "Policy"));
    // The label does not open links by itself, so a click arrives here and goes to the openURL
    // callback. With no callback set, the click does nothing.
    connect(note, &QLabel::linkActivated, this, [this](const QString& link) {
        if (m_ops.openURL) m_ops.openURL(QUrl(link));
    });
    column.add(note);
    return Parts::centeringContainer(column.widget());
}

QWidget* OnboardingViewController::buildBackgroundPage() {
    // Reads the current setting each time the page is built; an unset callback leaves the box
    // unchecked. setChecked emits toggled when the state changes, so slots connected to that
    // signal run here too.
    m_launchAtLoginCheckbox->setChecked(m_ops.launchesAtLogin && m_ops.launchesAtLogin());
    TintedView* card = Parts::card(12);
    card->setFixedWidth(520);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->addWidget(m_launchAtLoginCheckbox);
    layout->addStretch(1);
    // The layout has already made the checkbox a child of the card, so this makes it appear
    // together with the page.
    m_launchAtLoginCheckbox->show();
    // No badged variant of the symbol on this desktop.
    return pageColumn(
        QStringLiteral("desktopcomputer"), QStringLiteral("Launch in Background at Login?"),
        QStringLiteral("Orvenna can refresh analytics in the background, then let you know about "
                       "insights, milestones, and new data."),
        card,
        QStringLiteral(
            "The agent then runs whenever you are logged in, also while Orvenna’s windows are closed."));
}

QWidget* OnboardingViewController::buildNotificationsPage() {
    const Appearance a = m_appearance;
    m_notificationStatus->setFont(uiFont(12.5));
    m_notificationStatus->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_notificationStatus->setWordWrap(true);
    m_notificationStatus->setFixedWidth(530);
    // At most three lines.
    m_notificationStatus->setMaximumHeight(m_notificationStatus->fontMetrics().lineSpacing() * 3 + 2);
    // Only an empty label gets the red default. A message already present when the page is built
    // keeps the colour it has.
    if (m_notificationStatus->text().isEmpty())
        Parts::setColor(m_notificationStatus, ColorRole::systemRed, a);
    Column column(12);
    column.add(Parts::headerSymbol(QStringLiteral("bell.badge"), headerSymbolSize));
    column.add(Parts::label(QStringLiteral("Enable Notifications"), uiFont(24, QFont::DemiBold),
                            ColorRole::label, a));
    column.add(
        Parts::label(QStringLiteral("Orvenna can notify you about new insights, milestones, and reports."),
                     uiFont(14), ColorRole::secondaryLabel, a, 550),
        18);
    column.add(m_notificationStatus);
    m_notificationStatus->show();
    return Parts::centeringContainer(column.widget());
}

}  // namespace orv
