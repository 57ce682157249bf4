#pragma once
// A page of Markdown to read: the renderer's document style in a read-only, selectable text view on
// the text background, with `inset` pixels around the text, wrapped to the view's width (never a
// horizontal scroller) but never narrower than a minimum text width. The page is rendered again
// when the appearance changes (and, with a renderer, the width), keeping the scroll position. Help
// pages and reports use it.
//
// A width change renders from the event loop, never inside the resize: replacing the document makes
// the scroller come and go, which resizes the view while the document is being edited, and a render
// there would free the text cursor the edit is still updating.
//
// A page to read draws no caret, whatever the focus: the edit's caret inverts the pixels it covers,
// and beside a picture it stands as tall as the picture, a bright line down a dark page at fractional
// scales. The selection is drawn as the edit draws it.
#include <QTextEdit>
#include <functional>

#include "app/Models/Common/Appearance.h"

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
    // Builds the page again (the renderer's inputs changed).
    void rebuild() { render(); }

Q_SIGNALS:
    // The page was built again (its document holds new content).
    void rendered();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void updateWrap();
    double wantedTextWidth() const;
    void renderForWidth();

    qreal m_inset;
    int m_minimumTextWidth = 0;
    QString m_markdown;
    Renderer m_renderer;
    double m_renderedWidth = -1;
    bool m_rendering = false;
    bool m_widthRenderQueued = false;
};

}  // namespace orv
