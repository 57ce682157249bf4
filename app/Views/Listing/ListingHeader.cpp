/*
 * Builds the Listing tab's header once and then keeps it in step with the model. The constructor
 * makes the widgets and connects them to model operations. `showModel` reads the model anew on
 * each call, sets texts, visibility and enabled states, and lets three fill methods bring the
 * picker menus up to date. `arrangePickers` measures what is then shown and picks one of three
 * grid forms for the pickers, so its result holds only until the texts, the visible parts or the
 * width change. Clicks go to the model only; the header shows their effect at the next
 * `showModel`.
 */
#include "app/Views/Listing/ListingHeader.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "Model/Insights/ListingCheck.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

// Named: the application's sources are compiled in batches that share anonymous namespaces.
namespace listingheader {

// With a version string "2.1" and a state label L this gives "2.1 — L"; without a version string
// the label stands alone. The version menu uses the result both as item title and in its key, so a
// changed state rebuilds the menu.
QString versionItemTitle(const ListingModel& model, const ListingVersion& version) {
    const QString state = model.versionLabel(version);
    return version.versionString ? *version.versionString + QStringLiteral(" — ") + state : state;
}

// Qt reads a single "&" in a button's text as a shortcut mark and would swallow it, so it is
// doubled: "A&B" is set as "A&&B  ▾" and painted "A&B  ▾". The doubling works on a copy because
// `replace` changes the string in place; the accessible name takes the text without doubling or
// arrow.
void setPill(QToolButton* button, const QString& text) {
    QString shown = text;
    button->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")) + QStringLiteral("  ▾"));
    button->setAccessibleName(text);
}

// Whether a picker's menu already holds the items `key` describes; then only the checked item is
// brought up to date (each checkable item carries its value as data) and the menu is not rebuilt.
bool menuUnchanged(QMenu* menu, const QString& key, const std::function<bool(const QString&)>& checked) {
    // A menu never filled has no such property, which reads as an empty string and would equal the
    // key of an empty list; the check for actions keeps that from passing as already filled.
    if (menu->property("orv.items").toString() != key || menu->actions().isEmpty()) {
        // The new key is stored before the items exist, so a caller that gets false must clear and
        // refill the menu at once. Otherwise the next call would take the old items for the new
        // ones.
        menu->setProperty("orv.items", key);
        return false;
    }
    // `setChecked` emits `toggled` but not `triggered`, and the selection handlers hang on
    // `triggered`, so bringing the marks up to date does not select anything in the model again.
    for (QAction* action : menu->actions())
        if (action->isCheckable()) action->setChecked(checked(action->data().toString()));
    return true;
}

// The button has no parent until a layout places it. The menu is made a child of the button
// because `setMenu` does not take ownership.
QToolButton* picker(const QString& name, const QString& help) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMenu(new QMenu(button));
    button->setToolTip(help);
    button->setFont(uiFont(11));
    button->setFocusPolicy(Qt::StrongFocus);
    // Qt's own menu indicator is hidden because `setPill` writes an arrow into the text. With the
    // border removed, the focus rule is what shows keyboard focus.
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 7px; padding: 4px 9px;"
                       " background: rgba(128,128,128,0.14); }"
                       " QToolButton::menu-indicator { image: none; width: 0; }"
                       " QToolButton:focus { border: 1px solid palette(highlight); }"));
    return button;
}

}  // namespace listingheader

