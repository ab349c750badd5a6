#pragma once
// The object readers of the effect files: "SPRITE", "ANIMSPRITE", "FLARE", "EMITTER" and "TRAIL", put
// into the engine's reader table (ObjectReaders.h) by register_effect_readers, which a program calls
// once at its start (and a test again after it replaced a slot).

void register_effect_readers();
