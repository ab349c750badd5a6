#pragma once
// Volumes are kept as linear gains by the game and given to sources in decibels.

// 10 ^ (dB x 0.05), in double precision from the single-precision product.
float AudioLinearFromDb(float db);
// 20 x log10(gain) for a gain above 1e-5; -100 for every gain at or below it (0 and negative too).
float AudioDbFromLinear(float gain);
