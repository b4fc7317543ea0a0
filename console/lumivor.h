#pragma once

// The console's main window. It owns the whole console state (it is a
// ConsoleState, so handlers use the variables by name) and every control of
// the desk. Controls keep their names, also as object names: "BancoA(3)",
// "Label2(54)", "Tempor", "HiResTimer20"; arrays of them are indexed like
// their names, element 0 unused where the names start at 1.
//
// Every control event runs the handler of the same name; the handlers are
// public so that tests and the secondary windows can call them. Their bodies
// live with the subsystem they belong to.

#include "console/state.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class Scroller;
class PictureKey;
class Legend;
class WheelCatcher;
class RitardiPar;
class Informazioni;
class frmSpectrum;
class Analyser;
class SubEdit;
namespace platform {
class HiResTimer;
class SerialPort;
} // namespace platform
namespace output {
struct Snapshot;
class OutputThread;
} // namespace output

class Lumivor : public QMainWindow, public ConsoleState {
    Q_OBJECT

public:
    explicit Lumivor(QWidget* parent = nullptr);
    ~Lumivor() override;

    // ---- Public variables, for the secondary windows ------------------------
    // Writing stores the value and does nothing else.
    bool getDeviceInitialized() const { return deviceInitialized; }
    void letDeviceInitialized(bool v) { deviceInitialized = v; }
    std::int16_t getGrad() const { return Grad; }
    void letGrad(std::int16_t v) { Grad = v; }
    std::int16_t getChaseNumb() const { return ChaseNumb; }
    void letChaseNumb(std::int16_t v) { ChaseNumb = v; }
    std::int16_t getChaseState() const { return ChaseState; }
    void letChaseState(std::int16_t v) { ChaseState = v; }
    std::uint8_t getAudioGo() const { return AudioGo; }
    void letAudioGo(std::uint8_t v) { AudioGo = v; }
    std::uint8_t getModoAudio() const { return ModoAudio; }
    void letModoAudio(std::uint8_t v) { ModoAudio = v; }
    std::uint8_t getAudioOn() const { return AudioOn; }
    void letAudioOn(std::uint8_t v) { AudioOn = v; }
    std::int32_t getSelected_Device() const { return Selected_Device; }
    void letSelected_Device(std::int32_t v) { Selected_Device = v; }
    std::uint8_t getProPortNumb() const { return ProPortNumb; }
    void letProPortNumb(std::uint8_t v) { ProPortNumb = v; }
    std::int16_t getPrimo() const { return Primo; }
    void letPrimo(std::int16_t v) { Primo = v; }
    std::int16_t getSecondo() const { return Secondo; }
    void letSecondo(std::int16_t v) { Secondo = v; }
    std::int16_t getTerzo() const { return Terzo; }
    void letTerzo(std::int16_t v) { Terzo = v; }
    std::int16_t getSubTimer() const { return SubTimer; }
    void letSubTimer(std::int16_t v) { SubTimer = v; }
    std::int16_t getAttivo() const { return Attivo; }
    void letAttivo(std::int16_t v) { Attivo = v; }
    std::uint8_t getScelta() const { return Scelta; }
    void letScelta(std::uint8_t v) { Scelta = v; }
    std::int16_t getActivePage() const { return ActivePage; }
    void letActivePage(std::int16_t v) { ActivePage = v; }
    std::int16_t getActiveSubM() const { return ActiveSubM; }
    void letActiveSubM(std::int16_t v) { ActiveSubM = v; }

