/*
 * Builds the console window and routes each control event into its handler. The constructor
 * creates the desk, then the menus, legends, keys, timers, output thread, a hidden command button,
 * the wheel catcher and the serial port, and the faders last. It then enables the timers that run
 * from the start. Legends, keys and faders come from description tables: a name such as Label2(33)
 * puts the widget into slot 33 of a member array, and a plain name puts it into a single member.
 * Every signal goes through runHandler, which counts nesting, logs exceptions and publishes the
 * output frame when the outermost handler returns.
 */
#include "console/lumivor.h"

#include "console/keyfaces.h"
#include "console/legend.h"
#include "console/levelengine.h"
#include "console/picturekey.h"
#include "console/wheelcatcher.h"
#include "console/windowdescription.h"
#include "fader/registry.h"
#include "fader/scroller.h"
#include "output/outputthread.h"
#include "platform/hirestimer.h"
#include "platform/serialport.h"
#include "playback/spectrumwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtDebug>

#include <exception>

// A handler with its name, for the connections.
#define HANDLER(h) #h, &Lumivor::h

namespace {

// The desk's background, set through its palette in the constructor, and the fore colour of every
// Lcd-style legend.
const QColor DeskColour(44, 44, 48);
const QColor LcdRed(255, 40, 30);

// Sizes are set in pixels to match the legends' fixed pixel geometry. Lamp and Cell styles keep
// the plain family with no size set.
QFont legendFont(LegendStyle style) {
    QFont f(QStringLiteral("DejaVu Sans"));
    switch (style) {
    case LegendStyle::Legend:
        f.setPixelSize(10);
        break;
    case LegendStyle::Heading:
        f.setPixelSize(10);
        f.setBold(true);
        break;
    case LegendStyle::Lcd:
        // The Lcd style replaces the whole font, so it does not inherit the proportional family;
        // the monospace style hint lets Qt substitute another fixed-pitch family when this one is
        // not installed.
        f = QFont(QStringLiteral("DejaVu Sans Mono"));
        f.setStyleHint(QFont::Monospace);
        f.setPixelSize(19);
        f.setBold(true);
        break;
    case LegendStyle::Letter:
        f.setPixelSize(17);
        f.setBold(true);
        break;
    case LegendStyle::Lamp:
    case LegendStyle::Cell:
        break;
    }
    return f;
}

// Finds "Name(3)" or "Name" in one of the controls' arrays.
struct ParsedName {
    // The part before the bracket, or the whole name when there is no index.
    QString array;
    int index = -1; // -1: not indexed
};

// Examples: "Label2(33)" gives {"Label2", 33} and "Label1" gives {"Label1", -1}. A name with an
// opening bracket but no closing one at its end is treated as plain. A non-numeric index such as
// "X(a)" reads as 0, because QString::toInt returns 0 on failure.
ParsedName parseName(const QString& name) {
    const int open = name.indexOf(QLatin1Char('('));
    if (open < 0 || !name.endsWith(QLatin1Char(')'))) return {name, -1};
    // The digits lie between the brackets: for "Label2(33)", size 10 and open 6 give mid(7, 2),
    // which is "33".
    return {name.left(open), name.mid(open + 1, name.size() - open - 2).toInt()};
}

} // namespace

