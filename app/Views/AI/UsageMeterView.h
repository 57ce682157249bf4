#pragma once
// The thin bar of a usage card's period: uncached tokens in the accent colour on the left, cached ones
// in the pale accent after a 2-point gap; the quaternary label colour when the period has no tokens.
// Fixed once built. Main thread.
#include <QWidget>

#include "Model/AI/AIUsage.h"

namespace orv {

class UsageMeterView : public QWidget {
    Q_OBJECT
public:
    explicit UsageMeterView(const AIUsage& usage, QWidget* parent = nullptr);

    // The accent colour at alpha 0.25 (the meter's cached part and the legend dot).
    static QColor cachedColor(const QWidget* widget);
    const AIUsage& usage() const { return m_usage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const AIUsage m_usage;
};

}  // namespace orv
