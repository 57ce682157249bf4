#pragma once
// The searchable chooser of OpenRouter models, shown as a popup under the model button (onboarding,
// the settings' Agents tab): a search field, a count label, the list of models (recently chosen ones
// first, then the catalogue's order) and "Use Model". The search field has the focus; Up and Down move
// in the list, Return chooses, Escape or a click elsewhere cancels.
//
// `chosen` or `cancelled` fires at most once; the owner closes (deletes) the popup in either. Main
// thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "Model/AI/AIModelChoice.h"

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

    // The chosen id first, then `recent` without it and without `defaultID`, at most `limit` long;
    // choosing the default only removes it.
    static QStringList updatedRecentIDs(const QString& choosing, const QStringList& recent,
                                        const QString& defaultID, int limit);

    // Shows the popup under `anchor`'s bottom edge, the search field focused.
    void popUp(QWidget* anchor);

    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QLabel* countLabel() const { return m_count; }
    QPushButton* useButton() const { return m_use; }
    // The ids listed now, in list order.
    QStringList visibleIDs() const;
    void choose();

Q_SIGNALS:
    void chosen(const orv::AIModelChoice& model);
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refill();

    QList<AIModelChoice> m_models;
    QString m_selectedID;
    QLineEdit* m_search;
    QLabel* m_count;
    QListWidget* m_list;
    QPushButton* m_use;
    bool m_answered = false;
};

}  // namespace orv
