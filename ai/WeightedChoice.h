#pragma once
// cWeightedChoice: a roulette draw over weighted elements with the side's random generator. A choice is
// filled, drawn once (the draw rewrites the weights) and cleared.
//
// Main thread only.

#include <cstdint>

#include "ai/List.h"

class rts_species_c;

class cWeightedChoice {
public:
    struct Element {
        int32_t id;
        float weight;
        float lo = 0.0f;
        float hi = 0.0f;
    };

    // The draws come from the computer opponent of `side`.
    explicit cWeightedChoice(rts_species_c* side) : side_(side) {}

    void AddElement(int32_t id, float weight);
    // No element: -1. One element: its id without a draw. Otherwise the bias is added to every weight and
    // the weights are divided by their sum; the elements take consecutive intervals of [0, 1) in list
    // order and one draw picks the element whose interval holds it. A draw that rounding leaves beyond
    // the last interval takes the last element with a non-empty interval. When the sum is not a finite
    // number above 0, only the elements whose biased weight is finite and above 0 take part, over their
    // own sum; with none the answer is -1 without a draw. Drawing an element of id -1 is fatal.
    int32_t Pick(float bias);
    void Clear() { elements_.RemoveAllElements(); }

    cList<Element>& elements() { return elements_; }

private:
    int32_t Draw(bool only_positive);

    rts_species_c* side_;
    cList<Element> elements_;
};