// The model is kept by reference and must outlive the header. Texts and menus stay empty until the
// first `showModel`.
ListingHeader::ListingHeader(ListingModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("listing.header"));
    auto* headerRow = new QHBoxLayout(this);
    // `arrangePickers` repeats these side margins and the row spacing as plain numbers; a change
    // here needs the same change in its `fixed` sum.
    headerRow->setContentsMargins(20, 14, 20, 14);
    headerRow->setSpacing(12);
    m_iconLabel = new QLabel;
    m_iconLabel->setFixedSize(34, 34);
    m_iconLabel->setScaledContents(true);
    headerRow->addWidget(m_iconLabel);

    // Name and status cut with an ellipsis when the header is narrow.
    m_nameLabel = new ElidedLabel({}, ColorRoles::dynamic(ColorRole::label));
    m_nameLabel->setFont(uiFont(15, QFont::DemiBold));
    m_nameLabel->setMinimumWidth(60);  // the name gives way to the pickers
    m_spinner = new CircularSpinner(9, 1.2, ColorRoles::color(ColorRole::secondaryLabel, Appearance::light));
    m_statusLabel = new ElidedLabel({}, ColorRoles::dynamic(ColorRole::secondaryLabel));
    m_statusLabel->setFont(uiFont(11));
    m_statusLabel->setMinimumWidth(60);
    m_statusLabel->setObjectName(QStringLiteral("listing.status"));
    m_refreshButton = new QToolButton;
    m_refreshButton->setObjectName(QStringLiteral("listing.refresh"));
    m_refreshButton->setAutoRaise(true);
    m_refreshButton->setIcon(SymbolIcons::icon(QStringLiteral("arrow.clockwise")));
    m_refreshButton->setIconSize(QSize(12, 12));
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh"));
    m_refreshButton->setToolTip(QStringLiteral("Check App Store Connect for changes"));
    m_refreshButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { m_model.refresh(); });
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(5);
    statusRow->addWidget(m_spinner);
    statusRow->addWidget(m_statusLabel);
    statusRow->addWidget(m_refreshButton);
    statusRow->addStretch();
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(2);
    nameColumn->addWidget(m_nameLabel);
    nameColumn->addLayout(statusRow);
    // The only stretch in the row: spare width goes to the name column, which keeps pickers and
    // buttons at the right edge.
    headerRow->addLayout(nameColumn, 1);
    // This gap comes on top of the row's own spacing of 12, hence the "12 + 12" after the name in
    // `arrangePickers`.
    headerRow->addSpacing(12);

    m_platformPicker = listingheader::picker(QStringLiteral("listing.platform"),
                                             QStringLiteral("Choose which platform’s listing to read"));
    m_versionPicker = listingheader::picker(QStringLiteral("listing.version"),
                                            QStringLiteral("Choose which version’s listing to read"));
    m_localePicker = listingheader::picker(QStringLiteral("listing.locale"),
                                           QStringLiteral("Choose which localization to read"));
    auto* pickerGroup = new QWidget;
    pickerGroup->setObjectName(QStringLiteral("listing.pickers"));
    m_pickers = new QGridLayout(pickerGroup);
    m_pickers->setContentsMargins(0, 0, 0, 0);
    m_pickers->setHorizontalSpacing(8);
    m_pickers->setVerticalSpacing(6);
    // The same placement as `PickerArrangement::row`, the initial value of `m_pickerArrangement`;
    // the early return in `arrangePickers` relies on the two agreeing.
    m_pickers->addWidget(m_platformPicker, 0, 0);
    m_pickers->addWidget(m_versionPicker, 0, 1);
    m_pickers->addWidget(m_localePicker, 0, 2);
    headerRow->addWidget(pickerGroup);

    m_editButton = new QPushButton(QStringLiteral("Edit…"));
    m_editButton->setObjectName(QStringLiteral("listing.edit"));
    connect(m_editButton, &QPushButton::clicked, this, [this] { m_model.edit(); });
    m_reviewButton = new QPushButton(QStringLiteral("Review Listing"));
    m_reviewButton->setObjectName(QStringLiteral("listing.review"));
    m_reviewButton->setToolTip(QStringLiteral("Check this version’s listing for problems"));
    connect(m_reviewButton, &QPushButton::clicked, this, [this] { m_model.startReview(); });
    headerRow->addWidget(m_editButton);
    headerRow->addWidget(m_reviewButton);
}