    // ---- Start-up, console reset and exit -----------------------------------
    void Form_Load();
    // Cancel non-zero keeps the window open.
    void Form_Unload(std::int16_t& Cancel);
    void InitDesk();
    void InitDesk2();
    void ZeroShowMemory();
    void Nascondi();
    void ConsoleReset_Click();
    static inline const QString ResetQuestion = QStringLiteral("DO YOU REALLY WANT TO RESET Lumivor?");
    // The console reset after its question was answered Yes.
    void ResetConsole();
    void VaiVia_Click();
    // Stored submasters would be lost: the show in memory is not saved, or the
    // submaster editor holds changes it has not saved.
    bool ShowNotSaved() const;
    // A question asked before the show in memory is discarded; while it is not saved
    // the question begins "SHOW IS NOT SAVED. ". True only on Yes.
    bool ConfirmDiscard(const QString& question) const;
    static inline const QString NotSavedPrefix = QStringLiteral("SHOW IS NOT SAVED. ");

    // ---- Text files: settings, show, chases ---------------------------------
    void WriteFile();
    void WriteChaseFile();
    void ReadChaseFile();
    void WriteAudioChaseFile();
    void ReadAudioChaseFile();
    void LoadSettings();
    void LoadShowFile();
    void SaveShowFile();
    // The values of a show file in row order, as far as they read, levels and fade times
    // brought into their ranges. Throws ConsoleError when the file cannot be opened.
    static std::vector<std::int16_t> ReadShowValues(const QString& path);
    // Puts them into the stored submasters row by row; the cells after them keep their content.
    void TakeShowValues(const std::vector<std::int16_t>& values);
    void ClearShowMemory();
    // The question both erase commands ask, and what both do to the stage afterwards.
    static inline const QString EraseQuestion =
        QStringLiteral("DO YOU REALLY WANT TO ERASE SUBMASTERS' MEMORY?");
    void ClearStageAfterErase();

    // ---- File menu ------------------------------------------------------------
    void Resetta_Click();
    void LoadFile_Click();
    void SaveFile_Click();
    void SaveFileAs_Click();
    // Re-reads the show file; the submaster editor calls it when it closes.
    void Command1_Click();

    // ---- Level engine: one channel c (1..64) each ----------------------------
    void MixPresets(std::int16_t c);
    void MixMemory(std::int16_t c);
    void MixMemoryOn(std::int16_t c);
    void MixEditChannel(std::int16_t c);

    // ---- Legends, blinker, synchroniser ---------------------------------------
    void LabelsOn();
    void LabelsOff();
    void HiResTimer2_Timer();
    void HiResTimer14_Timer();
    // Puts back the submaster faders moved while the desk was locked (single-preset mode, no chase).
    void PutBackRefusedSubmasterFaders();

    // ---- DMX monitor, readouts and view options --------------------------------
    void HiResTimer16_Timer();
    // True when a monitor tick now would paint nothing new: the cells show the
    // levels as they stand (or the scheme is unknown, and a tick leaves them).
    bool MonitorUpToDate() const;
    void HiResTimer12_Timer();
    void DMXValue_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void DMXValue_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void OrangeMon_Click();
    void RedMon_Click();
    void GreenMon_Click();
    void BlueMon_Click();
    void YellowMon_Click();
    void Valori100_Click();
    void Valori255_Click();
    // The fader readout: a level 0..255 in Label4(0) (percent, or raw when Grad is 2)
    // with its tag in Label2(43); the value shown is kept in ReadoutValue.
    void ShowLevelReadout(std::int32_t Level, const QString& Tag);

    // ---- About box ------------------------------------------------------------
    void Informa_Click();
    // The About box while it is open.
    QPointer<Informazioni> InformazioniForm;