// Timers are created disabled and enabled only at the end, so no tick reaches a window whose
// controls are still being placed.
Lumivor::Lumivor(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Lumivor"));
    setWindowTitle(QStringLiteral("Lumivor"));

    auto* desk = new QWidget(this);
    desk->setObjectName(QStringLiteral("Desk"));
    // Every control is placed by absolute geometry from the descriptions, so the desk has one
    // fixed size and the window is later fixed around it.
    desk->setFixedSize(deskSize());
    desk->setAutoFillBackground(true);
    QPalette palette = desk->palette();
    palette.setColor(QPalette::Window, DeskColour);
    desk->setPalette(palette);
    setCentralWidget(desk);

    // Everything but the faders first: creating a fader raises its handler,
    // which may read any other control.
    buildMenus();
    buildLegends(desk);
    buildKeys(desk);
    buildTimers();
    // Made before the faders: creating them runs handlers, and runHandler publishes a frame only
    // once Output is set.
    Output = std::make_unique<output::OutputThread>(*this);

    Command1 = new QPushButton(QStringLiteral("Command1"), desk);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Never shown on the desk; Command1_Click runs whenever its clicked signal is emitted.
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this,
            [this] { runHandler("Command1_Click", [this] { Command1_Click(); }); });

    WheelCatcher1 = new WheelCatcher(QStringLiteral("WheelCatcher1"), desk);
    // The five wheel arguments are captured by reference in the inner lambda. That holds because
    // runHandler runs the body before the outer lambda returns.
    connect(WheelCatcher1, &WheelCatcher::MouseWheel, this,
            [this](std::int32_t keys, std::int32_t rotation, std::int32_t x, std::int32_t y,
                   std::int32_t reserved) {
                runHandler("WheelCatcher1_MouseWheel",
                           [&] { WheelCatcher1_MouseWheel(keys, rotation, x, y, reserved); });
            });

    // Parented to the window rather than the desk, so it is outside the set of desk widgets the
    // wheel catcher watches.
    MSComm1 = new platform::SerialPort(this);
    MSComm1->setObjectName(QStringLiteral("MSComm1"));

    buildFaders(desk);

    // Runs after the faders so they are watched too; findChildren searches recursively, so widgets
    // nested inside a control are watched as well.
    for (QWidget* w : desk->findChildren<QWidget*>())
        WheelCatcher1->watch(w);
    // The two crossfaders share one place; the manual one shows until a mode says otherwise.
    Transfer->hide();

    // The timers that run from the start; none ticked while the faders were created.
    HiResTimer2->setEnabled(true);
    // HiResTimer1, 3, 9, 10, 11 and ChaseTimer are left disabled here.
    HiResTimer12->setEnabled(true);
    HiResTimer14->setEnabled(true);
    HiResTimer16->setEnabled(true);
    HiResTimer20->setEnabled(true);
    // An idle monitor wakes nobody: its ticks run only when the cells have something new to show.
    HiResTimer16->setQuietWhile([this] { return MonitorUpToDate(); });

    // Fixed to the size hint once the menu bar and the fixed-size desk are in place, so the window
    // cannot be resized.
    setFixedSize(sizeHint());
}

// The output thread is stopped and destroyed first, while the controls and state it reads still
// exist; the members are torn down only after this body.
Lumivor::~Lumivor() {
    // No tick may run into a console that is going away.
    Output->stop();
    Output.reset();
    // The analyser is a top-level window of its own; it ends with the console,
    // without its closing steps.
    delete frmSpectrumForm.data();
}

// Every handler runs through here. handlerDepth_ counts nesting: a handler that moves a fader
// raises that fader's Scroll handler inside it, taking the depth from 1 to 2. The inner return
// drops the depth to 1 without publishing, and the outer return to 0 publishes one frame with the
// final state. noexcept together with the catch-alls keeps any exception from reaching Qt's event
// loop, and the depth is decremented on every path.
void Lumivor::runHandler(const char* name, const std::function<void()>& body) noexcept {
    ++handlerDepth_;
    try {
        body();
    } catch (const std::exception& e) {
        // Logged with the handler's name, then swallowed: the console keeps running with whatever
        // state the handler left.
        qWarning("Lumivor: %s failed: %s", name, e.what());
    } catch (...) {
        qWarning("Lumivor: %s failed", name);
    }
    // The handler is done: what it left is what the next frame sends.
    if (--handlerDepth_ == 0 && Output) Output->publish();
}

// Form_Unload cancels the close by setting Cancel nonzero. If it throws before doing so, Cancel
// stays 0 and the window closes.
void Lumivor::closeEvent(QCloseEvent* event) {
    std::int16_t Cancel = 0;
    runHandler("Form_Unload", [&] { Form_Unload(Cancel); });
    if (Cancel != 0)
        event->ignore();
    else
        event->accept();
}

// ---- Level engine ------------------------------------------------------------------------

void Lumivor::MixPresets(std::int16_t c) {
    ::MixPresets(*this, c);
}
// Each engine member passes the window itself as the ConsoleState, so the engine reads and writes
// the console's own fields.
void Lumivor::MixMemory(std::int16_t c) {
    ::MixMemory(*this, c);
}
void Lumivor::MixMemoryOn(std::int16_t c) {
    ::MixMemoryOn(*this, c);
}
void Lumivor::MixEditChannel(std::int16_t c) {
    ::MixEditChannel(*this, c);
}

// ---- Connections ---------------------------------------------------------------------------

void Lumivor::onClick(PictureKey* key, const char* name, void (Lumivor::*handler)()) {
    // The name is kept as a bare pointer for the log, so it must outlive the connection; HANDLER
    // supplies a string literal.
    connect(key, &PictureKey::Click, this,
            [this, name, handler] { runHandler(name, [&] { (this->*handler)(); }); });
}

