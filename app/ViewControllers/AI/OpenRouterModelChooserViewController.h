#pragma once
// The searchable chooser of OpenRouter models, shown as a popup under the model button (onboarding,
// the settings' Agents tab): a search field with the count beside it, the list of models (see
// OpenRouterModelChooserContent: "Current", "Recently Used", "All Models", or the search's matches),
// and "Cancel" and "Use Model". The checkmark marks the model in use, not the selected row. The
// chooser stores nothing: the host stores the choice and the recent list.
//
// The search field has the focus. Down or Up there moves the focus to the list (when a row is
// selected); Return chooses the selected model, Escape cancels. In the list Return and a double click
// choose. Headings can never be selected.
//
// `chosen` or `cancelled` fires at most once; a click elsewhere (the popup closing) counts as
// cancelling. The chooser never closes itself: the owner closes (deletes) it in either. Main thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "Model/AI/AIModelChoice.h"
#include "app/Models/AI/OpenRouterModelChooserContent.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orv {

class OpenRouterModelChooserViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 520;
    static constexpr int height = 420;

    OpenRouterModelChooserViewController(QList<AIModelChoice> models, const QString& selectedID,
                                         const QStringList& recentIDs, QWidget* parent = nullptr);

    // Shows the popup under `anchor`'s bottom edge, the search field focused.
    void popUp(QWidget* anchor);

    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QLabel* countLabel() const { return m_count; }
    QPushButton* useButton() const { return m_use; }
    QPushButton* cancelButton() const { return m_cancel; }
    const QList<OpenRouterModelChooserContent::Row>& rows() const { return m_rows; }
    // The ids of the model rows listed now, in list order.
    QStringList visibleIDs() const;
    // "Use Model": chooses the selected model; nothing when no model row is selected.
    void choose();
    void cancel();

Q_SIGNALS:
    void chosen(const orv::AIModelChoice& model);
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    void reloadRows();
    void updateChooseButton();
    // Scrolls the selected model into view, with its group's heading when it is the group's first.
    void revealSelection();
    std::optional<AIModelChoice> selectedModel() const;
    // The next model row from `row` in `step`'s direction, or `row` when there is none.
    int modelRowFrom(int row, int step) const;

    const QList<AIModelChoice> m_models;
    const QString m_selectedID;
    const QStringList m_recentIDs;
    QList<OpenRouterModelChooserContent::Row> m_rows;
    QLineEdit* m_search;
    QLabel* m_count;
    QListWidget* m_list;
    QPushButton* m_cancel;
    QPushButton* m_use;
    bool m_answered = false;
};

}  // namespace orv
