#pragma once

// The description of the main window: every control with its place on the
// desk and its design properties. Faders carry the persisted properties they
// are created from; keys their design face; legends their design caption.
// Places are pixels of the client area (see twips.h for the twips the
// console's code speaks in).

#include <QRect>
#include <QRgb>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

struct FaderDescription {
    QString name;
    QRect geometry;
    // Persisted properties, in the fader's own keys ("Direction", "Min", "Max", "Value", ...).
    std::vector<std::pair<QString, QVariant>> properties;
};

struct KeyDescription {
    QString name;
    QRect geometry;
    int face; // design face, a KeyFace number
    QString caption;
};

enum class LegendStyle {
    Legend,  // small caption beside or under a key or fader
    Heading, // caption of a whole block of the desk
    Lcd,     // readout: red digits on black
    Letter,  // bank letter of the crossfade indicators
    Lamp,    // caption-less lamp: its back colour is the light
    Cell,    // DMX monitor cell
};

struct LegendDescription {
    QString name;
    QRect geometry;
    QString caption;
    LegendStyle style = LegendStyle::Legend;
    bool visible = true;
};

// In creation order. Faders come in an order in which a handler that their
// creation raises finds every fader it reads already there.
const std::vector<FaderDescription>& faderDescriptions();
const std::vector<KeyDescription>& keyDescriptions();
const std::vector<LegendDescription>& legendDescriptions();

// Size of the client area the description fills.
QSize deskSize();

// "Name(3)" for an element of a control array.
QString indexedName(const char* array, int index);
