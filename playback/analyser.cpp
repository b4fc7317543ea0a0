// The analyser's arithmetic and its place in the console.

#include "playback/analyser.h"

#include "console/lumivor.h"

Analyser& Lumivor::analyser() {
    if (!AnalyserState) AnalyserState = std::make_shared<Analyser>();
    return *AnalyserState;
}
