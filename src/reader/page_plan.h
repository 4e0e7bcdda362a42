#pragma once
// PagePlan: the pages a download reads, as stretches of consecutive pages in reading order.
// Each stretch is read with one read-memory-with-CRC command; the family drivers say which
// pages a faithful results file needs (LoggerFamily::pagePlan).

#include <vector>

namespace fw {

struct PageStretch {
    int first = 0;
    int count = 0;
    bool operator==(const PageStretch&) const = default;
};

class PagePlan {
public:
    // Appends pages first .. first + count - 1 (nothing when count <= 0), joining them to the
    // last stretch when they follow on from it.
    void add(int first, int count);
    const std::vector<PageStretch>& stretches() const { return stretches_; }
    int pages() const;
    bool contains(int page) const;
    // Drops the first n pages (those of the first stretches read).
    void dropFront(int n);
    // The pages of this plan that `done` lacks, in this plan's order.
    PagePlan without(const PagePlan& done) const;
    bool operator==(const PagePlan&) const = default;

private:
    std::vector<PageStretch> stretches_;
};

} // namespace fw
