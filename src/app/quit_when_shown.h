#pragma once
// Start-up timing: with FW_QUIT_WHEN_SHOWN set in the environment the program quits as soon as
// its main window has been shown and painted, so the time from exec to a usable window can be
// measured from outside.

class QWidget;

namespace fw::app {

// True when FW_QUIT_WHEN_SHOWN is set (to anything but empty).
bool quitWhenShownRequested();
// Quits the application's event loop once `window` is exposed and has been painted.
void quitWhenShown(QWidget* window);

} // namespace fw::app
