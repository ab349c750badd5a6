#pragma once
// The object readers of the effect files: "SPRITE", "ANIMSPRITE", "FLARE", "EMITTER" and "TRAIL", put
// into the engine's reader table (ObjectReaders.h). They register themselves when this part of the
// engine is linked in; register_effect_readers does it again explicitly (a program start, or a test
// that replaced a slot).

void register_effect_readers();
