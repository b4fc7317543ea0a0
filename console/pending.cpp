// Handlers and procedures of the main window whose subsystems are not built
// yet. Each body moves to the file of its subsystem as that subsystem is
// built; until then the event is accepted and does nothing.

#include "console/lumivor.h"

// Unused arguments are part of each handler's signature.
#pragma GCC diagnostic ignored "-Wunused-parameter"

// ---- Legends, blinker, synchroniser ----------------------------------------------------------------------


// ---- DMX monitor, readouts and view options --------------------------------------------------------------


// ---- About box -------------------------------------------------------------------------------------------


// ---- Preset banks, channel groups, bank recall -----------------------------------------------------------


// ---- A/B crossfade ---------------------------------------------------------------------------------------


// ---- Submaster fade ramp, seconds counter, pause ---------------------------------------------------------


// ---- Fade time -------------------------------------------------------------------------------------------


// ---- Masters and blackout --------------------------------------------------------------------------------


// ---- Single-preset and two-preset modes, bank reset keys -------------------------------------------------


// ---- Channel keys, key modes, flash and solo -------------------------------------------------------------


// ---- Joystick pan and tilt -------------------------------------------------------------------------------


// ---- Mouse wheel over the faders -------------------------------------------------------------------------




// ---- Pages, next key, memo time --------------------------------------------------------------------------


// ---- Submaster programming -------------------------------------------------------------------------------


// ---- Chase keys, stepping and rate -----------------------------------------------------------------------


// ---- Music chase and audio source ------------------------------------------------------------------------


// ---- Submaster editor ------------------------------------------------------------------------------------

