// The description new results files of the main window are named after.
#include "app/main_window.h"

namespace fw::app {

std::string MainWindow::namingDescription() const {
    // The slot holds the value decoded from the logger on screen whether or not the slot has
    // a title; the details keep it only for a titled slot.
    const DescriptionSlot& first = session_->descriptions().slot(1);
    if (first.inUse()) return first.currentValue;
    return record_->loggerDescription().toStdString();
}

} // namespace fw::app