// Press and release are wired separately, each with its own name, so a failure is logged under the
// handler that raised it.
void Lumivor::onMouse(PictureKey* key, const char* down,
                      void (Lumivor::*press)(std::int16_t, std::int16_t, float, float), const char* up,
                      void (Lumivor::*release)(std::int16_t, std::int16_t, float, float)) {
    connect(key, &PictureKey::MouseDown, this,
            [this, down, press](std::int16_t b, std::int16_t s, float x, float y) {
                runHandler(down, [&] { (this->*press)(b, s, x, y); });
            });
    connect(key, &PictureKey::MouseUp, this,
            [this, up, release](std::int16_t b, std::int16_t s, float x, float y) {
                runHandler(up, [&] { (this->*release)(b, s, x, y); });
            });
}

void Lumivor::onTrigger(QAction* action, const char* name, void (Lumivor::*handler)()) {
    // Example: clicking an unchecked item makes Qt check it and emit triggered(true). The lambda
    // unchecks it again before the handler runs, so the mark changes only if the handler sets it.
    // setChecked does not emit triggered, so this does not recurse.
    connect(action, &QAction::triggered, this, [this, action, name, handler](bool checked) {
        // Check marks are the handlers' business: undo the toggle Qt made on the way.
        if (action->isCheckable()) action->setChecked(!checked);
        runHandler(name, [&] { (this->*handler)(); });
    });
}

void Lumivor::onTimer(platform::HiResTimer* timer, const char* name, void (Lumivor::*handler)()) {
    // Each tick is a handler like any other, so a timer handler at depth 0 publishes the output
    // frame when it returns.
    connect(timer, &platform::HiResTimer::Timer, this,
            [this, name, handler] { runHandler(name, [&] { (this->*handler)(); }); });
}

// ---- Menus ----------------------------------------------------------------------------------

