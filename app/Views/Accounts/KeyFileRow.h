#pragma once
// One App Store Connect API key of an account sheet: the button that asks for the key's .p8 file,
// the key ID field, the button that takes the key away and what the row has to say about the key (a
// problem, a missing-key warning, a test in progress). It comes in two looks:
//
// - step (adding an account, under a numbered setup step): the choose button, the chosen file's
//   name after a document symbol and, when the options name it, a remove button on one line; below
//   it, only while the file's name carries no key ID, the request for the ID beside a 120-pixel
//   field; below that the row's problem note.
// - form (editing an account, one line of a form): a 110-pixel key ID field, the choose button, a
//   28x24 trash button and a spinner while the key is tested. Its warning is a widget of its own,
//   warningView(), which the form lays out in the line beneath: the line's caption then centres on
//   the controls alone.
//
// The row paints the state it is handed (showState) and reports what the user does by signals; what
// a file holds, which key ID its name gives and whether the key works are the model's. Tab goes
// through the row's controls in reading order.
//
// Main thread only.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace orv {

class CircularSpinner;
class ElidedLabel;
class RoleLabel;
class SetupNote;
class SymbolView;

class KeyFileRow : public QWidget {
    Q_OBJECT

public:
    enum class Look { step, form };

    // Asks for a key file with the message; its path, or nothing when cancelled.
    using ChooseFile = std::function<std::optional<QString>(const QString& message)>;

    struct Options {
        Look look = Look::step;
        // The key ID field's accessible name.
        QString keyIDName;
        // The remove button's accessible name and tool tip; without one the row has no remove button.
        QString removeName;
        // Said after the choose button's title in its accessible name, to tell two rows apart.
        QString chooseNameSuffix;
        // Object names of the parts (none when empty).
        QString chooseObjectName;
        QString keyIDObjectName;
        QString removeObjectName;
        QString noteObjectName;
    };

    // What the row shows; the owner hands it over again whenever its model changes.
    struct State {
        QString chooseTitle;
        // The step look: the chosen file's name (none before a file is chosen), and whether its name
        // gave no key ID, so that the row asks for one.
        std::optional<QString> fileName;
        bool asksKeyID = false;
        QString keyID;
        bool removable = false;
        // The form look: a key test runs.
        bool testing = false;
        // The row's note and whether it shows.
        QString note;
        bool noteShown = false;
        // Work runs that the row must not disturb: no new file and no removal (the step look also
        // locks its key ID; the form's key ID stays editable like the form's other fields).
        bool busy = false;
    };

    explicit KeyFileRow(Options options, QWidget* parent = nullptr);
    ~KeyFileRow() override;

    Look look() const { return m_options.look; }
    void showState(const State& state);

    // The file dialog the choose button opens, and its message. Default: the desktop's chooser over
    // the row's window.
    void setFileChooser(ChooseFile chooser);
    void setChooserMessage(const QString& message) { m_message = message; }
    // What the choose button does: asks for a file, and reports the chosen one by fileChosen.
    void chooseFile();

    // ---- parts (for the owner's layout, the keyboard and tests) ----
    QPushButton* chooseButton() const { return m_choose; }
    QLineEdit* keyIDField() const { return m_keyID; }
    // Null when the options name no remove button.
    QToolButton* removeButton() const { return m_remove; }
    // The step look's key ID request (null in the form look).
    QWidget* keyIDLine() const { return m_keyIDLine; }
    // The step look's problem note (null in the form look).
    SetupNote* stepNote() const { return m_stepNote; }
    // The form look's warning, for the owner to lay out (null in the step look).
    QWidget* warningView() const { return m_warningView; }
    QString noteText() const;
    bool isNoteShown() const;

Q_SIGNALS:
    // A key file was chosen (a path that is not empty).
    void fileChosen(const QString& path);
    // The user changed the key ID (not a change that showState made).
    void keyIDEdited(const QString& keyID);
    void removeRequested();

private:
    void buildStep();
    void buildForm();
    QLineEdit* makeKeyIDField();

    Options m_options;
    ChooseFile m_chooser;
    QString m_message;
    bool m_applying = false;

    QPushButton* m_choose = nullptr;
    QLineEdit* m_keyID = nullptr;
    QToolButton* m_remove = nullptr;
    // The step look.
    QWidget* m_fileLine = nullptr;
    SymbolView* m_docIcon = nullptr;
    ElidedLabel* m_fileName = nullptr;
    QWidget* m_keyIDLine = nullptr;
    SetupNote* m_stepNote = nullptr;
    // The form look.
    CircularSpinner* m_spinner = nullptr;
    QWidget* m_warningView = nullptr;
    RoleLabel* m_warning = nullptr;
};

}  // namespace orv
