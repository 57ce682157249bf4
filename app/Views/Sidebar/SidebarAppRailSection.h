#pragma once
// One account's group in the app rail: its header (when several accounts show) and its tiles, stacked
// and centred. Main thread.
#include <QUuid>
#include <QVBoxLayout>
#include <QWidget>

namespace orv {

class SidebarAppRailSection : public QWidget {
    Q_OBJECT
public:
    explicit SidebarAppRailSection(const QUuid& accountID, QWidget* parent = nullptr)
        : QWidget(parent), m_accountID(accountID), m_layout(new QVBoxLayout(this)) {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(4);
        m_layout->setAlignment(Qt::AlignHCenter);
    }

    const QUuid& accountID() const { return m_accountID; }
    QVBoxLayout* stack() const { return m_layout; }

private:
    QUuid m_accountID;
    QVBoxLayout* m_layout;
};

}  // namespace orv