void Lumivor::buildMenus() {
    // Names both the menu and its action in the parent menu or menu bar, so a lookup by name finds
    // either.
    const auto named = [](QMenu* m, const char* name) {
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    const auto top = [&](const char* name, const char* caption) {
        return named(menuBar()->addMenu(QString::fromUtf8(caption)), name);
    };
    const auto sub = [&](QMenu* parent, const char* name, const char* caption) {
        return named(parent->addMenu(QString::fromUtf8(caption)), name);
    };
    // Items are plain unless checkable is passed; every item's trigger goes through onTrigger.
    const auto item = [this](QMenu* m, const char* name, const char* caption, const char* handlerName,
                             void (Lumivor::*handler)(), bool checkable = false) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        onTrigger(a, handlerName, handler);
        return a;
    };

    File = top("File", "&File");
    Resetta = item(File, "Resetta", "&New Show", HANDLER(Resetta_Click));
    LoadFile = item(File, "LoadFile", "&Load Show", HANDLER(LoadFile_Click));
    SaveFile = item(File, "SaveFile", "&Save Show", HANDLER(SaveFile_Click));
    SaveFileAs = item(File, "SaveFileAs", "&Save Show As", HANDLER(SaveFileAs_Click));
    File->addSeparator();
    VaiVia = item(File, "VaiVia", "&Exit", HANDLER(VaiVia_Click));

    Edita = top("Edita", "&Edit");
    Editasub = item(Edita, "Editasub", "&Submasters", HANDLER(Editasub_Click));

    Aud = top("Aud", "&Audio");
    AudioEnable = item(Aud, "AudioEnable", "&Line In/Mic", HANDLER(AudioEnable_Click), true);
    AudioEnable2 = item(Aud, "AudioEnable2", "&Load File", HANDLER(AudioEnable2_Click), true);

    Interf = top("Interf", "&Setup");
    Nessuna = item(Interf, "Nessuna", "&None", HANDLER(Nessuna_Click));
    Ferrant = item(Interf, "Ferrant", "&Ferrant USB", HANDLER(Ferrant_Click));
    // The two parallel-port items hold submenus; opening one selects its interface.
    Dravik = sub(Interf, "Dravik", "&Dravik 64");
    // Opening the submenu selects the interface: Dravik_Click runs every time the submenu is about
    // to show, also when the pointer only passes over it.
    connect(Dravik, &QMenu::aboutToShow, this,
            [this] { runHandler("Dravik_Click", [this] { Dravik_Click(); }); });
    Ritardi1 = item(Dravik, "Ritardi1", "&Settings", HANDLER(Ritardi1_Click));
    PortaPar = sub(Dravik, "PortaPar", "&LPT");
    // Checkable, but onTrigger reverts Qt's toggle, so their marks are set only by the handlers.
    Par1 = item(PortaPar, "Par1", "&0278", HANDLER(Par1_Click), true);
    Par2 = item(PortaPar, "Par2", "&0378", HANDLER(Par2_Click), true);
    Par3 = item(PortaPar, "Par3", "&03BC", HANDLER(Par3_Click), true);
    ManTessik = sub(Interf, "ManTessik", "&Manolator 256");
    connect(ManTessik, &QMenu::aboutToShow, this,
            [this] { runHandler("ManTessik_Click", [this] { ManTessik_Click(); }); });
    Ritardi2 = item(ManTessik, "Ritardi2", "&Settings", HANDLER(Ritardi2_Click));
    PortaParB = sub(ManTessik, "PortaParB", "&LPT");
    Par1B = item(PortaParB, "Par1B", "&0278", HANDLER(Par1B_Click), true);
    Par2B = item(PortaParB, "Par2B", "&0378", HANDLER(Par2B_Click), true);
    Par3B = item(PortaParB, "Par3B", "&03BC", HANDLER(Par3B_Click), true);
    USB = item(Interf, "USB", "&Open DMX USB", HANDLER(USB_Click));
    USB2 = item(Interf, "USB2", "&DMX Usb Pro (D2XX)", HANDLER(USB2_Click));
    Entteccs = item(Interf, "Entteccs", "&DMX Usb Pro (VCP)", HANDLER(Entteccs_Click));
    Velleman = item(Interf, "Velleman", "&Velleman K8062", HANDLER(Velleman_Click));

    Monitors = top("Monitors", "&Monitors");
    BlueMon = item(Monitors, "BlueMon", "&Blue", HANDLER(BlueMon_Click), true);
    GreenMon = item(Monitors, "GreenMon", "&Green", HANDLER(GreenMon_Click), true);
    OrangeMon = item(Monitors, "OrangeMon", "&Orange", HANDLER(OrangeMon_Click), true);
    RedMon = item(Monitors, "RedMon", "&Red", HANDLER(RedMon_Click), true);
    YellowMon = item(Monitors, "YellowMon", "&Yellow", HANDLER(YellowMon_Click), true);

    Valori = top("Valori", "&Values");
    Valori100 = item(Valori, "Valori100", "&100", HANDLER(Valori100_Click), true);
    Valori255 = item(Valori, "Valori255", "&255", HANDLER(Valori255_Click), true);

    Reset = top("Reset", "&Reset");
    ConsoleReset = item(Reset, "ConsoleReset", "&Console", HANDLER(ConsoleReset_Click));

    // A menu-bar entry without items.
    Informa = menuBar()->addAction(QStringLiteral("&?"));
    // A bare action on the menu bar triggers Informa_Click directly, with no menu to open.
    Informa->setObjectName(QStringLiteral("Informa"));
    onTrigger(Informa, HANDLER(Informa_Click));
}

// ---- Legends ----------------------------------------------------------------------------------

