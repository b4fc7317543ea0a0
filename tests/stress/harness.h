#pragma once

// What the random sessions and the yield sweep set up and do alike: the chase
// file and the console built on it, the operator's wheel, the patience with a
// paused fade, and which warnings say that a handler failed.

#include <QString>
#include <QtGlobal>

#include <memory>

class Lumivor;
class Scroller;

namespace stress {

// A paused fade waits for the operator; one who forgot the pause key presses it after this many passes.
inline constexpr int PausedPassesBeforeResume = 400;

// The chases: short, on the pages that hold submasters, rate 1..20.
inline constexpr const char* ChaseFile =
    "1,1,1,4,1\r\n1,3,2,2,8\r\n2,1,2,3,20\r\n"
    "4,1,4,24,1\r\n5,1,5,24,1\r\n6,1,6,24,1\r\n7,1,7,24,1\r\n8,1,8,24,1\r\n9,1,9,24,1\r\n";

// The console, with the chase file written first: it is read at start-up.
std::unique_ptr<Lumivor> startConsole();

// The mouse wheel turned over a fader by whole notches.
void wheel(Scroller* fader, int notches);

// runHandler reports a handler that threw with such a warning.
bool handlerFailed(QtMsgType type, const QString& message);

} // namespace stress
