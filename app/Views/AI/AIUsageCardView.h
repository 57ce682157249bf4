#pragma once
// One AI backend's token usage: its name, and for "Today" and "Last 7 Days" the uncached tokens in
// large type, a meter of uncached against cached tokens and the cached count (exact counts in each
// column's tooltip). Built once; the host replaces cards rather than updating them. Main thread.
#include <QFrame>

#include "Model/AI/AIBackend.h"
#include "Model/AI/AIUsage.h"

namespace orv {

class AIUsageCardView : public QFrame {
    Q_OBJECT
public:
    AIUsageCardView(AIBackend backend, const AIUsage& today, const AIUsage& lastSevenDays,
                    QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeColumn(const QString& title, const AIUsage& usage);
};

}  // namespace orv