// Reads the size hints and visibility that `showModel` left behind, so it has to run after a
// `showModel` that changed them as well as after a change of width.
void ListingHeader::arrangePickers(int width) {
    const auto shown = [](QWidget* w) {
        // `isVisibleTo` the parent asks whether the widget would show along with its parent, so
        // the sums are right even before the header itself is on screen. A hidden widget counts as
        // 0.
        return w->isVisibleTo(w->parentWidget()) ? w->sizeHint().width() : 0;
    };
    // A hidden platform picker takes its gap of 8 with it, leaving version + 8 + language.
    const int row = shown(m_platformPicker) + (shown(m_platformPicker) ? 8 : 0) + shown(m_versionPicker) + 8 +
                    shown(m_localePicker);
    // The name column whole: the app's name, or the status line when that is longer.
    int status = 0;
    // The 5 is the status row's spacing, added only between visible parts: parts 9 and 70 wide
    // give 84.
    for (QWidget* part : {static_cast<QWidget*>(m_spinner), static_cast<QWidget*>(m_statusLabel),
                          static_cast<QWidget*>(m_refreshButton)})
        if (const int w = shown(part)) status += (status ? 5 : 0) + w;
    const int name = std::max(shown(m_nameLabel), status);
    // The header without the pickers: margins, icon, the name column whole, spacings and buttons.
    const int fixed = 20 + 20 + (shown(m_iconLabel) ? shown(m_iconLabel) + 12 : 0) + name + 12 + 12 +
                      (shown(m_editButton) ? shown(m_editButton) + 12 : 0) + shown(m_reviewButton) + 12;
    // The pickers give way before the name and status line are cut: one row, then the platform
    // above the other two, then one picker under the other.
    const int platform = shown(m_platformPicker);
    const int pair = shown(m_versionPicker) + 8 + shown(m_localePicker);
    const int column = std::max({platform, shown(m_versionPicker), shown(m_localePicker)});
    // The fallback, taken even when it does not fit either; then the name and status are cut. With
    // `fixed` 500 and pickers of 80, 100 and 120, the row is 316 and the pair 228: one row from a
    // width of 816, the platform above from 728, a column below that. Without a platform picker
    // the middle form would be as wide as the row, so it is skipped.
    PickerArrangement arrangement = PickerArrangement::column;
    if (fixed + row <= width)
        arrangement = PickerArrangement::row;
    else if (platform > 0 && fixed + std::max(platform, pair) <= width)
        arrangement = PickerArrangement::platformAbove;
    // The group may always narrow to its last form, so the tab can shrink into it.
    m_pickers->parentWidget()->setMinimumWidth(column);
    // Leaves a grid that already has the wanted form alone, sparing a new layout pass on repeated
    // calls.
    if (arrangement == m_pickerArrangement && m_pickers->count() == 3) return;
    m_pickerArrangement = arrangement;
    // `removeWidget` only takes the picker out of the grid; it stays a child of the group and
    // keeps its visibility, menu and text.
    m_pickers->removeWidget(m_platformPicker);
    m_pickers->removeWidget(m_versionPicker);
    m_pickers->removeWidget(m_localePicker);
    switch (arrangement) {
        case PickerArrangement::row:
            m_pickers->addWidget(m_platformPicker, 0, 0);
            m_pickers->addWidget(m_versionPicker, 0, 1);
            m_pickers->addWidget(m_localePicker, 0, 2);
            break;
        case PickerArrangement::platformAbove:
            // Spans both columns so that a wide platform name does not widen the version column;
            // the width test with the larger of `platform` and `pair` depends on this.
            m_pickers->addWidget(m_platformPicker, 0, 0, 1, 2, Qt::AlignLeft);
            m_pickers->addWidget(m_versionPicker, 1, 0);
            m_pickers->addWidget(m_localePicker, 1, 1);
            break;
        case PickerArrangement::column:
            // Left alignment keeps each picker at its own width instead of stretching it to the
            // widest one.
            m_pickers->addWidget(m_platformPicker, 0, 0, Qt::AlignLeft);
            m_pickers->addWidget(m_versionPicker, 1, 0, Qt::AlignLeft);
            m_pickers->addWidget(m_localePicker, 2, 0, Qt::AlignLeft);
            break;
    }
    // Laid out at once: on a shown header the name column would otherwise keep the old pickers'
    // room until the next layout pass, and a longer status line be painted cut in between.
    m_pickers->activate();
    if (QLayout* header = layout()) header->activate();
}

