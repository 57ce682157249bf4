#pragma once
// A link in small text followed by the "open elsewhere" symbol in the link colour: clicking the text
// (or pressing Return or Space when it has the keyboard focus) opens the address through `open`.
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;

namespace orv {

class LinkLabel : public QWidget {
    Q_OBJECT

public:
    LinkLabel(const QString& text, const QUrl& url, std::function<void(const QUrl&)> open,
              QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    QUrl url() const { return m_url; }

private:
    QLabel* m_label;
    QUrl m_url;
};

}  // namespace orv
