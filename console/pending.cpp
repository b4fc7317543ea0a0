// Handlers and procedures of the main window whose subsystems are not built
// yet. Each body moves to the file of its subsystem as that subsystem is
// built; until then the event is accepted and does nothing.

#include "console/lumivor.h"

// Unused arguments are part of each handler's signature.
#pragma GCC diagnostic ignored "-Wunused-parameter"

// ---- Legends, blinker, synchroniser ----------------------------------------------------------------------

void Lumivor::HiResTimer2_Timer() {}
void Lumivor::HiResTimer14_Timer() {}

// ---- DMX monitor, readouts and view options --------------------------------------------------------------


// ---- About box -------------------------------------------------------------------------------------------

void Lumivor::Informa_Click() {}

// ---- Preset banks, channel groups, bank recall -----------------------------------------------------------


// ---- A/B crossfade ---------------------------------------------------------------------------------------


// ---- Submaster fade ramp, seconds counter, pause ---------------------------------------------------------


// ---- Fade time -------------------------------------------------------------------------------------------


// ---- Masters and blackout --------------------------------------------------------------------------------


// ---- Single-preset and two-preset modes, bank reset keys -------------------------------------------------

void Lumivor::SinglePreset_Click() {}

// ---- Channel keys, key modes, flash and solo -------------------------------------------------------------

void Lumivor::AllLight_Click(std::int16_t Index) {}
void Lumivor::AllLight_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X,
                                 float Y) {}
void Lumivor::AllLight_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X,
                               float Y) {}
void Lumivor::OnOffBtn_Click() {}
void Lumivor::Pan_Click() {}
void Lumivor::Tilt_Click() {}
void Lumivor::Solo_Click() {}
void Lumivor::SottoMast_Click() {}
void Lumivor::KeyOnOffWide(std::int16_t Index) {}
void Lumivor::KeySubAssign(std::int16_t Index) {}
void Lumivor::KeyOnOff(std::int16_t Index) {}
void Lumivor::KeyOnOffB(std::int16_t Index) {}

// ---- Joystick pan and tilt -------------------------------------------------------------------------------

void Lumivor::KeyPanWide(std::int16_t Index) {}
void Lumivor::KeyTiltWide(std::int16_t Index) {}
void Lumivor::KeyPan(std::int16_t Index) {}
void Lumivor::KeyTilt(std::int16_t Index) {}
void Lumivor::KeyPanB(std::int16_t Index) {}
void Lumivor::KeyTiltB(std::int16_t Index) {}
void Lumivor::HiResTimer9_Timer() {}
void Lumivor::HiResTimer10_Timer() {}
std::int32_t Lumivor::JoyCount(bool OnlyPresent) {
    return 0;
}
void Lumivor::JoyGetMax(std::int16_t id, JoyRecord& rec, bool& ok) {}
void Lumivor::JoyGetMin(std::int16_t id, JoyRecord& rec, bool& ok) {}
void Lumivor::JoyReadPos(std::int16_t id, JoyRecord& rec, bool& ok) {}

// ---- Mouse wheel over the faders -------------------------------------------------------------------------

void Lumivor::WheelCatcher1_MouseWheel(std::int32_t Keys, std::int32_t Rotation, std::int32_t X,
                                       std::int32_t Y, std::int32_t Reserved) {}

// ---- Submaster recall and faders -------------------------------------------------------------------------

void Lumivor::SubMCmd_Click(std::int16_t Index) {}
void Lumivor::FadeInSub() {}
void Lumivor::ReleaseSub() {}
void Lumivor::SelectSub(std::int16_t Index) {}
void Lumivor::SubAll_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::SubAll_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::SubReset_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::SubReset_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {}

// ---- Submaster flash -------------------------------------------------------------------------------------

void Lumivor::SubFlash_Click() {}
void Lumivor::SubMCmd_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X,
                                float Y) {}
void Lumivor::SubMCmd_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y) {
}

// ---- Pages, next key, memo time --------------------------------------------------------------------------

void Lumivor::SelectPage(std::int16_t Index) {}
void Lumivor::NextBtn_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::NextBtn_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::MemoTime_Click() {}

// ---- Submaster programming -------------------------------------------------------------------------------

void Lumivor::MemoModeBtn_Click() {}
void Lumivor::Memo_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::Memo_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::MemReset_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::MemReset_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::SSCommand9_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::SSCommand9_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::MDelete_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {}
void Lumivor::MDelete_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {}

// ---- Chase keys, stepping and rate -----------------------------------------------------------------------

void Lumivor::ChaseBtn_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X,
                                 float Y) {}
void Lumivor::ChaseBtn_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X,
                               float Y) {}
void Lumivor::ChaseTimer_Timer() {}
void Lumivor::SSCommand3_Click() {}
void Lumivor::SSCommand4_Click() {}

// ---- Music chase and audio source ------------------------------------------------------------------------

void Lumivor::SSCommand10_Click() {}
void Lumivor::AudioEnable2_Click() {}
void Lumivor::MusiChase() {}

// ---- Submaster editor ------------------------------------------------------------------------------------

void Lumivor::Editasub_Click() {}
