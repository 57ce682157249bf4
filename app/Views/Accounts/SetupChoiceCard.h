#pragma once
// A card that stands for one option of a single choice: a radio mark, the title (13 semibold) with an
// optional badge capsule, and a summary (12, secondary) that wraps rather than being cut, on a
// rounded panel (radius 8) that turns accent-tinted when selected. The whole card is the click
// target; it takes the keyboard focus and Space presses it. Selection is the owner's to set (from its
// model) when the card is clicked.
#include <QAbstractButton>
#include <QString>
#include <optional>

namespace orv {

class RoleLabel;

class SetupChoiceCard : public QAbstractButton {
    Q_OBJECT

public:
    SetupChoiceCard(const QString& title, const std::optional<QString>& badge, const QString& summary,
                    QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QString title() const { return m_titleText; }
    QString summary() const;
    std::optional<QString> badge() const { return m_badgeText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QString m_titleText;
    std::optional<QString> m_badgeText;
    RoleLabel* m_summary;
    bool m_selected = false;
};

}  // namespace orv
