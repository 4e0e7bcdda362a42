/*
 * Holds pages as stretches of consecutive pages. add merges new pages onto the last stretch, and
 * dropFront removes pages from the front as they are read. without copies the remaining pages one
 * at a time, so add joins them back into stretches.
 */
#include "reader/page_plan.h"

namespace fw {

void PagePlan::add(int first, int count) {
    if (count <= 0) return;
    if (!stretches_.empty()) {
        PageStretch& last = stretches_.back();
        // Only the last stretch can be extended: adding (5, 2) after (1, 4) gives (1, 6), but
        // adding (1, 2) after (3, 4) stays a separate stretch.
        if (last.first + last.count == first) {
            last.count += count;
            return;
        }
    }
    stretches_.push_back({first, count});
}

int PagePlan::pages() const {
    int n = 0;
    for (const PageStretch& s : stretches_)
        n += s.count;
    return n;
}

bool PagePlan::contains(int page) const {
    for (const PageStretch& s : stretches_)
        if (page >= s.first && page < s.first + s.count) return true;
    return false;
}

void PagePlan::dropFront(int n) {
    while (n > 0 && !stretches_.empty()) {
        PageStretch& s = stretches_.front();
        // With n=5 over stretches of 3 and 4 pages, the first stretch is erased and the second
        // loses 2 pages.
        const int k = n < s.count ? n : s.count;
        s.first += k;
        s.count -= k;
        n -= k;
        if (s.count == 0) stretches_.erase(stretches_.begin());
    }
}

PagePlan PagePlan::without(const PagePlan& done) const {
    PagePlan rest;
    for (const PageStretch& s : stretches_)
        for (int p = s.first; p < s.first + s.count; ++p)
            if (!done.contains(p)) rest.add(p, 1);
    return rest;
}

} // namespace fw
