#pragma once
// Decoding Ogg Vorbis bytes back to PCM, and the loop-join check of the game's music.
#include <string>

#include "tools/musicgen/MusicGen.h"

// The PCM of Ogg Vorbis bytes (empty when they do not decode).
musicgen::Pcm DecodeOgg(const std::string& bytes);
// Empty when the PCM, played to its end, goes on at `loopSeconds` without a click; otherwise what is wrong.
// The loop frame is found as the game's streams find it: the float seconds times the rate, truncated.
std::string LoopJoinFault(const musicgen::Pcm& pcm, double loopSeconds);
