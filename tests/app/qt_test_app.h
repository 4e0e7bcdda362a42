#pragma once
// The one QApplication of the app tests, created on first use (the test main comes from
// gtest_main). ctest runs the tests with QT_QPA_PLATFORM=offscreen.

class QApplication;

namespace fw::test {

QApplication& qtApp();

} // namespace fw::test
