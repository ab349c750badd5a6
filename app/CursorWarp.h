#pragma once
// The deferred cursor warp: the input translation records where the pointer is to be put back (the
// screen centre in relative mode), and the main loop applies the last recorded position once the
// message queue is empty, so that one warp serves many pointer messages. Main thread only.

// x >= 0 records (x, y) as the pending warp (replacing one not yet applied). x < 0 applies the pending
// warp, if any: the pointer is moved there unless it already stands there; the warp is then done.
void WarpCursorDeferred(int x, int y);
// Whether a warp is pending (tests).
bool IsCursorWarpPending();