    // ---- Output tick, interface selection, refresh rate ----------------------
    // The output tick. It runs on the output thread (output/outputthread.h),
    // or on the user-interface thread when a test moves a virtual clock.
    void HiResTimer20_Timer();
    void Scroller1_Scroll();
    void SSCommand7_Click();
    void SSCommand8_Click();
    void Nessuna_Click();
    void Ferrant_Click();
    void Dravik_Click();
    void ManTessik_Click();
    void USB_Click();
    void USB2_Click();
    void Entteccs_Click();
    void Velleman_Click();
    // Set by the first interface handler; until then the refresh fader moves no
    // timer, so nothing is sent before an interface has been chosen.
    bool InterfaceChosen = false;
    // True while the output tick runs: a message box shown inside it runs the message loop.
    bool OutputTickBusy = false;
    // The Ferrant library could not be bound; reported once, until the interface is chosen again.
    bool FerrantUnbound = false;
    // The thread the output tick runs on, and what it sends.
    std::unique_ptr<output::OutputThread> Output;
    // DMX USB Pro over a serial port.
    void SearchPorts2();
    void InitPro();
    void closePro();
    void sendDMXpro();
    // The same with what a tick sends: its levels and port number.
    void sendDMXpro(const output::Snapshot& at);
    // True while SearchPorts2 runs: MSComm1 then probes other ports, and the
    // tick leaves it alone (set and read under the device lock).
    bool ProSearching = false;
    void Send_Serial_Request_Packet();
    // Cuts Reply to one message and returns its label, or -1 (too short), -2
    // (no start byte), -3 (too long); a serial-number reply sets ProSerialNumber.
    std::int32_t Recieve_Packet(QByteArray& Reply);
    // Each byte as upper-case hexadecimal without leading zeros, each followed by a blank.
    static QString hexStr(const QByteArray& Text);
    // Per-port results of the last port search (ports 1..16).
    std::array<bool, 17> PortOpened{};
    std::array<bool, 17> PortAnswered{};

    // ---- Parallel port: address menus and timing window -----------------------
    void Par1_Click();
    void Par2_Click();
    void Par3_Click();
    void Par1B_Click();
    void Par2B_Click();
    void Par3B_Click();
    void Ritardi1_Click();
    void Ritardi2_Click();
    // Clocks output buffer elements 1..N into the parallel-port interface.
    void LptFrame(std::int16_t N);
    // The same with what a tick sends: its levels, port and counts.
    void LptFrame(std::int16_t N, const output::Snapshot& at);
    // The timing window while it is open.
    QPointer<RitardiPar> RitardiParForm;

    // ---- Preset banks, channel groups, bank recall ----------------------------
    void BancoA_Scroll(std::int16_t Index);
    void BancoB_Scroll(std::int16_t Index);
    void PageChoise_Click(std::int16_t Index);
    void BankReset_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void BankReset_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    // Paints channel key Key (1..32) and its number legend by a channel state.
    void ShowChannelKey(std::int16_t Key, std::uint8_t State);

    // ---- A/B crossfade ----------------------------------------------------------
    void Go_Click();
    void Go_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Go_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void CutAB();
    void FadeAB();
    void HiResTimer11_Timer();
    void TransferNew_Scroll();

    // ---- Submaster fade ramp, seconds counter, pause ---------------------------
    void StartSubTransition();
    void FadeSub();
    void HiResTimer1_Timer();
    void HiResTimer3_Timer();
    void PauseBtn_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void PauseBtn_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

    // ---- Fade time ---------------------------------------------------------------
    void Tempor_Scroll();
    void SSCommand1_Click();
    void SSCommand1_10_Click();
    void SSCommand2_Click();
    void SSCommand2_10_Click();

    // ---- Masters and blackout ------------------------------------------------------
    void Master_Scroll();
    void RegMaster_Scroll();
    void MasterA_Scroll();
    void MasterB_Scroll();
    void FlashMaster_Scroll();
    void BlOutBtn_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void BlOutBtn_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

    // ---- Single-preset and two-preset modes, bank reset keys ----------------------
    void SinglePreset_Click();
    void EnterSinglePreset();
    void LeaveSinglePreset();
    void SSCommand5_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void SSCommand5_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void SSCommand6_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void SSCommand6_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

    // ---- Channel keys, key modes, flash and solo ------------------------------------
    void AllLight_Click(std::int16_t Index);
    void AllLight_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void AllLight_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void OnOffBtn_Click();
    void Pan_Click();
    void Tilt_Click();
    void Solo_Click();
    void SottoMast_Click();
    // Index: the key position 1..32; the channel is Index + ChannelOffset.
    void KeyOnOffWide(std::int16_t Index);
    void KeySubAssign(std::int16_t Index);
    void KeyOnOff(std::int16_t Index);
    void KeyOnOffB(std::int16_t Index);

