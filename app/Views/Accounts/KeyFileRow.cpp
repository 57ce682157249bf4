/*
 * Builds one of two widget layouts for a key file and keeps it in step with the state its owner
 * hands over. The constructor builds the chosen look first and then wires the controls both looks
 * share, so each builder must create m_choose and m_keyID. User actions leave as signals and
 * change nothing here; the owner answers by calling showState. Pointers that belong to the other
 * look stay null, and the note accessors use that to tell the looks apart.
 */
#include "app/Views/Accounts/KeyFileRow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Views/Accounts/SetupSheetParts.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SetupNote.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/SymbolView.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

// Both the wrap width of the form's warning and the width its height is computed for; the two must
// agree or the text is cut.
constexpr int formWarningWidth = 380;

QHBoxLayout* line(QWidget* widget, int spacing) {
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

KeyFileRow::KeyFileRow(Options options, QWidget* parent) : QWidget(parent), m_options(std::move(options)) {
    if (m_options.look == Look::step)
        buildStep();
    else
        buildForm();
    if (!m_options.chooseObjectName.isEmpty()) m_choose->setObjectName(m_options.chooseObjectName);
    if (!m_options.keyIDObjectName.isEmpty()) m_keyID->setObjectName(m_options.keyIDObjectName);
    // m_remove is null in a step row whose options give no removeName, hence the tests here and in
    // showState.
    if (m_remove && !m_options.removeObjectName.isEmpty())
        m_remove->setObjectName(m_options.removeObjectName);
    // Inside a dialog a push button is auto-default, so Enter in the key ID field could otherwise
    // open the file chooser.
    m_choose->setAutoDefault(false);
    connect(m_choose, &QPushButton::clicked, this, &KeyFileRow::chooseFile);
    // textChanged also fires for setText, so m_applying keeps showState's own writes from being
    // reported as the user's edits.
    connect(m_keyID, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_applying) Q_EMIT keyIDEdited(text);
    });
    if (m_remove) {
        m_remove->setAccessibleName(m_options.removeName);
        m_remove->setToolTip(m_options.removeName);
        connect(m_remove, &QToolButton::clicked, this, &KeyFileRow::removeRequested);
    }
}

KeyFileRow::~KeyFileRow() = default;

// Made without a parent; the layout it is added to gives it one.
QLineEdit* KeyFileRow::makeKeyIDField() {
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Key ID"));
    field->setAccessibleName(m_options.keyIDName);
    return field;
}

void KeyFileRow::buildStep() {
    QVBoxLayout* column = SetupSheetParts::stack(this, 6);

    // A widget of its own, so that showState can lock the choose and remove buttons together by
    // disabling this one.
    m_fileLine = new QWidget;
    QHBoxLayout* files = line(m_fileLine, 8);
    m_choose = new QPushButton;
    m_choose->setFont(uiFont(11));
    files->addWidget(m_choose);
    m_docIcon = new SymbolView(QStringLiteral("doc"), 13, ColorRoles::dynamic(ColorRole::secondaryLabel));
    files->addWidget(m_docIcon);
    m_fileName = new ElidedLabel(QString(), ColorRoles::dynamic(ColorRole::label));
    m_fileName->setFont(uiFont(12));
    m_fileName->setTextInteractionFlags(Qt::NoTextInteraction);
    files->addWidget(m_fileName, 1);
    if (!m_options.removeName.isEmpty()) {
        m_remove = new QToolButton;
        m_remove->setAutoRaise(true);
        m_remove->setIcon(SymbolIcons::tintedIcon(QStringLiteral("xmark.circle.fill"), 14,
                                                  ColorRole::secondaryLabel, this));
        files->addWidget(m_remove);
    } else {
        files->addStretch(0);
    }
    column->addWidget(m_fileLine);

    // Holds the request and its field together, so that one setVisible shows or hides both.
    m_keyIDLine = new QWidget;
    QHBoxLayout* ids = line(m_keyIDLine, 8);
    auto* explain =
        SetupSheetParts::label(QStringLiteral("This file’s name doesn’t include its key ID. Enter the key ID "
                                              "shown next to the key in App Store Connect:"),
                               ColorRole::label, 12);
    explain->setWordWrap(true);
    ids->addWidget(explain, 1);
    m_keyID = makeKeyIDField();
    m_keyID->setFont(uiFont(13));
    m_keyID->setFixedWidth(120);
    ids->addWidget(m_keyID, 0, Qt::AlignVCenter);
    column->addWidget(m_keyIDLine);

    m_stepNote = new SetupNote(QStringLiteral("exclamationmark.triangle.fill"), ColorRole::systemOrange,
                               QString(), 12);
    if (!m_options.noteObjectName.isEmpty()) m_stepNote->setObjectName(m_options.noteObjectName);
    column->addWidget(m_stepNote);
}

