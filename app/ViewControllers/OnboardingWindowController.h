#pragma once
// The onboarding window as the shell drives it: shown at the end of a launch with onboarding
// pending, closed by the shell once `onFinished` has been called. OnboardingWindow is the real one;
// ShellExtensions::makeOnboardingWindow makes it.
//
// Main thread only.
#include <functional>

class QWidget;

namespace orv {

class OnboardingWindowController {
public:
    virtual ~OnboardingWindowController() = default;
    virtual QWidget* window() = 0;
    // Called once when the user completes onboarding.
    std::function<void()> onFinished;
};

}  // namespace orv
