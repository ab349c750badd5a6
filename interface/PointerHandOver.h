#pragma once
// The pointer's hand-over between the view and a HUD element: the element takes the pointer when it comes
// over the element while the view holds it, keeps it while it stays over, and gives it back to the view
// when it leaves. The view then neither aims nor measures the focus distance behind the element.

#include "world/view/View.h"

// `over`: the pointer is over the element now; `holding`: the element holds the pointer (updated).
// Answers whether the move goes on to the elements below (false while this element holds the pointer).
inline bool hand_over_pointer(rts_view_c& view, bool over, bool& holding)
{
    if (over && (holding || view.is_pointer_in_scene())) {
        view.set_pointer_in_scene(false);
        holding = true;
        return false;
    }
    if (holding)
        view.set_pointer_in_scene(true);
    holding = false;
    return true;
}
