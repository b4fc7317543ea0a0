#pragma once

// The console's whole state: every window-level variable of the main window,
// with the width and bounds its handlers rely on. Arrays indexed by a 1-based
// number (channel, submaster, chase) are std::array<T, N + 1> with element 0
// present and unused. Default values are those at process start: every number
// 0, every string empty.

#include <QColor>
#include <QRgb>
#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

// The DMX USB Pro driver over D2XX, created on first use by the output layer.
class DMXUSBPRO_Driver;

// Sizes of the console.
inline constexpr int ChannelCount = 64;                           // channels driven by the console
inline constexpr int OutputSlots = 257;                           // elements 1..257 of the output buffer
inline constexpr int SubmasterCount = 24;                         // submasters per page
inline constexpr int PageCount = 24;                              // pages of submasters
inline constexpr int ChaseCount = 9;                              // chases
inline constexpr int ShowMemoryRows = 582;                        // rows 1..576 stored, 577..582 work rows
inline constexpr int ShowMemoryColumns = 66;                      // 1..64 levels, 65 fade time, 66 spare
inline constexpr int ShowStoredRows = PageCount * SubmasterCount; // 576
inline constexpr int ShowFadeTimeColumn = 65;
inline constexpr int ShowRecallRow = 581; // copy of the submaster last recalled by its key
inline constexpr int ProDriverSlots = 16; // ProDrivers 0..16

// ChannelState values.
inline constexpr std::uint8_t ChannelFree = 0;   // presets and submasters, highest takes precedence
inline constexpr std::uint8_t ChannelOn = 1;     // switched on by its key
inline constexpr std::uint8_t ChannelLinked = 2; // follows the selected submaster in link mode
inline constexpr std::uint8_t ChannelPan = 3;    // driven by the joystick X axis
inline constexpr std::uint8_t ChannelTilt = 4;   // driven by the joystick Y axis

// Scelta: the selected output interface.
inline constexpr std::uint8_t SceltaFerrant = 0;
inline constexpr std::uint8_t SceltaDravik = 1;
inline constexpr std::uint8_t SceltaOpenDmx = 2;
inline constexpr std::uint8_t SceltaVelleman = 3;
inline constexpr std::uint8_t SceltaManolator = 4;
inline constexpr std::uint8_t SceltaPro = 5;
inline constexpr std::uint8_t SceltaNone = 6;

// ProVariant: how the DMX USB Pro is reached.
inline constexpr std::uint8_t ProVcp = 1;  // virtual serial port
inline constexpr std::uint8_t ProD2xx = 2; // FTDI D2XX

// The picture a key shows, by its bitmap number.
enum KeyFace : std::int16_t {
    ChannelKeySub = 101,  // beige, red lamp: linked channel
    ChannelKeyOff = 102,  // beige, dark lamp: free channel
    ChannelKeyOn = 103,   // beige, green lamp: channel on or flashed
    LampOn = 104,         // grey, red lamp: on, selected, held
    LampOff = 105,        // grey, dark lamp: off, released
    LampFlash = 106,      // grey, green lamp: flashed submaster, chase marks
    ChannelKeyTilt = 107, // beige, orange lamp: tilt channel
    FrameOn = 108,        // framed, red lamp
    FrameOff = 109,       // framed, dark lamp
    FrameRun = 110,       // framed, green lamp: running chase
    FramePressed = 111,   // framed, pressed in, red lamp: press accepted
    FrameRefused = 116,   // framed, pressed in, dark lamp: press refused
    ChannelKeyPan = 118,  // beige, blue lamp: pan channel
};

// Legend text colours; the only four the console paints.
inline constexpr QRgb LegendOff = qRgb(188, 188, 188); // usable and idle, key released
inline constexpr QRgb LegendReady = qRgb(0, 128, 128); // not usable in this mode or state
inline constexpr QRgb LegendOn = qRgb(255, 127, 0);    // on, held, set
inline constexpr QRgb LegendLocked = qRgb(255, 0, 0);  // desk locked by a fade or chase; alarms
inline constexpr QRgb LegendDimmed = LegendReady;      // the same teal under its other name

// One joystick reading (also receives the capability maxima and minima).
struct JoyRecord {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Z = 0;
    std::int32_t Buttons = 0;
};

template <typename T, int Last> using Array1 = std::array<T, Last + 1>; // bounds 0..Last

// The flash of one held channel key, as its press made it: the channel it put
// at the flash level, whether it soloed, and every channel whose output it
// took over (saved in FlashSave unless another held flash had saved it first).
struct HeldFlash {
    std::int16_t channel = 0; // 0: no flash of this key is held
    bool solo = false;
    std::bitset<ChannelCount + 1> covered;
};

