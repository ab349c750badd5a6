/*
 * RGB and HSV conversion by the hexcone model. rgb_to_hsv places the hue by which channel is
 * largest, for example r 1, g 0.5, b 0 gives hue 30, saturation 1, value 1. hsv_to_rgb splits the
 * hue into six 60-degree sectors and blends within a sector.
 */
#include "engine/flare/ColourConversion.h"

#include <algorithm>

void rgb_to_hsv(float r, float g, float b, float& h, float& s, float& v)
{
    const float max = std::max(r, std::max(g, b));
    const float min = std::min(r, std::min(g, b));
    const float delta = max - min;
    v = max;
    s = max != 0.0f ? delta / max : 0.0f;
    if (s == 0.0f) {
        // Grey, including black, has no hue, and hsv_to_rgb reads the -1 back as grey.
        h = -1.0f; // undefined
        return;
    }
    if (r == max)
        h = (g - b) / delta;
    else if (g == max)
        h = 2.0f + (b - r) / delta;
    else
        h = 4.0f + (r - g) / delta;
    h *= 60.0f;
    if (h < 0.0f)
        h += 360.0f;
}

void hsv_to_rgb(float h, float s, float v, float& r, float& g, float& b)
{
    if (s == 0.0f || h < 0.0f) {
        r = g = b = v;
        return;
    }
    if (h == 360.0f)
        h = 0.0f;
    h /= 60.0f;
    // Sector index 0..5 and position f inside it; hue 90 gives sector 1, f 0.5.
    const int i = static_cast<int>(h);
    const float f = h - static_cast<float>(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break; // sector 5, and hues past 360 that nothing should pass
    }
}
