#pragma once
// A Markdown text inside a card: one row per card block, stacked from the top with no spacing; a
// paragraph row is one wrapping text, a list row the marker beside its text (5 pixels apart, on the
// first line). Every row but the first is 4 pixels below the last when it is a list item and 8 when it
// is a paragraph. Rows fill the offered width and take their height; the rows are built again when the
// text or the appearance changes.
#include <QWidget>

class QVBoxLayout;

namespace orv {

class MarkdownTextView : public QWidget {
    Q_OBJECT

public:
    explicit MarkdownTextView(const QString& markdown = {}, bool isCompact = false,
                              QWidget* parent = nullptr);

    void setMarkdown(const QString& markdown, bool isCompact);
    QString markdown() const { return m_markdown; }
    int rowCount() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    QString m_markdown;
    bool m_compact = false;
    QVBoxLayout* m_layout = nullptr;
};

}  // namespace orv