struct ConsoleState {
    // Public variables: the secondary windows read and write these through the main window.
    bool deviceInitialized = false;
    std::int16_t Grad = 0;
    std::int16_t ChaseNumb = 0;
    std::int16_t ChaseState = 0;
    std::uint8_t AudioGo = 0;
    std::uint8_t ModoAudio = 0;
    std::uint8_t AudioOn = 0;
    std::int32_t Selected_Device = 0;
    std::uint8_t ProPortNumb = 0;
    std::int16_t Primo = 0;
    std::int16_t Secondo = 0;
    std::int16_t Terzo = 0;
    std::int16_t SubTimer = 0;
    std::int16_t Attivo = 0;
    std::uint8_t Scelta = 0;
    std::int16_t ActivePage = 0;
    std::int16_t ActiveSubM = 0;

    // Levels and per-channel arrays (channels 1..64, submasters 1..24).
    Array1<std::uint8_t, OutputSlots> OutputLevels{};
    Array1<Array1<std::int16_t, ShowMemoryColumns>, ShowMemoryRows> ShowMemory{};
    Array1<std::int16_t, ChannelCount> PresetA{};
    Array1<std::int16_t, ChannelCount> PresetB{};
    Array1<std::int16_t, ChannelCount> PresetMix{};
    Array1<std::int16_t, ChannelCount> SubMix{};
    Array1<std::int32_t, ChannelCount> MemoryA{};
    Array1<std::int32_t, ChannelCount> MemoryB{};
    Array1<std::int32_t, ChannelCount> EditBuffer{};
    Array1<std::int32_t, ChannelCount> EditBufferB{};
    Array1<std::int16_t, ChannelCount> FlashSave{};
    Array1<HeldFlash, 32> HeldFlashes{}; // by channel key

    // Wherever FlashSave is cleared (a reset, leaving single-preset mode, the
    // erase), the release of a key held meanwhile puts nothing back; it still
    // repaints its key. So for a held submaster flash: those rewrite its channels.
    void ForgetFlashLevels() {
        for (HeldFlash& f : HeldFlashes)
            f.covered.reset();
        SubFlashHeld = 0;
    }
    Array1<std::uint8_t, ChannelCount> ChannelState{};
    Array1<std::int32_t, SubmasterCount> SubLevels{};
    Array1<std::int16_t, SubmasterCount> SubOn{};
    Array1<std::int16_t, SubmasterCount + 1> SubPositions{}; // 25: the submaster master's position
    Array1<std::int16_t, SubmasterCount> SubParkLevels{};

    // Masters, crossfades and fades (levels 0..255 = 255 - fader position).
    std::int32_t GrandMaster = 0;
    std::int32_t SavedGrandMaster = 0;
    std::int32_t MasterHold = 0;
    std::int32_t Blackout = 0;
    std::uint8_t BlackoutLatched = 0;
    std::uint8_t MasterALevel = 0;
    std::uint8_t MasterBLevel = 0;
    std::int32_t SubMasterLevel = 0;
    std::int32_t FlashLevel = 0;
    std::int32_t BankALevel = 0;
    std::int32_t BankBLevel = 0;
    std::int32_t XfadeFrom = 0;
    std::int32_t XfadeTo = 0;
    std::int16_t XfadePosition = 0;
    std::int16_t TransferPosition = 0;
    std::int32_t XfadeTime = 0;
    std::int32_t SavedXfadeTime = 0;
    std::int16_t XfadeStep = 0;
    std::int16_t XfadeSeconds = 0;
    std::uint8_t XfadeRunning = 0;
    std::int32_t FadeTime = 0;
    std::int32_t SavedFadeTime = 0;
    std::int32_t ProgramEntryFadeTime = 0;
    std::int32_t SubFadeStep = 0;
    std::int16_t SubFadeSeconds = 0;
    std::uint8_t SubFadeRunning = 0;
    std::int32_t MemoryFadeA = 0;
    std::int32_t MemoryFadeB = 0;
    std::int32_t SubFadeFrom = 0;
    std::int32_t SubFadeTo = 0;
    std::int32_t LiveMemory = 0;
    std::uint8_t FadesPaused = 0;

