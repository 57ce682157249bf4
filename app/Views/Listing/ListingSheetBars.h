#pragma once
// The bars of every listing sheet: a header with the app's icon (34 × 34, only when there is one),
// the sheet's name, a one-line subtitle cut off at its end and optional trailing controls; and a
// footer row for the sheet's buttons. Each draws a 1-pixel separator line on its inner edge. The
// header shown names its window after its title ("Edit Listing").
//
// Main thread.
#include <QImage>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace orv {

class ListingSheetHeader : public QWidget {
public:
    ListingSheetHeader(const QImage& icon, const QString& title, const QString& subtitle,
                       QWidget* trailing = nullptr, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& subtitle);
    QLabel* titleLabel() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void elide();
    void nameWindow();
    QLabel* m_title;
    QLabel* m_subtitle;
    QString m_fullSubtitle;
};

class ListingSheetFooter : public QWidget {
public:
    explicit ListingSheetFooter(QWidget* parent = nullptr);
    QHBoxLayout* row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
};

}  // namespace orv