void Lumivor::buildLegends(QWidget* desk) {
    // Each array maps to its first slot and its slot count, so any index from 0 to count - 1 can
    // be filled.
    const QHash<QString, std::pair<Legend**, int>> arrays = {
        {QStringLiteral("Label2"), {Label2.data(), int(Label2.size())}},
        {QStringLiteral("Label3"), {Label3.data(), int(Label3.size())}},
        {QStringLiteral("Label4"), {Label4.data(), int(Label4.size())}},
        {QStringLiteral("Label8"), {Label8.data(), int(Label8.size())}},
        {QStringLiteral("EtichA"), {EtichA.data(), int(EtichA.size())}},
        {QStringLiteral("DMXValue"), {DMXValue.data(), int(DMXValue.size())}},
    };
    const QHash<QString, Legend**> singles = {
        {QStringLiteral("Label1"), &Label1},     {QStringLiteral("Label5"), &Label5},
        {QStringLiteral("Label6"), &Label6},     {QStringLiteral("Label7"), &Label7},
        {QStringLiteral("Label10"), &Label10},   {QStringLiteral("Label115"), &Label115},
        {QStringLiteral("Label116"), &Label116}, {QStringLiteral("label9"), &label9},
        {QStringLiteral("Text2"), &Text2},
    };

    // One legend per description, on the desk at its fixed geometry; the style picks the font,
    // colours and alignment.
    for (const LegendDescription& d : legendDescriptions()) {
        auto* legend = new Legend(d.name, desk);
        legend->setGeometry(d.geometry);
        legend->setCaption(d.caption);
        legend->setFont(legendFont(d.style));
        // Lamp and Cell get only a black back colour, which makes them opaque blocks; Lcd and
        // Letter are centred in both directions.
        switch (d.style) {
        case LegendStyle::Legend:
        case LegendStyle::Heading:
            legend->setForeColor(LegendOff);
            break;
        case LegendStyle::Lcd:
            legend->setForeColor(LcdRed);
            legend->setBackColor(Qt::black);
            legend->setAlignment(Qt::AlignCenter);
            break;
        case LegendStyle::Letter:
            legend->setForeColor(Qt::black);
            legend->setBackColor(QColor(74, 74, 80));
            legend->setAlignment(Qt::AlignCenter);
            break;
        case LegendStyle::Lamp:
        case LegendStyle::Cell:
            legend->setBackColor(Qt::black);
            break;
        }
        // Placed after the switch, so headings replace the legend default of HCenter|Top with left
        // alignment.
        if (d.style == LegendStyle::Heading) legend->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Set before the window is shown, so Visible, read as !isHidden, already reports the
        // description's value.
        legend->setVisible(d.visible);

        const ParsedName parsed = parseName(d.name);
        if (parsed.index >= 0) {
            const auto it = arrays.find(parsed.array);
            // The array must be known and the index inside it: Label2(33) needs at least 34 slots
            // in Label2.
            Q_ASSERT(it != arrays.end() && parsed.index < it->second);
            it->first[parsed.index] = legend;
        } else {
            const auto it = singles.find(d.name);
            Q_ASSERT(it != singles.end());
            **it = legend;
        }
    }

    // Channels 1..ChannelCount are wired and slot 0 is not; c is captured by value, so each legend
    // passes its own channel number.
    for (int c = 1; c <= ChannelCount; ++c) {
        connect(DMXValue[c], &Legend::MouseDown, this,
                [this, c](std::int16_t b, std::int16_t s, float x, float y) {
                    runHandler("DMXValue_MouseDown",
                               [&] { DMXValue_MouseDown(std::int16_t(c), b, s, x, y); });
                });
        connect(DMXValue[c], &Legend::MouseUp, this,
                [this, c](std::int16_t b, std::int16_t s, float x, float y) {
                    runHandler("DMXValue_MouseUp", [&] { DMXValue_MouseUp(std::int16_t(c), b, s, x, y); });
                });
    }
}

// ---- Keys ----------------------------------------------------------------------------------------