    // Flags and guards against re-entrant handlers.
    std::uint8_t BusyLock = 0;
    std::uint8_t FaderLock = 0;
    std::int16_t MasterBSilent = 0;
    std::int16_t FadeBankLock = 0;
    std::int16_t SinglePresetMode = 0;
    std::int32_t ProgramMode = 0;
    std::int16_t SubFlashMode = 0;
    std::uint8_t AssignOnOff = 0;
    std::uint8_t AssignPan = 0;
    std::uint8_t AssignTilt = 0;
    std::int16_t AssignSolo = 0;
    std::uint8_t AssignSub = 0;
    std::int16_t LinkActive = 0;
    std::uint8_t ShowUnsaved = 0;
    // The stored submasters in memory differ from the show file: set by every change of them
    // (a store too, which leaves ShowUnsaved as it is), cleared by a save, a load or a reset.
    std::uint8_t ShowDiffersFromFile = 0;
    std::uint8_t NextPressed = 0;
    std::uint8_t GoPressed = 0;
    std::uint8_t SubReadoutMute = 0;
    std::int16_t SubRemix = 0;
    std::int16_t ChaseRestore = 0;
    std::int16_t ProgramReselectSub = 0;
    std::int16_t ProgramMemoTimeOff = 0;
    std::int16_t ReselectSub = 0;

    // Files and names.
    QString SettingsFileName;
    QString ChaseFileName;
    QString AudioChaseFileName;
    QString LastShowFile;
    QString ShowPath;
    std::int16_t MonitorColour = 0;

    // Output interfaces.
    std::int16_t LptBase = 0;
    std::uint8_t LptNumber = 0;
    std::uint8_t ProVariant = 0;
    std::int16_t OutputInterval = 0;
    // Shared so the driver type may stay incomplete here; each slot is created on first use.
    Array1<std::shared_ptr<DMXUSBPRO_Driver>, ProDriverSlots> ProDrivers{};
    std::uint8_t ProPortFound = 0;
    QString ProStartDelimiter = QString(QChar(0x7E));
    QString ProEndDelimiter = QString(QChar(0xE7));
    QString ProSerialNumber;

    // Joystick.
    JoyRecord JoyPosition;
    std::int16_t JoyPanChannel = 0;
    std::int16_t JoyTiltChannel = 0;

    // Chases (1..9), pages and stepping.
    Array1<std::int16_t, ChaseCount> ChaseBeginPage{};
    Array1<std::int16_t, ChaseCount> ChaseBeginSub{};
    Array1<std::int16_t, ChaseCount> ChaseEndPage{};
    Array1<std::int16_t, ChaseCount> ChaseEndSub{};
    Array1<std::int16_t, ChaseCount> ChaseRate{};
    Array1<std::int16_t, ChaseCount> ChaseStep{};
    Array1<std::int16_t, ChaseCount> ChaseSlotState{};
    Array1<std::uint8_t, ChaseCount> ChaseBeginPageSet{};
    Array1<std::uint8_t, ChaseCount> ChaseEndPageSet{};
    Array1<std::uint8_t, ChaseCount> ChaseBeginSubSet{};
    Array1<std::uint8_t, ChaseCount> ChaseEndSubSet{};
    std::int16_t CurrentChaseRate = 0;
    std::int16_t ChaseSkipFirst = 0;
    std::int16_t PreChasePage = 0;
    std::int16_t PreChaseSub = 0;
    std::int16_t ReturnPage = 0;
    std::int16_t ReturnSub = 0;
    std::int16_t AdvancePage = 0;
    std::int16_t AdvanceSub = 0;
    std::int16_t LastStoredSub = 0;
    std::int16_t LastStoredPage = 0;
    std::int16_t FlashPrevSub = 0;
    std::int16_t SubFlashHeld = 0; // the submaster key whose press put its flash on, until released
    std::int16_t SubFlashSavedTime = 0;
    std::int16_t SubFlashSavedPage = 0;
    std::int16_t SubFlashSavedSub = 0;
    std::int16_t MusicChaseStarted = 0;

    // Readouts and display.
    std::int32_t ReadoutValue = 0;
    std::int16_t ChannelGroup = 0;
    std::int32_t ChannelOffset = 0;
    std::int16_t SubCapture = 0;
    std::int16_t RegCapture = 0;
    std::int16_t MasterBCapture = 0;
    // The synchroniser's next tick holds the faders once more, for a move refused
    // in the last moments of a lock: set by its ticks on a locked desk and by the
    // end of every timed fade (which may run inside its own tick, where none of
    // its ticks come).
    std::uint8_t HoldFadersOnce = 0;
    std::int16_t BlinkProgram = 0;
    std::int16_t BlinkSolo = 0;
    std::int16_t BlinkLink = 0;
    std::int16_t BlinkBlackout = 0;
    std::int16_t BlinkSubFlash = 0;
    std::int16_t BlinkChaseDef = 0;
    std::int16_t BlinkInterfaceNone = 0;
    std::int16_t BlinkProgramSub = 0;
    std::int16_t BlinkMemoTime = 0;
    std::int16_t BlinkPause = 0;
    std::int16_t BlinkOnOff = 0;
    std::int16_t BlinkJoy = 0;
    std::int16_t BlinkActivity = 0;
    std::int16_t ChaseBlink = 0;
};
