#pragma once
// Marks a widget as decoration (a badge, a spinner, an image beside its text): it takes no focus and
// assistive technology is told it is invisible and has no role, so screen readers skip it.
class QWidget;

namespace orv {

void markDecorative(QWidget* widget);
bool isDecorative(const QWidget* widget);

}  // namespace orv
