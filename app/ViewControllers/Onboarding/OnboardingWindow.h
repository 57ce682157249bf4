#pragma once
// The onboarding window: a fixed 680 × 500 window titled "Welcome to Orvenna", always in the light
// appearance, that the user cannot close, minimise or resize, movable by dragging its background. It
// holds the OnboardingViewController and is what the shell shows while onboarding is pending
// (ShellExtensions::makeOnboardingWindow). When onboarding finishes it records
// "onboarding.completed.v2" in the user defaults, hides itself and reports finished() once; the shell
// then closes and drops it.
//
// Main thread only.
#include <memory>

#include "app/ViewControllers/Onboarding/OnboardingViewController.h"
#include "app/ViewControllers/Onboarding/OnboardingWindowController.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class OnboardingWindow : public OnboardingWindowController {
    Q_OBJECT

public:
    static constexpr const char* completedKey = "onboarding.completed.v2";

    OnboardingWindow(OnboardingViewController::Operations operations, qsw::UserDefaults& defaults);
    ~OnboardingWindow() override;

    OnboardingViewController& controller() { return *m_controller; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void finish();

    qsw::UserDefaults& m_defaults;
    OnboardingViewController* m_controller = nullptr;
    bool m_isFinished = false;
    bool m_wasCentred = false;
};

}  // namespace orv