void Lumivor::buildKeys(QWidget* desk) {
    // Keys are placed by the same name rules as legends; these tables hold the key members.
    const QHash<QString, std::pair<PictureKey**, int>> arrays = {
        {QStringLiteral("AllLight"), {AllLight.data(), int(AllLight.size())}},
        {QStringLiteral("PageChoise"), {PageChoise.data(), int(PageChoise.size())}},
        {QStringLiteral("SubMCmd"), {SubMCmd.data(), int(SubMCmd.size())}},
        {QStringLiteral("PageBtn"), {PageBtn.data(), int(PageBtn.size())}},
        {QStringLiteral("ChaseBtn"), {ChaseBtn.data(), int(ChaseBtn.size())}},
    };
    const QHash<QString, PictureKey**> singles = {
        {QStringLiteral("OnOffBtn"), &OnOffBtn},
        {QStringLiteral("Pan"), &Pan},
        {QStringLiteral("Tilt"), &Tilt},
        {QStringLiteral("Solo"), &Solo},
        {QStringLiteral("SottoMast"), &SottoMast},
        {QStringLiteral("SinglePreset"), &SinglePreset},
        {QStringLiteral("Go"), &Go},
        {QStringLiteral("BlOutBtn"), &BlOutBtn},
        {QStringLiteral("PauseBtn"), &PauseBtn},
        {QStringLiteral("NextBtn"), &NextBtn},
        {QStringLiteral("MemoTime"), &MemoTime},
        {QStringLiteral("SubFlash"), &SubFlash},
        {QStringLiteral("SubAll"), &SubAll},
        {QStringLiteral("SubReset"), &SubReset},
        {QStringLiteral("MemoModeBtn"), &MemoModeBtn},
        {QStringLiteral("Memo"), &Memo},
        {QStringLiteral("MemReset"), &MemReset},
        {QStringLiteral("SSCommand9"), &SSCommand9},
        {QStringLiteral("MDelete"), &MDelete},
        {QStringLiteral("BankReset"), &BankReset},
        {QStringLiteral("SSCommand5"), &SSCommand5},
        {QStringLiteral("SSCommand6"), &SSCommand6},
        {QStringLiteral("SSCommand10"), &SSCommand10},
        {QStringLiteral("SSCommand3"), &SSCommand3},
        {QStringLiteral("SSCommand4"), &SSCommand4},
        {QStringLiteral("SSCommand7"), &SSCommand7},
        {QStringLiteral("SSCommand8"), &SSCommand8},
        {QStringLiteral("SSCommand1"), &SSCommand1},
        {QStringLiteral("SSCommand1_10"), &SSCommand1_10},
        {QStringLiteral("SSCommand2"), &SSCommand2},
        {QStringLiteral("SSCommand2_10"), &SSCommand2_10},
    };

    for (const KeyDescription& d : keyDescriptions()) {
        // Each key starts with the face from its description.
        auto* key = new PictureKey(d.name, d.face, desk);
        key->setGeometry(d.geometry);
        key->setCaption(d.caption);
        const ParsedName parsed = parseName(d.name);
        if (parsed.index >= 0) {
            const auto it = arrays.find(parsed.array);
            Q_ASSERT(it != arrays.end() && parsed.index < it->second);
            it->first[parsed.index] = key;
        } else {
            const auto it = singles.find(d.name);
            Q_ASSERT(it != singles.end());
            **it = key;
        }
    }

    // Indexed keys pass their index first.
    using Indexed = void (Lumivor::*)(std::int16_t);
    using IndexedMouse = void (Lumivor::*)(std::int16_t, std::int16_t, std::int16_t, float, float);
    // Like onClick and onMouse, but the index i is captured by value and passed as the first
    // argument.
    const auto indexedClick = [this](PictureKey* key, int i, const char* name, Indexed h) {
        connect(key, &PictureKey::Click, this,
                [this, i, name, h] { runHandler(name, [&] { (this->*h)(std::int16_t(i)); }); });
    };
    const auto indexedMouse = [this](PictureKey* key, int i, const char* down, IndexedMouse press,
                                     const char* up, IndexedMouse release) {
        connect(key, &PictureKey::MouseDown, this,
                [this, i, down, press](std::int16_t b, std::int16_t s, float x, float y) {
                    runHandler(down, [&] { (this->*press)(std::int16_t(i), b, s, x, y); });
                });
        connect(key, &PictureKey::MouseUp, this,
                [this, i, up, release](std::int16_t b, std::int16_t s, float x, float y) {
                    runHandler(up, [&] { (this->*release)(std::int16_t(i), b, s, x, y); });
                });
    };

    // AllLight 1..32 and SubMCmd keys get both mouse and click handlers. ChaseBtn keys get only
    // press and release, and PageBtn and PageChoise keys get only clicks.
    for (int i = 1; i <= 32; ++i) {
        indexedMouse(AllLight[i], i, HANDLER(AllLight_MouseDown), HANDLER(AllLight_MouseUp));
        indexedClick(AllLight[i], i, HANDLER(AllLight_Click));
    }
    for (int i = 1; i <= 4; ++i)
        indexedClick(PageChoise[i], i, HANDLER(PageChoise_Click));
    for (int i = 1; i <= SubmasterCount; ++i) {
        indexedMouse(SubMCmd[i], i, HANDLER(SubMCmd_MouseDown), HANDLER(SubMCmd_MouseUp));
        indexedClick(SubMCmd[i], i, HANDLER(SubMCmd_Click));
    }
    for (int i = 1; i <= PageCount; ++i)
        indexedClick(PageBtn[i], i, HANDLER(PageBtn_Click));
    for (int i = 1; i <= ChaseCount; ++i)
        indexedMouse(ChaseBtn[i], i, HANDLER(ChaseBtn_MouseDown), HANDLER(ChaseBtn_MouseUp));

    onClick(OnOffBtn, HANDLER(OnOffBtn_Click));
    onClick(Pan, HANDLER(Pan_Click));
    onClick(Tilt, HANDLER(Tilt_Click));
    onClick(Solo, HANDLER(Solo_Click));
    onClick(SottoMast, HANDLER(SottoMast_Click));
    onClick(SinglePreset, HANDLER(SinglePreset_Click));
    // Go is the one single key wired with both press/release and click handlers.
    onMouse(Go, HANDLER(Go_MouseDown), HANDLER(Go_MouseUp));
    onClick(Go, HANDLER(Go_Click));
    onMouse(BlOutBtn, HANDLER(BlOutBtn_MouseDown), HANDLER(BlOutBtn_MouseUp));
    onMouse(PauseBtn, HANDLER(PauseBtn_MouseDown), HANDLER(PauseBtn_MouseUp));
    onMouse(NextBtn, HANDLER(NextBtn_MouseDown), HANDLER(NextBtn_MouseUp));
    onClick(MemoTime, HANDLER(MemoTime_Click));
    onClick(SubFlash, HANDLER(SubFlash_Click));
    onMouse(SubAll, HANDLER(SubAll_MouseDown), HANDLER(SubAll_MouseUp));
    onMouse(SubReset, HANDLER(SubReset_MouseDown), HANDLER(SubReset_MouseUp));
    onClick(MemoModeBtn, HANDLER(MemoModeBtn_Click));
    onMouse(Memo, HANDLER(Memo_MouseDown), HANDLER(Memo_MouseUp));
    onMouse(MemReset, HANDLER(MemReset_MouseDown), HANDLER(MemReset_MouseUp));
    onMouse(SSCommand9, HANDLER(SSCommand9_MouseDown), HANDLER(SSCommand9_MouseUp));
    onMouse(MDelete, HANDLER(MDelete_MouseDown), HANDLER(MDelete_MouseUp));
    onMouse(BankReset, HANDLER(BankReset_MouseDown), HANDLER(BankReset_MouseUp));
    onMouse(SSCommand5, HANDLER(SSCommand5_MouseDown), HANDLER(SSCommand5_MouseUp));
    onMouse(SSCommand6, HANDLER(SSCommand6_MouseDown), HANDLER(SSCommand6_MouseUp));
    onClick(SSCommand10, HANDLER(SSCommand10_Click));
    onClick(SSCommand3, HANDLER(SSCommand3_Click));
    onClick(SSCommand4, HANDLER(SSCommand4_Click));
    onClick(SSCommand7, HANDLER(SSCommand7_Click));
    onClick(SSCommand8, HANDLER(SSCommand8_Click));
    onClick(SSCommand1, HANDLER(SSCommand1_Click));
    onClick(SSCommand1_10, HANDLER(SSCommand1_10_Click));
    onClick(SSCommand2, HANDLER(SSCommand2_Click));
    onClick(SSCommand2_10, HANDLER(SSCommand2_10_Click));
}

