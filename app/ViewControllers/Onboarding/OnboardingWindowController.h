#pragma once
// The onboarding window as the shell drives it: shown at the end of a launch with onboarding
// pending, closed by the shell once it reported finished(). OnboardingWindow is the real one;
// ShellExtensions::makeOnboardingWindow makes it.
//
// Main thread only.
#include <QWidget>

namespace orv {

class OnboardingWindowController : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

Q_SIGNALS:
    // Once, when the user completes onboarding.
    void finished();
};

}  // namespace orv
