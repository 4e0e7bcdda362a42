/*
 * Colours HACCP readings in place. storageTest judges each reading on its own. coolingTest runs a
 * Cooling state machine once over the readings in order. Cooling sorts each temperature into one
 * of four zones, and its state, together with the index and time where stage one and stage two
 * began, decides which earlier readings a late stage repaints. Both tests stop at the shorter of
 * the two spans and leave any later colours alone.
 */
#include "analysis/haccp.h"

#include <algorithm>
#include <cstddef>

namespace fw {

namespace {

// Stage limits in days: about 2, 4 and 6 hours.
constexpr double StageOneDays = 0.0833;
constexpr double StageTwoDays = 0.167;
constexpr double TotalDays = 0.25;

enum class Zone { Cold, Chill, Warm, Hot };
enum class State { Hot, Cold, StageOne, StageTwo, Failed };

// The bands are half-open: 5 is Chill, 20 is Warm and 60 is Hot.
Zone zoneOf(double y) {
    if (y < 5) return Zone::Cold;
    if (y < 20) return Zone::Chill;
    if (y < 60) return Zone::Warm;
    return Zone::Hot;
}

constexpr std::ptrdiff_t NotRecorded = -1;

class Cooling {
public:
    Cooling(std::span<const HaccpPoint> points, std::span<PointColour> colours)
        : points_(points), colours_(colours) {}

    void run() {
        const std::ptrdiff_t n =
            static_cast<std::ptrdiff_t>(std::min(points_.size(), colours_.size()));
        for (std::ptrdiff_t i = 0; i < n; ++i)
            step(i);
    }

private:
    void paint(std::ptrdiff_t from, std::ptrdiff_t to, PointColour colour) {
        // A negative start is clamped to 0, and a range ending before its start paints nothing.
        for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(from, 0); k <= to; ++k)
            colours_[static_cast<std::size_t>(k)] = colour;
    }
    double timeAt(std::ptrdiff_t i) const { return points_[static_cast<std::size_t>(i)].time; }

    void endCycle(std::ptrdiff_t i, State next) {
        paint(i, i, PointColour::Blue);
        s1_ = s2_ = NotRecorded;
        t1_ = t2_ = 0;
        state_ = next;
    }
    void startStageOne(std::ptrdiff_t i) {
        s1_ = i;
        t1_ = timeAt(i);
        state_ = State::StageOne;
    }
    void startStageTwo(std::ptrdiff_t i) {
        s2_ = i;
        t2_ = timeAt(i);
        state_ = State::StageTwo;
    }
    void stageTwoCheck(std::ptrdiff_t i) {
        const double x = timeAt(i);
        // Stage two fails once it has lasted over StageTwoDays and, when stage one was recorded,
        // the whole cooling has lasted over TotalDays. With t1 1.00, t2 1.05 and x 1.23, 0.18
        // exceeds 0.167 but 0.23 does not exceed 0.25, so nothing fails yet.
        if (x - t2_ > StageTwoDays && (s1_ == NotRecorded || x - t1_ > TotalDays)) {
            paint(s2_, i, PointColour::Fail);
            state_ = State::Failed;
        }
    }
    void stageOneCheck(std::ptrdiff_t i) {
        const double x = timeAt(i);
        // Without a recorded stage-one start, only the time is noted and nothing fails here.
        if (s1_ == NotRecorded) {
            t1_ = x;
            return;
        }
        if (x - t1_ > StageOneDays) {
            paint(s1_, i, PointColour::Fail);
            // When stage two's start time precedes stage one's recorded time, the readings from
            // stage two's start up to just before stage one are failed as well.
            if (s2_ != NotRecorded && t1_ > t2_) paint(s2_, s1_ - 1, PointColour::Fail);
            state_ = State::Failed;
        }
    }

    void step(std::ptrdiff_t i) {
        const Zone zone = zoneOf(points_[static_cast<std::size_t>(i)].celsius);
        if (zone == Zone::Cold) return endCycle(i, State::Cold);
        if (zone == Zone::Hot) return endCycle(i, State::Hot);
        switch (state_) {
        case State::Hot:
        case State::Cold:
            // Falling straight from hot or cold into chill skips stage one: the reading is blue,
            // and stage two starts with no stage-one start.
            if (zone == Zone::Chill) {
                paint(i, i, PointColour::Blue);
                startStageTwo(i);
            } else {
                startStageOne(i);
            }
            break;
        case State::StageOne:
            if (zone == Zone::Chill) {
                // The first chill reading after stage one starts stage two and is checked at once.
                if (s2_ == NotRecorded) startStageTwo(i);
                stageTwoCheck(i);
            } else {
                stageOneCheck(i);
            }
            break;
        case State::StageTwo:
            if (zone == Zone::Chill)
                stageTwoCheck(i);
            else
                stageOneCheck(i);
            break;
        // Once failed, every warm or chill reading is painted fail until a cold or hot reading
        // ends the cycle above.
        case State::Failed:
            paint(i, i, PointColour::Fail);
            break;
        }
    }

    std::span<const HaccpPoint> points_;
    std::span<PointColour> colours_;
    // Starting as Hot makes a first warm reading start stage one.
    State state_ = State::Hot;
    std::ptrdiff_t s1_ = NotRecorded, s2_ = NotRecorded;
    double t1_ = 0, t2_ = 0;
};

} // namespace

void storageTest(std::span<const HaccpPoint> points, std::span<PointColour> colours) {
    const std::size_t n = std::min(points.size(), colours.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double y = points[i].celsius;
        // Unlike zoneOf, 60 itself falls in the danger band here.
        colours[i] = (y >= 5 && y <= 60) ? PointColour::Fail : PointColour::Normal;
    }
}

void coolingTest(std::span<const HaccpPoint> points, std::span<PointColour> colours) {
    Cooling(points, colours).run();
}

} // namespace fw
