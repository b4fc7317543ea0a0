// The analyser window: opening, closing and its 25 ms tick.

#include "console/lumivor.h"

bool Lumivor::LoadSpectrum() {
    return true;
}

void Lumivor::UnloadSpectrum() {}
