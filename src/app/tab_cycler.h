#pragma once
// TabCycler: Ctrl+Tab and Ctrl+Shift+Tab anywhere in a tab widget's window (the readings
// table on one of its pages among them, or a docked panel) go to the next or previous page
// that is shown, passing over hidden pages and the pages named (a page that acts when it is
// chosen, as one that opens a web browser). Such a page is still chosen with the mouse.

#include <QObject>
#include <vector>

class QTabWidget;
class QWidget;

namespace fw::app {

class TabCycler : public QObject {
    Q_OBJECT
public:
    TabCycler(QTabWidget* tabs, std::vector<QWidget*> passedOver);

    // The page `step` (1 or -1) away from the current one among those it stops at.
    void cycle(int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool stopsAt(int index) const;
    // A key sent to `watched` is one for this tab widget: a control of its window (on one of
    // its pages, beside it, or in a panel docked to the window) outside any other tab widget.
    bool cyclesFor(const QObject* watched) const;

    QTabWidget* tabs_;
    std::vector<QWidget*> passedOver_;
};

} // namespace fw::app
