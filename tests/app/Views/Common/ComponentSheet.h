#pragma once
// Every shared component on one sheet, on fixture data, in one appearance: a toast stack, notices of
// every style, a report in the document style and a card text, an info popover beside its anchor,
// unseen dots, a spinner, the OpenRouter key alert, the watermark and the world outlines projected into
// 900 by 450. The screenshot test saves it; the components benchmark paints its parts.
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

#include "app/Models/Common/Appearance.h"

class QWidget;

namespace orv {
class InfoPopoverWindow;
class ToastCenter;
}  // namespace orv

namespace orvtest {

class ComponentSheet {
public:
    explicit ComponentSheet(orv::Appearance appearance);
    ~ComponentSheet();

    QWidget* root() const { return m_root.get(); }
    // Each component by name, for painting one at a time.
    QList<QPair<QString, QWidget*>> components() const { return m_components; }
    // The whole sheet at a device pixel ratio, the popover and the key alert included.
    QImage render(qreal devicePixelRatio);

    // The report shown on the sheet: headings, lists, a quote, code and a table with a numeric column.
    static QString sampleReport();

private:
    std::unique_ptr<orv::ToastCenter> m_toasts;
    std::unique_ptr<QWidget> m_root;
    std::unique_ptr<orv::InfoPopoverWindow> m_popover;
    QWidget* m_popoverAnchor = nullptr;
    QWidget* m_alertSlot = nullptr;
    QList<QPair<QString, QWidget*>> m_components;
    orv::Appearance m_appearance;
};

}  // namespace orvtest