// Does not arrange the pickers itself, although new texts or a picker shown or hidden can change
// which form fits.
void ListingHeader::showModel(const QImage& icon) {
    const std::optional<TrackedApp>& app = m_model.app();
    m_iconLabel->setVisible(!icon.isNull());
    if (!icon.isNull()) m_iconLabel->setPixmap(QPixmap::fromImage(icon));
    m_nameLabel->setText(app ? app->name : QString());

    // A refresh is announced only when there are texts to go on showing; without them the status
    // line keeps the version summary.
    const bool refreshing = m_model.isRefreshing() && m_model.hasTexts();
    m_spinner->setVisible(refreshing);
    m_statusLabel->setText(refreshing ? QStringLiteral("Refreshing…") : m_model.versionSummary());
    // Hidden during an announced refresh, so that the button cannot start a second one.
    m_refreshButton->setVisible(!refreshing && m_model.snapshot() && !m_model.needsListingKey() &&
                                !m_model.isDemo());

    const QList<ListingSnapshot::VersionGroup> groups = m_model.versionGroups();
    // With a single platform there is nothing to choose. The pill and menu are still filled, so
    // they are right as soon as a second group appears.
    m_platformPicker->setVisible(groups.size() >= 2);
    const AppStorePlatform::Presentation platform = m_model.selectedPlatformPresentation();
    listingheader::setPill(m_platformPicker, platform.displayName);
    m_platformPicker->setIcon(
        SymbolIcons::tintedIcon(platform.symbolName, 14, ColorRole::label, m_platformPicker));
    fillPlatformMenu();

    const std::optional<ListingVersion> version = m_model.selectedVersion();
    // A version can be selected and still have no version string; it then gets the same
    // placeholder as no selection.
    listingheader::setPill(m_versionPicker, version && version->versionString ? *version->versionString
                                                                              : QStringLiteral("Version"));
    m_versionPicker->setEnabled(!m_model.platformVersions().isEmpty());
    fillVersionMenu();

    const std::optional<QString>& locale = m_model.selectedLocale();
    listingheader::setPill(m_localePicker,
                           locale ? ListingCheck::languageName(*locale) : QStringLiteral("Locale"));
    m_localePicker->setEnabled(!m_model.localeOptions().isEmpty());
    fillLocaleMenu();

    // Whether the button shows depends on the selected version being editable; whether it can be
    // pressed is asked separately, so it may stand there disabled with its tooltip.
    m_editButton->setVisible(version && !m_model.isDemo() && m_model.isEditableVersion(*version));
    m_editButton->setEnabled(m_model.canEdit());
    m_editButton->setToolTip(m_model.editHelp());
    // This button is never hidden here, which is why `arrangePickers` adds its gap without a
    // condition.
    m_reviewButton->setEnabled(m_model.canReview());
}
void ListingHeader::fillPlatformMenu() {
    QMenu* menu = m_platformPicker->menu();
    const QList<ListingSnapshot::VersionGroup> groups = m_model.versionGroups();
    QStringList codes;
    for (const ListingSnapshot::VersionGroup& group : groups)
        codes.append(group.platform.value_or(QString()));
    const auto checked = [this](const QString& code) { return m_model.selectedPlatform() == code; };
    // The key holds the codes in order but not the selection, so choosing another platform only
    // moves the check mark. The separator character keeps lists such as "ab", "c" and "a", "bc"
    // apart.
    if (listingheader::menuUnchanged(menu, codes.join(QChar(0x1f)), checked)) return;
    // `clear` deletes the actions the menu owns, and their connections go with them, so handlers
    // do not pile up over rebuilds.
    menu->clear();
    for (const QString& code : codes) {
        const AppStorePlatform::Presentation shown =
            AppStorePlatform::presentation(code.isEmpty() ? QStringLiteral("Unknown platform") : code);
        QAction* action =
            menu->addAction(SymbolIcons::icon(shown.symbolName),
                            QString(shown.displayName).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(true);
        action->setData(code);
        action->setChecked(checked(code));
        // The code is captured by value because the action outlives the loop variable.
        connect(action, &QAction::triggered, this, [this, code] { m_model.selectPlatform(code); });
    }
}

void ListingHeader::fillVersionMenu() {
    QMenu* menu = m_versionPicker->menu();
    const std::optional<QString> blocked = m_model.newVersionBlockedReason();
    // Needs both a handler for new versions and no reason against it. A reason, when there is one,
    // replaces the usual help text in the tooltip.
    const bool addEnabled = m_model.handlesNewVersion() && !blocked;
    const QString addHelp = blocked.value_or(QStringLiteral("Add the next version in App Store Connect"));
    const QList<ListingVersion> versions = m_model.platformVersions();
    // The key also carries the state and help of "New Version…". `menuUnchanged` updates nothing
    // but check marks, so without them a changed reason would not reach the item.
    QStringList items{addEnabled ? QStringLiteral("1") : QStringLiteral("0"), addHelp};
    for (const ListingVersion& version : versions)
        items << version.id << listingheader::versionItemTitle(m_model, version);
    const auto checked = [this](const QString& id) { return m_model.selectedVersionID() == id; };
    if (listingheader::menuUnchanged(menu, items.join(QChar(0x1f)), checked)) return;
    menu->clear();
    QAction* add = menu->addAction(QStringLiteral("New Version…"));
    // This item is not checkable, so `menuUnchanged` passes over it when it sets the marks.
    add->setEnabled(addEnabled);
    add->setToolTip(qsw::plainToolTip(addHelp));
    connect(add, &QAction::triggered, this, [this] { m_model.newVersion(); });
    menu->addSeparator();
    for (const ListingVersion& version : versions) {
        QAction* action = menu->addAction(listingheader::versionItemTitle(m_model, version));
        action->setCheckable(true);
        const QString id = version.id;
        action->setData(id);
        action->setChecked(checked(id));
        connect(action, &QAction::triggered, this, [this, id] { m_model.selectVersion(id); });
    }
    // A `QMenu` does not show its actions' tooltips by default; without this the reason for a
    // disabled "New Version…" would stay unseen.
    menu->setToolTipsVisible(true);
}

void ListingHeader::fillLocaleMenu() {
    QMenu* menu = m_localePicker->menu();
    const std::optional<QString> blocked = m_model.newLanguageBlockedReason();
    const bool addEnabled = m_model.handlesNewLanguage() && !blocked;
    const QString addHelp =
        blocked.value_or(QStringLiteral("Add a language to this version in App Store Connect"));
    const QStringList codes = m_model.localeOptions();
    // Codes suffice here, without titles as in the version menu, because a title is derived from
    // its code.
    const QStringList items =
        QStringList{addEnabled ? QStringLiteral("1") : QStringLiteral("0"), addHelp} + codes;
    const auto checked = [this](const QString& code) {
        // Case is ignored, so a selected "en-us" marks the item "en-US". Without a selection no
        // item is marked.
        return m_model.selectedLocale() && m_model.selectedLocale()->compare(code, Qt::CaseInsensitive) == 0;
    };
    if (listingheader::menuUnchanged(menu, items.join(QChar(0x1f)), checked)) return;
    menu->clear();
    QAction* add = menu->addAction(QStringLiteral("New Language…"));
    add->setEnabled(addEnabled);
    add->setToolTip(qsw::plainToolTip(addHelp));
    connect(add, &QAction::triggered, this, [this] { m_model.newLanguage(); });
    menu->addSeparator();
    for (const QString& code : codes) {
        QAction* action = menu->addAction(ListingCheck::languageName(code));
        action->setCheckable(true);
        action->setData(code);
        action->setChecked(checked(code));
        // Hands over the code as `localeOptions` spells it, whatever the case of the earlier
        // selection.
        connect(action, &QAction::triggered, this, [this, code] { m_model.setSelectedLocale(code); });
    }
    menu->setToolTipsVisible(true);
}

}  // namespace orv
