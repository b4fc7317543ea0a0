#pragma once

// The desk with simulated joysticks (none plugged) and helpers to read the
// channel keys.

#include "desk.h"

#include "platform/joystick_sim.h"

struct KeyDesk : Desk {
    platform::joystick::ScopedSimulation joy;

    int face(int key) const { return w.AllLight[key]->Picture(); }
    QColor number(int key) const { return w.EtichA[key]->ForeColor(); }
    // Presses and releases channel key k with the left button, as the operator does.
    void press(int k) { w.AllLight_MouseDown(static_cast<std::int16_t>(k), PictureKey::LeftButton, 0, 0, 0); }
    void release(int k) { w.AllLight_MouseUp(static_cast<std::int16_t>(k), PictureKey::LeftButton, 0, 0, 0); }
    void click(int k) { w.AllLight_Click(static_cast<std::int16_t>(k)); }
};
