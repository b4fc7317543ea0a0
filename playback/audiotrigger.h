#pragma once
// The audio trigger settings window "Settings" (Form1) of the sound-to-light
// analyser: the band fader "Frequency" and the gain fader "Gain", whose
// complement is the trigger threshold. It opens with the analyser and writes
// straight into the analyser's state; closing it keeps both in force.

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class Analyser;
class Legend;
class Lumivor;
class PictureKey;
class Scroller;

class AudioTriggerSettings : public QWidget {
    Q_OBJECT

public:
    AudioTriggerSettings(Lumivor& console, std::shared_ptr<Analyser> state, QWidget* parent);

    void Form_Load();
    void Scroller1_Scroll();
    void Scroller2_Scroll();
    void Chiudi_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Chiudi_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

    // From creation until the window is closed.
    bool isLoaded() const { return loaded_; }

    // Controls, by their names.
    Scroller* Scroller1 = nullptr;   // band 0..27
    Scroller* Scroller2 = nullptr;   // gain 0..255
    Legend* Label3 = nullptr;        // band readout
    Legend* Label4 = nullptr;        // gain readout
    std::array<Legend*, 3> Label5{}; // 0 "ok", 1 "Frequency", 2 "Gain"
    PictureKey* Chiudi = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Scroller* makeFader(const char* name, int max, int stored, int top);
    Legend* makeLegend(const QString& name, const QString& caption, const QRect& place, bool readout);

    Lumivor& console_;
    std::shared_ptr<Analyser> state_;
    bool loaded_ = true;
};
