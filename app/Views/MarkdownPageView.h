#pragma once
// A page of Markdown to read: the renderer's document style in a read-only, selectable text view on
// the text background, with `inset` pixels around the text, wrapped to the view's width (never a
// horizontal scroller) but never narrower than a minimum text width. The page is rendered again
// when the appearance changes (and, with a renderer, the width), keeping the scroll position. Help
// pages and reports use it.
#include <QTextEdit>
#include <functional>

#include "app/Models/Appearance.h"

namespace orv {

class MarkdownPageView : public QTextEdit {
    Q_OBJECT
public:
    MarkdownPageView(qreal inset, QWidget* parent = nullptr);

    void setMarkdown(const QString& markdown);
    // Builds the page's document for an appearance and a text width instead of the plain Markdown
    // rendering (a report with pictures); the page is then built again when its width changes.
    using Renderer = std::function<void(QTextDocument& document, Appearance appearance, double textWidth)>;
    void setRenderer(Renderer renderer);
    QString markdown() const { return m_markdown; }
    // The text is laid out at least this wide (0: no minimum).
    void setMinimumTextWidth(int width);
    // The width the text is laid out at now (without the inset).
    qreal textWidth() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void updateWrap();

    qreal m_inset;
    int m_minimumTextWidth = 0;
    QString m_markdown;
    Renderer m_renderer;
    double m_renderedWidth = -1;
};

}  // namespace orv