    // ---- Joystick pan and tilt ----------------------------------------------------
    void KeyPanWide(std::int16_t Index);
    void KeyTiltWide(std::int16_t Index);
    void KeyPan(std::int16_t Index);
    void KeyTilt(std::int16_t Index);
    void KeyPanB(std::int16_t Index);
    void KeyTiltB(std::int16_t Index);
    void HiResTimer9_Timer();
    void HiResTimer10_Timer();
    // OnlyPresent false: the joystick slots; true: the joysticks whose position can be read.
    std::int32_t JoyCount(bool OnlyPresent = true);
    void JoyGetMax(std::int16_t id, JoyRecord& rec, bool& ok);
    void JoyGetMin(std::int16_t id, JoyRecord& rec, bool& ok);
    void JoyReadPos(std::int16_t id, JoyRecord& rec, bool& ok);

    // ---- Mouse wheel over the faders ---------------------------------------------------
    // X and Y in twips of the client area; Keys and Reserved are not used.
    void WheelCatcher1_MouseWheel(std::int32_t Keys, std::int32_t Rotation, std::int32_t X, std::int32_t Y,
                                  std::int32_t Reserved);

    // ---- Submaster recall and faders -------------------------------------------------
    void SubMCmd_Click(std::int16_t Index);
    void FadeInSub();
    void ReleaseSub();
    void SelectSub(std::int16_t Index);
    void SubM_Scroll(std::int16_t Index);
    void SubAll_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void SubAll_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void SubReset_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void SubReset_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

