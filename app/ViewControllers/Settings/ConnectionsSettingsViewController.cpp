/*
 * Builds the tab's page and keeps its widgets in step with two facts: whether the context can name
 * a server path, and the stored allowExternalMCP. refresh reads both and derives from them what is
 * enabled, ticked and dimmed, so a toggle only writes the setting through changeSettings and then
 * calls refresh. Copying asks the context for the path again instead of taking the label's text,
 * and shows its success in the button's own title until a timer puts the old title back.
 */
#include "app/ViewControllers/Settings/ConnectionsSettingsViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "Services/Storage/DataStore.h"
#include "app/Models/Settings/SettingsRules.h"
#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Settings/SettingsSections.h"

namespace orv {

ConnectionsSettingsViewController::ConnectionsSettingsViewController(SettingsContext& context,
                                                                     QWidget* parent)
    : SettingsTab(parent),
      m_context(context),
      m_serverNote(new ToneLabel(QString(), ColorRole::secondaryLabel, this)),
      m_externalServerCheckbox(
          new QCheckBox(QStringLiteral("Allow external apps to use this MCP server"), this)),
      m_serverPath(new ToneLabel(QString(), ColorRole::tertiaryLabel, this)),
      m_copyServerPathButton(new QPushButton(QStringLiteral("Copy MCP Server Path"), this)) {
    QVBoxLayout* column = SettingsSections::makePage(this);
    column->addWidget(SettingsSections::makeHeader(QStringLiteral("MCP Server"), this));
    QVBoxLayout* inner = SettingsSections::addGroup(column, 8, 0);

    m_serverNote->setFont(uiFont(11));
    m_serverNote->setWordWrap(true);
    m_serverPath->setFont(monospacedFont(11));
    m_serverPath->setWordWrap(true);
    m_serverPath->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_serverPath->setToolTip(QStringLiteral("Path to the Orvenna MCP helper"));
    m_serverPath->setAccessibleName(QStringLiteral("MCP server path"));
    // At most two lines of the path are shown: with a line spacing of 14, for example, the limit
    // is 14 * 2 + 2 = 30 pixels.
    m_serverPath->setMaximumHeight(QFontMetrics(m_serverPath->font()).lineSpacing() * 2 + 2);
    m_copyServerPathButton->setFont(uiFont(11));
    m_copyServerPathButton->setAccessibleName(QStringLiteral("Copy MCP Server Path"));
    m_externalServerCheckbox->setAccessibleName(m_externalServerCheckbox->text());
    for (QWidget* widget : {static_cast<QWidget*>(m_externalServerCheckbox),
                            static_cast<QWidget*>(m_serverNote), static_cast<QWidget*>(m_serverPath)})
        inner->addWidget(widget);
    inner->addWidget(m_copyServerPathButton, 0, Qt::AlignLeft);
    column->addStretch(1);

    // clicked is emitted for the user's own clicks, not for setChecked, so the tick that refresh
    // sets does not write the setting back.
    connect(m_externalServerCheckbox, &QCheckBox::clicked, this,
            &ConnectionsSettingsViewController::externalServerToggled);
    connect(m_copyServerPathButton, &QPushButton::clicked, this,
            &ConnectionsSettingsViewController::copyServerPath);
    refresh();
}

QLabel* ConnectionsSettingsViewController::serverNote() const {
    return m_serverNote;
}

QLabel* ConnectionsSettingsViewController::serverPath() const {
    return m_serverPath;
}

void ConnectionsSettingsViewController::refresh() {
    // A context without an mcpServerPath function counts as having no server, the same as a
    // function that finds none.
    const std::optional<QString> server = m_context.mcpServerPath ? m_context.mcpServerPath() : std::nullopt;
    if (!server) {
        // The tick and the stored setting stay as they are here, so the user's choice applies
        // again once a server is found.
        m_serverNote->setText(SettingsRules::mcpServerNote(false, false));
        m_serverPath->clear();
        m_copyServerPathButton->setEnabled(false);
        m_externalServerCheckbox->setEnabled(false);
        return;
    }
    const bool allow = m_context.store.settings().allowExternalMCP;
    m_externalServerCheckbox->setEnabled(true);
    m_externalServerCheckbox->setChecked(allow);
    m_copyServerPathButton->setEnabled(allow);
    m_serverPath->setRole(allow ? ColorRole::tertiaryLabel : ColorRole::quaternaryLabel);
    m_serverNote->setText(SettingsRules::mcpServerNote(true, allow));
    m_serverPath->setText(*server);
}

void ConnectionsSettingsViewController::externalServerToggled(bool on) {
    m_context.changeSettings([on](SyncSettings& settings) { settings.allowExternalMCP = on; });
    refresh();
}

void ConnectionsSettingsViewController::copyServerPath() {
    const std::optional<QString> server = m_context.mcpServerPath ? m_context.mcpServerPath() : std::nullopt;
    if (!server) return;
    QApplication::clipboard()->setText(*server);
    // On a second click within the 1200 ms the button already reads "Copied". Keeping that as the
    // title to restore would leave it there for good, so the original wording is used instead.
    const QString title = m_copyServerPathButton->text() == QLatin1String("Copied")
                              ? QStringLiteral("Copy MCP Server Path")
                              : m_copyServerPathButton->text();
    m_copyServerPathButton->setText(QStringLiteral("Copied"));
    QPointer<QPushButton> button(m_copyServerPathButton);
    // With this as context, the timer's call is dropped if the tab is destroyed first; the
    // QPointer covers a button that went before it.
    QTimer::singleShot(copiedMilliseconds, this, [button, title] {
        if (button) button->setText(title);
    });
}

}  // namespace orv
