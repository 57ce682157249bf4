/*
 * Builds the sheet's widgets once, then lets render() copy the model's state into them whenever
 * the version number or the phase changes. Typing, Return and the buttons go to the model, and
 * what they change comes back through its signals. Only the platform's display name is kept here,
 * for the header and the note. The model is held by reference and must outlive the view.
 */
#include "app/Views/Listing/ListingNewVersionView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Catalog/AppStorePlatform.h"
#include "app/Models/Listing/ListingNewVersionModel.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Listing/ListingSheetBars.h"
#include "utils/ui/PlainText.h"

namespace orv {

ListingNewVersionView::ListingNewVersionView(ListingNewVersionModel& model, const QImage& icon,
                                             const QString& appName, const QString& platform, QWidget* parent)
    : QWidget(parent), m_model(model), m_platformName(AppStorePlatform::presentation(platform).displayName) {
    setObjectName(QStringLiteral("listingNewVersionView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // m_platformName is already set by the initializer list. An app called Demo on a platform
    // displayed as iOS gives "Demo for iOS".
    layout->addWidget(new ListingSheetHeader(icon, QStringLiteral("New Version"),
                                             appName + QStringLiteral(" for ") + m_platformName));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    auto* caption = qsw::plainLabel(QStringLiteral("Version number"));
    caption->setFont(uiFont(13, QFont::DemiBold));
    // The field starts with the number the model already holds, so the user may accept or change
    // it.
    m_number = new QLineEdit(model.versionString());
    m_number->setObjectName(QStringLiteral("listingNewVersion.number"));
    m_number->setAccessibleName(QStringLiteral("Version number"));
    caption->setBuddy(m_number);
    m_warning = qsw::plainLabel(QStringLiteral("You’ve used this number before. Pick another."));
    m_warning->setFont(uiFont(11));
    m_note = qsw::plainLabel();
    m_note->setWordWrap(true);
    m_note->setFont(uiFont(12));
    m_note->setForegroundRole(QPalette::PlaceholderText);
    m_status = qsw::plainLabel();
    m_status->setWordWrap(true);
    m_status->setFont(uiFont(12));
    // The casts give the braced list a single element type, which a range-for over it needs. The
    // order here is the order on the sheet.
    for (QWidget* part :
         {static_cast<QWidget*>(caption), static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_warning),
          static_cast<QWidget*>(m_note), static_cast<QWidget*>(m_status)})
        column->addWidget(part);
    column->addStretch();
    layout->addWidget(body, 1);
    auto* footer = new ListingSheetFooter;
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_create = new QPushButton(QStringLiteral("Create Version"));
    m_create->setDefault(true);
    footer->row()->addStretch();
    footer->row()->addWidget(m_cancel);
    footer->row()->addWidget(m_create);
    layout->addWidget(footer);

    // Only the user's edits are sent. The setText() in render() doesn't raise textEdited, so the
    // model's own changes don't loop back to it.
    connect(m_number, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setVersionString(text); });
    connect(m_number, &QLineEdit::returnPressed, this, [this] { m_model.createVersion(); });
    // Closing with an empty optional reports that no version was created.
    connect(m_cancel, &QPushButton::clicked, this, [this] { Q_EMIT m_model.closed(std::nullopt); });
    connect(m_create, &QPushButton::clicked, this, [this] { m_model.createVersion(); });
    connect(&m_model, &ListingNewVersionModel::versionStringChanged, this, &ListingNewVersionView::render);
    connect(&m_model, &ListingNewVersionModel::phaseChanged, this, &ListingNewVersionView::render);
    // Sets the texts and visibility for the first time; until here the note and the status are
    // empty.
    render();
}

void ListingNewVersionView::render() {
    using Kind = ListingNewVersionModel::Phase::Kind;
    // Skipped while the two agree, as they do after ordinary typing, because setText() would throw
    // the cursor to the end of the field.
    if (m_number->text() != m_model.versionString()) m_number->setText(m_model.versionString());
    const bool creating = m_model.phase().kind == Kind::creating;
    m_number->setEnabled(!creating);
    m_warning->setVisible(m_model.isUsedVersionString());
    // Starts from the label's own palette and replaces just the text colour. It is looked up again
    // on each render, so it fits the view as it is then.
    QPalette red = m_warning->palette();
    red.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::systemRed, this));
    m_warning->setPalette(red);
    // With a source of 1.4 the note ends in "will be copied from 1.4."; without one it says this
    // is the app's first version for the platform and that the texts start empty.
    const std::optional<QString> source = m_model.copySourceVersion();
    m_note->setText(source
                        ? QStringLiteral("Your app’s description and keywords will be copied from ") +
                              *source + QStringLiteral(".")
                        : QStringLiteral("This will be your app’s first ") + m_platformName +
                              QStringLiteral(" version, so its description and keywords will start empty."));
    // The line appears while the version is being added and after a failure, when it carries the
    // phase's message. Otherwise it is hidden, so the text set below doesn't show.
    m_status->setVisible(creating || m_model.phase().kind == Kind::failed);
    m_status->setText(creating ? QStringLiteral("Adding the version in App Store Connect…")
                               : m_model.phase().message);
    // While the version is being added, the button can't close the sheet with an empty result.
    m_cancel->setEnabled(!creating);
    m_create->setEnabled(m_model.canCreate());
}

}  // namespace orv
