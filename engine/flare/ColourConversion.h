#pragma once
// The two colour conversions of the picture generators: RGB (0..1 each) to HSV (hue in degrees,
// saturation and value 0..1) and back, by the standard hexcone model.

// A colour without saturation has hue -1 (undefined).
void rgb_to_hsv(float r, float g, float b, float& h, float& s, float& v);
// Saturation 0 or a negative hue give grey (v, v, v); hue 360 is taken as 0.
void hsv_to_rgb(float h, float s, float v, float& r, float& g, float& b);
