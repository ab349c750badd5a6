#pragma once
// Whether the scenes draw their frames. A run that reads no picture (the game program's --draw-every)
// turns drawing off for the frames it skips: a scene then still does all of a frame's other work (its
// time, the objects' transforms, the camera and the viewport it projects into, the frame's object
// table), and leaves out only the clear, the lighting of its objects' vertices and their drawing, so
// that what the interface picks or selects stays as on a drawn frame. The OpenGL renderer's drawing
// operations (text, sprites, shapes, the screen's tints) and its buffer swap do nothing meanwhile: the
// interface's windows keep all their other work, and the window keeps showing the last frame drawn.
// Program-wide and on unless turned off; main thread only.

void set_scenes_drawing(bool drawing);
bool scenes_drawing();
