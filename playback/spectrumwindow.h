#pragma once
// The analyser window "Spectrum " (frmSpectrum): while it is loaded it plays
// an audio file in a loop or records the live input, and every 25 ms measures
// the chosen band, draws its bar, steps the music chase when the bar reaches
// the threshold and, in line-in mode, blinks "NO AUDIO IN" over a quiet input.
// The main window loads it with LoadSpectrum and closes it with UnloadSpectrum.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

class Analyser;
class AudioTriggerSettings;
class Lumivor;
namespace platform {
class HiResTimer;
}

class frmSpectrum : public QWidget {
    Q_OBJECT

public:
    frmSpectrum(Lumivor& console, QWidget* parent);
    ~frmSpectrum() override;

    // Opening: trigger settings shown, version checked, AudioOn set, audio of
    // ModoAudio started, tick enabled. False when the version is wrong (the
    // program is then ending).
    bool Form_Load();
    // Closing: tick stopped, audio released, AudioOn cleared, settings closed.
    void Form_Unload(std::int16_t& Cancel);
    // Asks for a file and starts it looping; false when nothing plays.
    bool PlayFile();
    // An audio error with the layer's last error code.
    void Error_(const QString& text);
    void tmrSpectrum_Timer();
    // One tick: spectrum, bar, trigger, picture, quiet-input warning.
    void UpdateSpectrum();

    // From Form_Load until Form_Unload.
    bool isLoaded() const { return loaded_; }

    platform::HiResTimer* tmrSpectrum = nullptr;
    // The trigger settings window while it is loaded.
    QPointer<AudioTriggerSettings> Form1;

    static constexpr int ClientWidth = 362;
    static constexpr int ClientHeight = 127;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void releaseAudio();

    Lumivor& console_;
    std::shared_ptr<Analyser> state_;
    bool loaded_ = false;
};