// ---- Timers ---------------------------------------------------------------------------------------

void Lumivor::buildTimers() {
    // Design intervals; every timer stays disabled until the window stands (see the constructor).
    const auto timer = [this](const char* name, double interval, const char* handlerName,
                              void (Lumivor::*handler)()) {
        // Created disabled and wired before its interval is set; the constructor enables the
        // timers that run from the start.
        auto* t = new platform::HiResTimer(QString::fromLatin1(name), this);
        t->setEnabled(false);
        t->setInterval(interval);
        onTimer(t, handlerName, handler);
        return t;
    };
    HiResTimer1 = timer("HiResTimer1", 0, HANDLER(HiResTimer1_Timer));       // submaster fade step
    HiResTimer2 = timer("HiResTimer2", 0, HANDLER(HiResTimer2_Timer));       // blinker; the reset sets 250 ms
    HiResTimer3 = timer("HiResTimer3", 1000, HANDLER(HiResTimer3_Timer));    // fade seconds
    HiResTimer9 = timer("HiResTimer9", 50, HANDLER(HiResTimer9_Timer));      // pan poll
    HiResTimer10 = timer("HiResTimer10", 50, HANDLER(HiResTimer10_Timer));   // tilt poll
    HiResTimer11 = timer("HiResTimer11", 0, HANDLER(HiResTimer11_Timer));    // A/B fade step
    HiResTimer12 = timer("HiResTimer12", 2000, HANDLER(HiResTimer12_Timer)); // readout clearer
    HiResTimer14 = timer("HiResTimer14", 60, HANDLER(HiResTimer14_Timer));   // fader synchroniser
    HiResTimer16 = timer("HiResTimer16", 20, HANDLER(HiResTimer16_Timer));   // DMX monitor
    HiResTimer20 = timer("HiResTimer20", 0, HANDLER(HiResTimer20_Timer));    // output tick
    ChaseTimer = timer("ChaseTimer", 200, HANDLER(ChaseTimer_Timer));
}

// ---- Faders -----------------------------------------------------------------------------------------

void Lumivor::buildFaders(QWidget* desk) {
    // Faders are made in table order, so a handler raised during one fader's creation sees only
    // the faders built before it.
    for (const FaderDescription& d : faderDescriptions())
        makeFader(desk, d);
}

