#pragma once
// A link in small text followed by the "open elsewhere" symbol in the link colour: clicking the text
// (or pressing Return or Space when it has the keyboard focus) reports the address to open.
#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;

namespace orv {

class LinkLabel : public QWidget {
    Q_OBJECT

public:
    LinkLabel(const QString& text, const QUrl& url, QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    QUrl url() const { return m_url; }

Q_SIGNALS:
    void linkActivated(const QUrl& url);

private:
    QLabel* m_label;
    QUrl m_url;
};

}  // namespace orv
