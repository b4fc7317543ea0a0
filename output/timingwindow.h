#pragma once
// The parallel-port timing window "Settings": three faders for the busy-wait
// counts Primo, Secondo and Terzo of the main window, each with its readout.
// It keeps no state of its own; every move is stored in the settings file.

#include <QWidget>

#include <array>
#include <cstdint>

class Lumivor;
class Legend;
class PictureKey;
class Scroller;

class RitardiPar : public QWidget {
    Q_OBJECT

public:
    // Shows the one window of the console, not modal: created and loaded when
    // it is not open, else only brought to the front.
    static RitardiPar* showFor(Lumivor& console);

    RitardiPar(Lumivor& console, QWidget* parent);

    void Form_Load();
    void Scroller1_Scroll();
    void Scroller2_Scroll();
    void Scroller3_Scroll();
    void Chiudi_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Chiudi_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

    // Controls, by their names.
    Scroller* Scroller1 = nullptr; // Primo, "data present"
    Scroller* Scroller2 = nullptr; // Secondo, "start/clock"
    Scroller* Scroller3 = nullptr; // Terzo, "store upload scene"
    Legend* Label1 = nullptr;
    Legend* Label2 = nullptr;
    Legend* Label3 = nullptr;
    std::array<Legend*, 7> Label5{}; // 0 "ok", 1, 2 and 6 the row legends
    PictureKey* Chiudi = nullptr;

private:
    Scroller* makeFader(const char* name, int top);
    Legend* makeLegend(const QString& name, const QString& caption, const QRect& place, bool readout);
    // One row's move: the variable, its readout, the settings file.
    void rowMoved(Scroller* fader, std::int16_t& variable, Legend* readout);

    Lumivor& console_;
};
