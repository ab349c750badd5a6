/*
 * Pick adds the bias to each weight, sums the results and hands over to Draw. Draw falls back to
 * only the finite, positive weights when that sum is unusable. It then normalises the taking-part
 * weights in place and lays them end to end as [lo, hi) intervals. One random float from the
 * side's computer opponent is matched against those intervals.
 */
#include "ai/WeightedChoice.h"

#include <cmath>

#include "ai/ComputerOpponent.h"

namespace {
constexpr const char* kNothingDrawn = "nic nie wylosowanao!!!!!!!!!!!!!!!!!";
} // namespace

void cWeightedChoice::AddElement(int32_t id, float weight) { elements_.AddElement(new Element{id, weight}); }

int32_t cWeightedChoice::Pick(float bias)
{
    const int32_t count = elements_.GetCount();
    if (count == 0)
        return -1;
    if (count == 1) {
        elements_.First();
        return elements_.GetCurrent()->id;
    }
    double sum = 0.0;
    for (elements_.First(); Element* e = elements_.GetCurrent(); elements_.Next()) {
        e->weight += bias;
        sum += e->weight;
    }
    // Weights 1 and 3 with bias 0 give a sum of 4 and a draw over both; weights -2 and 1 give -1,
    // so Draw keeps only the element weighing 1.
    const bool sound = std::isfinite(sum) && sum > 0.0;
    return Draw(!sound);
}

int32_t cWeightedChoice::Draw(bool only_positive)
{
    auto takes_part = [only_positive](const Element& e) {
        return !only_positive || (std::isfinite(e.weight) && e.weight > 0.0f);
    };
    double sum = 0.0;
    int32_t parts = 0;
    for (elements_.First(); Element* e = elements_.GetCurrent(); elements_.Next())
        if (takes_part(*e)) {
            sum += e->weight;
            ++parts;
        }
    if (parts == 0 || !std::isfinite(sum) || !(sum > 0.0))
        return -1;

    float previous_hi = 0.0f;
    for (elements_.First(); Element* e = elements_.GetCurrent(); elements_.Next()) {
        if (!takes_part(*e)) {
            // An element left out gets an empty interval at the current edge, so lo <= x < hi can
            // never hold for it.
            e->lo = e->hi = previous_hi;
            continue;
        }
        // Weights 1 and 3 over a sum of 4 become 0.25 and 0.75, with intervals [0, 0.25) and
        // [0.25, 1).
        e->weight = static_cast<float>(e->weight / sum);
        e->lo = previous_hi;
        e->hi = e->lo + e->weight;
        previous_hi = e->hi;
    }

    const float x = computer_opponent::of(side_)->RandomFloat(0.0f, 1.0f);
    const Element* chosen = nullptr;
    const Element* last_open = nullptr;
    for (elements_.First(); Element* e = elements_.GetCurrent(); elements_.Next()) {
        if (chosen == nullptr && e->lo <= x && x < e->hi)
            chosen = e;
        if (e->lo < e->hi)
            last_open = e;
    }
    // Float rounding can leave the last hi just under 1, so x may fall past every interval.
    if (chosen == nullptr)
        chosen = last_open;
    if (chosen == nullptr || chosen->id == -1) {
        ErrorLog::Fatal(kNothingDrawn);
        return -1;
    }
    return chosen->id;
}