// Returns the created fader, or null when createControl yields none; prepare has already stored
// the pointer in its member.
Scroller* Lumivor::makeFader(QWidget* desk, const FaderDescription& d) {
    // The description's properties go into a bag that the control reads during creation.
    PropertyBag bag;
    for (const auto& [key, value] : d.properties)
        bag.writeProperty(key, value);

    const ParsedName parsed = parseName(d.name);
    // Named and connected before the bag is read: reading it raises Scroll.
    const auto prepare = [this, desk, &d, &parsed](QWidget* w) {
        // The cast assumes that the ScrollerProgId control is a Scroller.
        auto* f = static_cast<Scroller*>(w);
        f->setObjectName(d.name);
        // On the desk at its place before the bag is read, so reading it sizes the track
        // and places the knob once, on the final geometry.
        f->setParent(desk);
        f->setGeometry(d.geometry);
        // Scroll's int16 argument is not passed on; these handlers take no value.
        const auto scroll = [this, f](const char* name, void (Lumivor::*h)()) {
            connect(f, &Scroller::Scroll, this,
                    [this, name, h](int16_t) { runHandler(name, [&] { (this->*h)(); }); });
        };
        const auto scrollIndexed = [this, f](int i, const char* name, void (Lumivor::*h)(std::int16_t)) {
            connect(f, &Scroller::Scroll, this,
                    [this, i, name, h](int16_t) { runHandler(name, [&] { (this->*h)(std::int16_t(i)); }); });
        };
        // Faders are told apart first by array name, then by plain name; Transfer is stored but
        // gets no handler.
        if (parsed.array == QLatin1String("BancoA")) {
            BancoA[parsed.index] = f;
            scrollIndexed(parsed.index, HANDLER(BancoA_Scroll));
        } else if (parsed.array == QLatin1String("BancoB")) {
            BancoB[parsed.index] = f;
            scrollIndexed(parsed.index, HANDLER(BancoB_Scroll));
        } else if (parsed.array == QLatin1String("SubM")) {
            SubM[parsed.index] = f;
            scrollIndexed(parsed.index, HANDLER(SubM_Scroll));
        } else if (d.name == QLatin1String("Master")) {
            Master = f;
            scroll(HANDLER(Master_Scroll));
        } else if (d.name == QLatin1String("MasterA")) {
            MasterA = f;
            scroll(HANDLER(MasterA_Scroll));
        } else if (d.name == QLatin1String("MasterB")) {
            MasterB = f;
            scroll(HANDLER(MasterB_Scroll));
        } else if (d.name == QLatin1String("RegMaster")) {
            RegMaster = f;
            scroll(HANDLER(RegMaster_Scroll));
        } else if (d.name == QLatin1String("FlashMaster")) {
            FlashMaster = f;
            scroll(HANDLER(FlashMaster_Scroll));
        } else if (d.name == QLatin1String("TransferNew")) {
            TransferNew = f;
            scroll(HANDLER(TransferNew_Scroll));
        } else if (d.name == QLatin1String("Transfer")) {
            Transfer = f; // display only
        } else if (d.name == QLatin1String("Tempor")) {
            Tempor = f;
            scroll(HANDLER(Tempor_Scroll));
        } else if (d.name == QLatin1String("Rate")) {
            Rate = f;
            scroll(HANDLER(Rate_Scroll));
        } else if (d.name == QLatin1String("Scroller1")) {
            Scroller1 = f;
            scroll(HANDLER(Scroller1_Scroll));
        } else {
            Q_ASSERT_X(false, "Lumivor::makeFader", "a fader without a place in the window");
        }
    };

    Scroller* f = nullptr;
    // Run as a handler, so Scroll handlers raised while the bag is read nest inside it and one
    // frame is published at the end. If creation throws, the exception is logged and f keeps the
    // value it had at that point.
    runHandler("creating a fader", [&] {
        f = static_cast<Scroller*>(tavrel::createControl(tavrel::ScrollerProgId, desk, bag, prepare));
        if (!f) return;
        // Reading the bag may fit the control to its knob along the way; give it its
        // track length back now, while the console state is still zero.
        if (f->size() != d.geometry.size()) f->setGeometry(d.geometry);
        // The control keeps the knob's breadth across the track; centre it on its place.
        QRect placed = f->geometry();
        // Example: a vertical fader placed at x 100 with width 20 has centre x 109; if the control
        // is 16 wide, moveLeft(101) centres it. A horizontal fader is centred by its top in the
        // same way.
        if (f->Direction() == Scroller::Vertical)
            placed.moveLeft(d.geometry.center().x() - placed.width() / 2);
        else
            placed.moveTop(d.geometry.center().y() - placed.height() / 2);
        f->move(placed.topLeft());
    });
    return f;
}