    // ---- Submaster flash -----------------------------------------------------------------
    void SubFlash_Click();
    void SubMCmd_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void SubMCmd_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);

    // ---- Pages, next key, memo time --------------------------------------------------------
    void PageBtn_Click(std::int16_t Index);
    void SelectPage(std::int16_t Index);
    void NextBtn_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void NextBtn_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MemoTime_Click();

    // ---- Submaster programming -------------------------------------------------------------
    void MemoModeBtn_Click();
    void Memo_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Memo_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MemReset_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MemReset_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void SSCommand9_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void SSCommand9_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MDelete_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MDelete_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);

    // ---- Chase keys, stepping and rate -------------------------------------------------------
    void ChaseBtn_MouseDown(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void ChaseBtn_MouseUp(std::int16_t Index, std::int16_t Button, std::int16_t Shift, float X, float Y);
    void ChaseTimer_Timer();
    void Rate_Scroll();
    void SSCommand3_Click();
    void SSCommand4_Click();
    // While a chase's begin or end is being picked (ChaseState 3 or 2), the page
    // and submaster key handlers hand their click here instead of acting.
    void ChasePickPage(std::int16_t Page);
    void ChasePickSub(std::int16_t Sub);
    // One step of chase ChaseNumb: the next (page, submaster) of its range,
    // selecting the page when the step crosses into it; the timer and the
    // music chase both step with it.
    void AdvanceChase();

    // ---- Music chase and audio source ---------------------------------------------------------
    void SSCommand10_Click();
    void AudioEnable_Click();
    void AudioEnable2_Click();
    void MusiChase();

    // ---- Sound-to-light analyser ----------------------------------------------------------------
    // Loads the analyser window and shows it, not modal; its opening shows the trigger settings,
    // sets AudioOn, starts the audio of ModoAudio and the 25 ms tick. Returns false when the audio
    // layer is of the wrong version: the program is then ending and the caller returns at once.
    bool LoadSpectrum();
    // Closes the analyser window if it is loaded, running its closing steps.
    void UnloadSpectrum();
    // The analyser window while it is loaded.
    QPointer<frmSpectrum> frmSpectrumForm;
    // The analyser's own state (channel, band, threshold, picture); it outlives the window.
    Analyser& analyser();
    std::shared_ptr<Analyser> AnalyserState;

    // ---- Submaster editor ---------------------------------------------------------------------
    void Editasub_Click();
    // The submaster editor while it is open.
    QPointer<SubEdit> SubEditForm;

    // ---- Controls ------------------------------------------------------------------------------
    // Faders.
    std::array<Scroller*, 17> BancoA{};
    std::array<Scroller*, 17> BancoB{};
    std::array<Scroller*, 25> SubM{};
    Scroller* Master = nullptr;
    Scroller* MasterA = nullptr;
    Scroller* MasterB = nullptr;
    Scroller* RegMaster = nullptr;
    Scroller* FlashMaster = nullptr;
    Scroller* TransferNew = nullptr;
    Scroller* Transfer = nullptr; // shows the crossfade; no handler of its own
    Scroller* Tempor = nullptr;
    Scroller* Rate = nullptr;
    Scroller* Scroller1 = nullptr;

    // Keys.
    std::array<PictureKey*, 33> AllLight{};
    std::array<PictureKey*, 5> PageChoise{};
    std::array<PictureKey*, 25> SubMCmd{};
    std::array<PictureKey*, 25> PageBtn{};
    std::array<PictureKey*, 10> ChaseBtn{};
    PictureKey* OnOffBtn = nullptr;
    PictureKey* Pan = nullptr;
    PictureKey* Tilt = nullptr;
    PictureKey* Solo = nullptr;
    PictureKey* SottoMast = nullptr;
    PictureKey* SinglePreset = nullptr;
    PictureKey* Go = nullptr;
    PictureKey* BlOutBtn = nullptr;
    PictureKey* PauseBtn = nullptr;
    PictureKey* NextBtn = nullptr;
    PictureKey* MemoTime = nullptr;
    PictureKey* SubFlash = nullptr;
    PictureKey* SubAll = nullptr;
    PictureKey* SubReset = nullptr;
    PictureKey* MemoModeBtn = nullptr;
    PictureKey* Memo = nullptr;
    PictureKey* MemReset = nullptr;
    PictureKey* SSCommand9 = nullptr; // clear the submaster
    PictureKey* MDelete = nullptr;
    PictureKey* BankReset = nullptr;
    PictureKey* SSCommand5 = nullptr;  // reset preset A
    PictureKey* SSCommand6 = nullptr;  // reset preset B
    PictureKey* SSCommand10 = nullptr; // music chase
    PictureKey* SSCommand3 = nullptr;  // chase rate -1
    PictureKey* SSCommand4 = nullptr;  // chase rate +1
    PictureKey* SSCommand7 = nullptr;  // refresh -1
    PictureKey* SSCommand8 = nullptr;  // refresh +1
    PictureKey* SSCommand1 = nullptr;  // fade time +1
    PictureKey* SSCommand1_10 = nullptr;
    PictureKey* SSCommand2 = nullptr; // fade time -1
    PictureKey* SSCommand2_10 = nullptr;
    QPushButton* Command1 = nullptr; // hidden: re-reads the show file

    // Legends, readouts, lamps and monitor cells.
    std::array<Legend*, 66> Label2{}; // 14, 31, 38 and 53 do not exist
    std::array<Legend*, 5> Label3{};
    std::array<Legend*, 1> Label4{};
    std::array<Legend*, 10> Label8{}; // 0 exists and is never shown
    std::array<Legend*, 33> EtichA{};
    std::array<Legend*, 65> DMXValue{};
    Legend* Label1 = nullptr; // submaster number
    Legend* Label5 = nullptr; // joystick lamp
    Legend* Label6 = nullptr; // page number
    Legend* Label7 = nullptr;
    Legend* Label10 = nullptr;
    Legend* Label115 = nullptr;
    Legend* Label116 = nullptr;
    Legend* label9 = nullptr; // interface lamp
    Legend* Text2 = nullptr;  // fade time

    // Timers.
    platform::HiResTimer* HiResTimer1 = nullptr;
    platform::HiResTimer* HiResTimer2 = nullptr;
    platform::HiResTimer* HiResTimer3 = nullptr;
    platform::HiResTimer* HiResTimer9 = nullptr;
    platform::HiResTimer* HiResTimer10 = nullptr;
    platform::HiResTimer* HiResTimer11 = nullptr;
    platform::HiResTimer* HiResTimer12 = nullptr;
    platform::HiResTimer* HiResTimer14 = nullptr;
    platform::HiResTimer* HiResTimer16 = nullptr;
    platform::HiResTimer* HiResTimer20 = nullptr;
    platform::HiResTimer* ChaseTimer = nullptr;

    WheelCatcher* WheelCatcher1 = nullptr;
    platform::SerialPort* MSComm1 = nullptr; // the DMX USB Pro's serial port

    // Menus and their items.
    QMenu* File = nullptr;
    QMenu* Edita = nullptr;
    QMenu* Aud = nullptr;
    QMenu* Interf = nullptr;
    QMenu* Dravik = nullptr;    // its opening selects the interface
    QMenu* ManTessik = nullptr; // likewise
    QMenu* PortaPar = nullptr;
    QMenu* PortaParB = nullptr;
    QMenu* Monitors = nullptr;
    QMenu* Valori = nullptr;
    QMenu* Reset = nullptr;
    QAction* Resetta = nullptr;
    QAction* LoadFile = nullptr;
    QAction* SaveFile = nullptr;
    QAction* SaveFileAs = nullptr;
    QAction* VaiVia = nullptr;
    QAction* Editasub = nullptr;
    QAction* AudioEnable = nullptr;
    QAction* AudioEnable2 = nullptr;
    QAction* Nessuna = nullptr;
    QAction* Ferrant = nullptr;
    QAction* Ritardi1 = nullptr;
    QAction* Par1 = nullptr;
    QAction* Par2 = nullptr;
    QAction* Par3 = nullptr;
    QAction* Ritardi2 = nullptr;
    QAction* Par1B = nullptr;
    QAction* Par2B = nullptr;
    QAction* Par3B = nullptr;
    QAction* USB = nullptr;
    QAction* USB2 = nullptr;
    QAction* Entteccs = nullptr;
    QAction* Velleman = nullptr;
    QAction* BlueMon = nullptr;
    QAction* GreenMon = nullptr;
    QAction* OrangeMon = nullptr;
    QAction* RedMon = nullptr;
    QAction* YellowMon = nullptr;
    QAction* Valori100 = nullptr;
    QAction* Valori255 = nullptr;
    QAction* ConsoleReset = nullptr;
    QAction* Informa = nullptr;

    // Runs one handler as an entry point from the event loop: whatever it
    // throws is reported and stops there, never unwinding into Qt.
    void runHandler(const char* name, const std::function<void()>& body) noexcept;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Nesting of runHandler: the console stands between two steps when the outermost one ends.
    int handlerDepth_ = 0;
    // What the monitor's cells show: the levels and scheme of its last tick.
    struct MonitorShown {
        bool valid = false;
        std::int16_t scheme = 0;
        std::array<std::uint8_t, ChannelCount> levels{};
    } monitorShown_;

    void buildMenus();
    void buildKeys(QWidget* desk);
    void buildLegends(QWidget* desk);
    void buildTimers();
    void buildFaders(QWidget* desk);
    Scroller* makeFader(QWidget* desk, const struct FaderDescription& description);

    // Connections from control events to handlers, each through runHandler.
    void onClick(PictureKey* key, const char* name, void (Lumivor::*handler)());
    void onMouse(PictureKey* key, const char* down,
                 void (Lumivor::*press)(std::int16_t, std::int16_t, float, float), const char* up,
                 void (Lumivor::*release)(std::int16_t, std::int16_t, float, float));
    void onTrigger(QAction* action, const char* name, void (Lumivor::*handler)());
    void onTimer(platform::HiResTimer* timer, const char* name, void (Lumivor::*handler)());
};