void KeyFileRow::buildForm() {
    QHBoxLayout* controls = line(this, 8);
    m_keyID = makeKeyIDField();
    m_keyID->setFixedWidth(110);
    m_choose = new QPushButton;
    // Made whatever removeName holds, unlike in buildStep; the form part of showState uses
    // m_remove without a null test.
    m_remove = new QToolButton;
    m_remove->setIcon(SymbolIcons::tintedIcon(QStringLiteral("trash"), 14, ColorRole::label, this));
    m_remove->setFixedSize(28, 24);
    m_spinner = new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this));
    m_spinner->hide();
    controls->addWidget(m_keyID);
    controls->addWidget(m_choose);
    controls->addWidget(m_remove);
    controls->addWidget(m_spinner);
    controls->addStretch(1);

    // The warning symbol and the text, side by side; laid out by the owner.
    m_warningView = new QWidget(this);
    // It is a child of the row but in none of the row's layouts, so it stays hidden until
    // showState has a note to show.
    m_warningView->hide();
    QHBoxLayout* warning = line(m_warningView, 6);
    auto* symbol = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                  ColorRoles::dynamic(ColorRole::systemYellow), m_warningView);
    // Aligned to the top so that the symbol stays beside the first line when the text wraps to
    // several.
    warning->addWidget(symbol, 0, Qt::AlignTop);
    m_warning =
        SetupSheetParts::label(QString(), ColorRole::secondaryLabel, 11, QFont::Normal, m_warningView);
    m_warning->setAccessibleName(QStringLiteral("Warning"));
    warning->addWidget(m_warning, 0, Qt::AlignTop);
}

// Passing an empty function brings back the default chooser, since chooseFile tests m_chooser at
// each call.
void KeyFileRow::setFileChooser(ChooseFile chooser) {
    m_chooser = std::move(chooser);
}

void KeyFileRow::chooseFile() {
    const std::optional<QString> path =
        m_chooser ? m_chooser(m_message) : SetupSheetParts::chooseKeyFile(window(), m_message);
    // A cancelled dialog and an empty path both end here, with no signal. A chosen path is only
    // reported, not kept, so the file name on show changes with the next showState.
    if (!path || path->isEmpty()) return;
    Q_EMIT fileChosen(*path);
}

void KeyFileRow::showState(const State& state) {
    m_choose->setText(state.chooseTitle);
    m_choose->setAccessibleName(state.chooseTitle + m_options.chooseNameSuffix);
    if (m_remove) m_remove->setVisible(state.removable);
    // Written only when different, because setText moves the cursor to the end. When the owner
    // echoes the user's own typing, as in "AB" typed and "AB" handed back, the field is left alone
    // and the cursor stays put.
    if (m_keyID->text() != state.keyID) {
        m_applying = true;
        m_keyID->setText(state.keyID);
        m_applying = false;
    }
    if (m_options.look == Look::step) {
        // Disabling the line disables its children too. With busy and asksKeyID both set, the ID
        // request stays visible, but neither its field nor the buttons above accept input.
        m_fileLine->setEnabled(!state.busy);
        m_docIcon->setVisible(state.fileName.has_value());
        m_fileName->setVisible(state.fileName.has_value());
        m_fileName->setText(state.fileName.value_or(QString()));
        m_keyIDLine->setVisible(state.asksKeyID);
        m_keyID->setEnabled(!state.busy);
        m_stepNote->setVisible(state.noteShown);
        m_stepNote->setText(state.note);
        return;
    }
    m_choose->setEnabled(!state.busy);
    m_remove->setEnabled(!state.busy);
    m_spinner->setVisible(state.testing);
    // The size is worked out again only for a new text; a state that merely shows or hides the
    // same note skips this.
    if (m_warning->text() != state.note) {
        // As tall as the text needs at its fixed width, so a form that takes its layout's minimum
        // size never cuts a line off.
        m_warning->setText(state.note);
        m_warning->setWordWrap(true);
        m_warning->setFixedWidth(formWarningWidth);
        // Must follow the text, wrapping and width set above, since the height is computed from
        // them.
        m_warning->setFixedHeight(m_warning->heightForWidth(formWarningWidth));
        m_warning->setAccessibleDescription(state.note);
    }
    m_warningView->setVisible(state.noteShown);
}

QString KeyFileRow::noteText() const {
    return m_stepNote ? m_stepNote->text() : m_warning->text();
}

bool KeyFileRow::isNoteShown() const {
    // isHidden reads the widget's own flag, so the answer is right even while the surrounding
    // window is not on screen, when isVisible would be false.
    return m_stepNote ? !m_stepNote->isHidden() : !m_warningView->isHidden();
}

}  // namespace orv
