#pragma once
// The frame every setup sheet is built in (add account, report activation): a dialog exactly 560
// wide of three bands, the header (SetupSheetHeader), the page band (the current page in a vertical
// scroll area padded 20, on ColorRoles::sheetBodyBackground, clipped so a sliding page never draws over the
// header or the footer), and the footer (a row padded 20 left and right and 14 above and below,
// spacing 8, under a one-point separator).
//
// A page change slides: going forward the new page comes in from the trailing edge and the old one
// leaves towards the leading edge, going back the other way round, over 0.25 s ease-in-out. The new
// page is the current one at once; only the picture moves.
//
// Shown window-modal over the presenter's window; Escape and the window's close button run reject(),
// which a sheet overrides with its cancel action (deciding whether it closes); by default they do
// nothing. dismiss() closes it and the sheet deletes itself.
#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QSize>
#include <functional>
#include <optional>

#include "app/Models/Common/Appearance.h"

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

namespace orv {

class SetupSheetHeader;

class SetupSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;

    SetupSheet(const QString& title, const std::optional<QString>& subtitle, QWidget* parent = nullptr);
    ~SetupSheet() override;

    // The size of a sheet that wants `width` by `height` over `presenter`: the width as asked; the
    // height no more than the room from the top of the presenter window's content to the bottom of
    // its screen's usable area less 16 (never less than 320), and for a resizable window no more
    // than its content's height. Without a window (or a screen), the size as asked.
    static QSize sheetSize(const QWidget* presenter, int width, int height);

    SetupSheetHeader* header() const { return m_header; }
    QHBoxLayout* footer() const { return m_footer; }
    // The content of the current page (as given to setPage).
    QWidget* pageContent() const { return m_content; }
    QScrollArea* pageScrollArea() const { return m_scroll; }
    bool isSliding() const;

    void setPage(QWidget* content, bool goingBack, bool animated);
    // Window-modal over the presenter's window, at sheetSize(presenter, 560, `height`).
    void present(QWidget* presenter, int height);
    // Closes the sheet (it deletes itself).
    void dismiss();

protected:
    void reject() override;

private:
    class PageBand;

    SetupSheetHeader* m_header;
    PageBand* m_band;
    QHBoxLayout* m_footer;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_leaving;
    QVariantAnimation* m_slide = nullptr;
};

}  // namespace orv
