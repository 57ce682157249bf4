#pragma once
// A tab whose content is not built yet: its title over a quiet line, centred. Main thread.
#include <QWidget>

class QLabel;

namespace orv {

class TitledEmptyView : public QWidget {
    Q_OBJECT
public:
    TitledEmptyView(const QString& title, const QString& message, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    void setMessage(const QString& message);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshColors();
    QLabel* m_title;
    QLabel* m_message;
};

}  // namespace orv
