/*
 * Builds the sheet once and then keeps its widgets in step with the model through render(). Input
 * goes one way: the picker, the name field and the buttons call the model, and the model's change
 * signals bring render() back to copy its state into the widgets. The view holds no state of its
 * own, so the model decides what is selected, enabled and shown. The model is held by reference
 * and must outlive the view.
 */
#include "app/Views/Listing/ListingNewLanguageView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Model/Insights/ListingCheck.h"
#include "app/Models/Listing/ListingNewLanguageModel.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Listing/ListingSheetBars.h"
#include "utils/ui/PlainText.h"

namespace orv {

ListingNewLanguageView::ListingNewLanguageView(ListingNewLanguageModel& model, const QImage& icon,
                                               QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("listingNewLanguageView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ListingSheetHeader(icon, QStringLiteral("New Language"), model.title()));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    auto* languageCaption = qsw::plainLabel(QStringLiteral("Language"));
    languageCaption->setFont(uiFont(13, QFont::DemiBold));
    m_language = new QComboBox;
    m_language->setObjectName(QStringLiteral("listingNewLanguage.language"));
    m_language->setAccessibleName(QStringLiteral("Language"));
    // The item shows the language's name but carries the locale code as its data, which the change
    // handler and render() use to match items with the model. The list is filled before the
    // handler is connected, so the picker's automatic selection of its first item doesn't
    // overwrite the model's locale.
    for (const QString& code : ListingNewLanguageModel::availableLocales(model.existing()))
        m_language->addItem(ListingCheck::languageName(code), code);
    languageCaption->setBuddy(m_language);
    // The caption and the field share one widget so that render() can hide or show both together.
    m_nameGroup = new QWidget;
    auto* nameColumn = new QVBoxLayout(m_nameGroup);
    nameColumn->setContentsMargins(0, 4, 0, 0);
    auto* nameCaption = qsw::plainLabel(QStringLiteral("App name"));
    nameCaption->setFont(uiFont(13, QFont::DemiBold));
    m_name = new QLineEdit;
    m_name->setAccessibleName(QStringLiteral("App name"));
    nameCaption->setBuddy(m_name);
    nameColumn->addWidget(nameCaption);
    nameColumn->addWidget(m_name);
    auto* note =
        qsw::plainLabel(QStringLiteral("The new language’s description, keywords and other text will start "
                                       "empty. Use Edit… to write them or translate them from your primary "
                                       "language."));
    note->setWordWrap(true);
    note->setFont(uiFont(12));
    note->setForegroundRole(QPalette::PlaceholderText);
    m_status = qsw::plainLabel();
    m_status->setWordWrap(true);
    m_status->setFont(uiFont(12));
    column->addWidget(languageCaption);
    column->addWidget(m_language);
    column->addWidget(m_nameGroup);
    column->addWidget(note);
    column->addWidget(m_status);
    column->addStretch();
    layout->addWidget(body, 1);
    auto* footer = new ListingSheetFooter;
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_add = new QPushButton(QStringLiteral("Add Language"));
    m_add->setDefault(true);
    footer->row()->addStretch();
    footer->row()->addWidget(m_cancel);
    footer->row()->addWidget(m_add);
    layout->addWidget(footer);

    connect(m_language, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_model.setLocale(m_language->itemData(index).toString()); });
    // textEdited fires for the user's typing only, not for setText(), so the text render() writes
    // doesn't come back to the model as an edit.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setName(text); });
    // An empty optional stands for a sheet closed without a language added.
    connect(m_cancel, &QPushButton::clicked, this, [this] { Q_EMIT m_model.closed(std::nullopt); });
    connect(m_add, &QPushButton::clicked, this, [this] { m_model.createLanguage(); });
    // The three signals can share one loop because their member pointers have the same type; one
    // with other parameters would need its own connect().
    for (auto signal : {&ListingNewLanguageModel::localeChanged, &ListingNewLanguageModel::nameChanged,
                        &ListingNewLanguageModel::phaseChanged})
        connect(&m_model, signal, this, &ListingNewLanguageView::render);
    // No signal has arrived yet, so the first state is copied by hand.
    render();
}

// Copies the whole state each time, whichever signal came, so it can be called at any moment and
// as often as needed.
void ListingNewLanguageView::render() {
    using Kind = ListingNewLanguageModel::Phase::Kind;
    // findData() gives -1 for a locale that isn't in the list; the picker then stays as it is.
    const int index = m_language->findData(m_model.locale());
    if (index >= 0 && index != m_language->currentIndex()) {
        // Without the blocker, setCurrentIndex() would run the change handler and send the locale
        // back to the model in the middle of a render.
        const QSignalBlocker block(m_language);
        m_language->setCurrentIndex(index);
    }
    // Set only when it differs: setText() moves the cursor to the end and clears the undo history,
    // which would disturb typing in the middle of a name.
    if (m_name->text() != m_model.name()) m_name->setText(m_model.name());
    m_nameGroup->setVisible(!m_model.existingName(m_model.locale()));
    const bool creating = m_model.phase().kind == Kind::creating;
    m_language->setEnabled(!creating);
    m_name->setEnabled(!creating);
    m_status->setVisible(creating || m_model.phase().kind == Kind::failed);
    // For a language named German the line reads "Adding German in App Store Connect…". In phases
    // other than creating the phase's message is set, but it is visible only after a failure.
    m_status->setText(creating ? QStringLiteral("Adding ") + ListingCheck::languageName(m_model.locale()) +
                                     QStringLiteral(" in App Store Connect…")
                               : m_model.phase().message);
    m_cancel->setEnabled(!creating);
    m_add->setEnabled(m_model.canCreate());
}

}  // namespace orv
