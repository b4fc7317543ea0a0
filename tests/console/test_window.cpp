// The main window as a whole: its controls by name, their design properties,
// the construction of the faders, the key faces and the control events.

#include "console/keyfaces.h"
#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "console/twips.h"
#include "console/wheelcatcher.h"
#include "fader/scroller.h"
#include "platform/simulatedservices.h"
#include "tests/support/application.h"
#include "tests/support/printers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>

namespace {

// A console built on the simulated services, in a fresh working directory, never shown.
struct Window : ::testing::Test {
    platform::SimulatedServices sim;
    std::unique_ptr<Lumivor> console = std::make_unique<Lumivor>();

    template <typename T> T* find(const QString& name) const { return console->findChild<T*>(name); }
};

QString idx(const char* array, int i) {
    return QStringLiteral("%1(%2)").arg(array).arg(i);
}

// ---- Every control by its name ----------------------------------------------------------------

TEST_F(Window, EveryControlIsThereByItsName) {
    EXPECT_EQ(console->objectName(), "Lumivor");

    QStringList faders = {"Master",      "MasterA",  "MasterB", "RegMaster", "FlashMaster",
                          "TransferNew", "Transfer", "Tempor",  "Rate",      "Scroller1"};
    for (int i = 1; i <= 16; ++i)
        faders << idx("BancoA", i) << idx("BancoB", i);
    for (int i = 1; i <= 24; ++i)
        faders << idx("SubM", i);

    QStringList keys = {"OnOffBtn",     "Pan",        "Tilt",        "Solo",          "SottoMast",
                        "SinglePreset", "Go",         "BlOutBtn",    "PauseBtn",      "NextBtn",
                        "MemoTime",     "SubFlash",   "SubAll",      "SubReset",      "MemoModeBtn",
                        "Memo",         "MemReset",   "SSCommand9",  "MDelete",       "BankReset",
                        "SSCommand5",   "SSCommand6", "SSCommand10", "SSCommand3",    "SSCommand4",
                        "SSCommand7",   "SSCommand8", "SSCommand1",  "SSCommand1_10", "SSCommand2",
                        "SSCommand2_10"};
    for (int i = 1; i <= 32; ++i)
        keys << idx("AllLight", i);
    for (int i = 1; i <= 4; ++i)
        keys << idx("PageChoise", i);
    for (int i = 1; i <= 24; ++i)
        keys << idx("SubMCmd", i) << idx("PageBtn", i);
    for (int i = 1; i <= 9; ++i)
        keys << idx("ChaseBtn", i);

    QStringList legends = {"Label1",   "Label5",   "Label6", "Label7", "Label10",
                           "Label115", "Label116", "label9", "Text2",  idx("Label4", 0)};
    for (int i = 0; i <= 65; ++i)
        if (i != 14 && i != 31 && i != 38 && i != 53) legends << idx("Label2", i);
    for (int i = 1; i <= 4; ++i)
        legends << idx("Label3", i);
    for (int i = 0; i <= 9; ++i)
        legends << idx("Label8", i);
    for (int i = 1; i <= 32; ++i)
        legends << idx("EtichA", i);
    for (int i = 1; i <= 64; ++i)
        legends << idx("DMXValue", i);

    const QStringList timers = {"HiResTimer1",  "HiResTimer2",  "HiResTimer3",  "HiResTimer9",
                                "HiResTimer10", "HiResTimer11", "HiResTimer12", "HiResTimer14",
                                "HiResTimer16", "HiResTimer20", "ChaseTimer"};

    std::set<QString> seen;
    const auto once = [&seen](const QString& name) { EXPECT_TRUE(seen.insert(name).second) << name; };
    for (const QString& n : faders) {
        EXPECT_NE(find<Scroller>(n), nullptr) << n;
        once(n);
    }
    for (const QString& n : keys) {
        EXPECT_NE(find<PictureKey>(n), nullptr) << n;
        once(n);
    }
    for (const QString& n : legends) {
        EXPECT_NE(find<Legend>(n), nullptr) << n;
        once(n);
    }
    for (const QString& n : timers)
        EXPECT_NE(find<platform::HiResTimer>(n), nullptr) << n;
    EXPECT_NE(find<QPushButton>("Command1"), nullptr);
    EXPECT_TRUE(find<QPushButton>("Command1")->isHidden());
    EXPECT_NE(find<WheelCatcher>("WheelCatcher1"), nullptr);

    // The series of legends has gaps that never exist.
    for (int gap : {14, 31, 38, 53}) {
        EXPECT_EQ(find<QWidget>(idx("Label2", gap)), nullptr) << gap;
        EXPECT_EQ(console->Label2[gap], nullptr) << gap;
    }

    // Each name appears once on the desk: no two controls answer to one name.
    std::map<QString, int> count;
    for (QWidget* w : console->centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        ++count[w->objectName()];
    for (const auto& [name, n] : count)
        EXPECT_EQ(n, 1) << name;
}

TEST_F(Window, ControlArraysHoldTheirNamedElements) {
    // Arrays are indexed like the names, element 0 unused where the names start at 1.
    EXPECT_EQ(console->BancoA[0], nullptr);
    EXPECT_EQ(console->BancoA[7]->objectName(), "BancoA(7)");
    EXPECT_EQ(console->BancoB[16]->objectName(), "BancoB(16)");
    EXPECT_EQ(console->SubM[24]->objectName(), "SubM(24)");
    EXPECT_EQ(console->AllLight[32]->objectName(), "AllLight(32)");
    EXPECT_EQ(console->PageBtn[1]->objectName(), "PageBtn(1)");
    EXPECT_EQ(console->ChaseBtn[9]->objectName(), "ChaseBtn(9)");
    EXPECT_EQ(console->PageChoise[4]->objectName(), "PageChoise(4)");
    EXPECT_EQ(console->Label2[0]->objectName(), "Label2(0)");
    EXPECT_EQ(console->Label2[65]->objectName(), "Label2(65)");
    EXPECT_EQ(console->Label4[0]->objectName(), "Label4(0)");
    EXPECT_EQ(console->Label8[0]->objectName(), "Label8(0)");
    EXPECT_EQ(console->EtichA[17]->objectName(), "EtichA(17)");
    EXPECT_EQ(console->DMXValue[64]->objectName(), "DMXValue(64)");
    EXPECT_EQ(console->HiResTimer20->objectName(), "HiResTimer20");
    EXPECT_EQ(console->Tempor->objectName(), "Tempor");
}

// ---- Menus ------------------------------------------------------------------------------------

TEST_F(Window, MenusCarryTheirItemsAndCaptions) {
    struct Item {
        const char* menu;
        const char* name;
        const char* caption;
        bool checkable;
    };
    const Item items[] = {
        {"File", "Resetta", "&New Show", false},
        {"File", "LoadFile", "&Load Show", false},
        {"File", "SaveFile", "&Save Show", false},
        {"File", "SaveFileAs", "&Save Show As", false},
        {"File", "VaiVia", "&Exit", false},
        {"Edita", "Editasub", "&Submasters", false},
        {"Aud", "AudioEnable", "&Line In/Mic", true},
        {"Aud", "AudioEnable2", "&Load File", true},
        {"Interf", "Nessuna", "&None", false},
        {"Interf", "Ferrant", "&Ferrant USB", false},
        {"Interf", "Dravik", "&Dravik 64", false},
        {"Interf", "ManTessik", "&Manolator 256", false},
        {"Interf", "USB", "&Open DMX USB", false},
        {"Interf", "USB2", "&DMX Usb Pro (D2XX)", false},
        {"Interf", "Entteccs", "&DMX Usb Pro (VCP)", false},
        {"Interf", "Velleman", "&Velleman K8062", false},
        {"Dravik", "Ritardi1", "&Settings", false},
        {"Dravik", "PortaPar", "&LPT", false},
        {"PortaPar", "Par1", "&0278", true},
        {"PortaPar", "Par2", "&0378", true},
        {"PortaPar", "Par3", "&03BC", true},
        {"ManTessik", "Ritardi2", "&Settings", false},
        {"ManTessik", "PortaParB", "&LPT", false},
        {"PortaParB", "Par1B", "&0278", true},
        {"PortaParB", "Par2B", "&0378", true},
        {"PortaParB", "Par3B", "&03BC", true},
        {"Monitors", "BlueMon", "&Blue", true},
        {"Monitors", "GreenMon", "&Green", true},
        {"Monitors", "OrangeMon", "&Orange", true},
        {"Monitors", "RedMon", "&Red", true},
        {"Monitors", "YellowMon", "&Yellow", true},
        {"Valori", "Valori100", "&100", true},
        {"Valori", "Valori255", "&255", true},
        {"Reset", "ConsoleReset", "&Console", false},
    };
    for (const Item& it : items) {
        auto* menu = find<QMenu>(it.menu);
        ASSERT_NE(menu, nullptr) << it.menu;
        auto* action = find<QAction>(it.name);
        ASSERT_NE(action, nullptr) << it.name;
        EXPECT_TRUE(menu->actions().contains(action)) << it.name << " not in " << it.menu;
        EXPECT_EQ(action->text(), it.caption) << it.name;
        EXPECT_EQ(action->isCheckable(), it.checkable) << it.name;
    }
    const std::pair<const char*, const char*> tops[] = {
        {"File", "&File"},         {"Edita", "&Edit"},    {"Aud", "&Audio"},  {"Interf", "&Setup"},
        {"Monitors", "&Monitors"}, {"Valori", "&Values"}, {"Reset", "&Reset"}};
    for (const auto& [name, caption] : tops)
        EXPECT_EQ(find<QMenu>(name)->title(), caption) << name;
    // "&?" is an entry of the menu bar itself, without items.
    auto* about = find<QAction>("Informa");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "&?");
    EXPECT_EQ(about->menu(), nullptr);
}

TEST_F(Window, ChoosingAMenuItemLeavesTheCheckMarkToItsHandler) {
    // The handlers set the marks themselves; the menu must not flip them on the way.
    for (bool before : {false, true}) {
        console->Valori255->setChecked(before);
        console->Valori255->trigger();
        EXPECT_TRUE(console->Valori255->isChecked()); // its handler checks it
    }
}

// ---- Faders -------------------------------------------------------------------------------------

TEST_F(Window, FadersHaveTheirDesignRanges) {
    struct Range {
        QString name;
        Scroller::Dix direction;
        int min, max, value;
    };
    std::vector<Range> table = {
        {"Tempor", Scroller::Horisontal, 0, 900, 0},    {"Rate", Scroller::Horisontal, 1, 255, 1},
        {"Scroller1", Scroller::Horisontal, 1, 100, 1}, {"TransferNew", Scroller::Vertical, 0, 255, 0},
        {"Transfer", Scroller::Vertical, 0, 255, 0},    {"Master", Scroller::Vertical, 0, 255, 0},
        {"MasterA", Scroller::Vertical, 0, 255, 0},     {"MasterB", Scroller::Vertical, 0, 255, 0},
        {"RegMaster", Scroller::Vertical, 0, 255, 0},   {"FlashMaster", Scroller::Vertical, 0, 255, 0},
    };
    for (int i = 1; i <= 16; ++i) {
        table.push_back({idx("BancoA", i), Scroller::Vertical, 0, 255, 255});
        table.push_back({idx("BancoB", i), Scroller::Vertical, 0, 255, 255});
    }
    for (int i = 1; i <= 24; ++i)
        table.push_back({idx("SubM", i), Scroller::Vertical, 0, 255, 0});

    for (const Range& r : table) {
        auto* f = find<Scroller>(r.name);
        ASSERT_NE(f, nullptr) << r.name.toStdString();
        EXPECT_EQ(f->Direction(), r.direction) << r.name.toStdString();
        EXPECT_EQ(f->MinNumber(), r.min) << r.name.toStdString();
        EXPECT_EQ(f->Max(), r.max) << r.name.toStdString();
        EXPECT_EQ(f->Value(), r.value) << r.name.toStdString();
        EXPECT_TRUE(f->MenuEnabled()) << r.name.toStdString();
        // The track runs the length of the place it was given.
        if (r.direction == Scroller::Vertical)
            EXPECT_GT(f->height(), 150) << r.name.toStdString();
        else
            EXPECT_GT(f->width(), 150) << r.name.toStdString();
    }
}

TEST_F(Window, CreatingTheFadersIsHarmlessInTheStartState) {
    // Every fader raised Scroll while it was created, with all state zero: nothing was
    // shown, written, ended or ticked on the way, and nothing stayed locked.
    EXPECT_TRUE(sim.messageBoxes().shown().empty());
    EXPECT_TRUE(sim.fileDialogs().requests().empty());
    EXPECT_FALSE(sim.program().endRequested());
    EXPECT_TRUE(QDir(sim.workDir()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(sim.clock().now(), 0.0);
    EXPECT_EQ(console->FaderLock, 0);
    EXPECT_EQ(console->BusyLock, 0);
    // A second window is built the same way.
    EXPECT_NO_THROW(Lumivor another);
}

TEST_F(Window, WritingAFaderFromCodeRunsItsHandlerAtOnce) {
    // The connection is direct: the handler has run when the write returns, and a
    // repeated value raises the event again.
    QSignalSpy scrolled(console->BancoA[3], &Scroller::Scroll);
    console->BancoA[3]->letValue(100);
    console->BancoA[3]->letValue(100);
    EXPECT_EQ(scrolled.count(), 2);
}

TEST_F(Window, AHandlerFailureStopsAtItsEntryPoint) {
    bool after = false;
    EXPECT_NO_THROW(console->runHandler(
        "failing", [] { throw ScrollerError(2, "Value cannot be set bigger than Max !"); }));
    EXPECT_NO_THROW(console->runHandler("failing", [] { throw 42; }));
    console->runHandler("next", [&] { after = true; });
    EXPECT_TRUE(after);
}

// ---- Timers -------------------------------------------------------------------------------------

TEST_F(Window, TimersHaveTheirDesignIntervals) {
    struct Design {
        const char* name;
        double interval;
        bool enabled;
    };
    // The fade-time fader's handler ran while the faders were created (two-preset state):
    // it gave the A/B step timer its 1 ms interval for a time of 0.
    const Design table[] = {
        {"HiResTimer1", 0, false},    {"HiResTimer2", 0, true},    {"HiResTimer3", 1000, false},
        {"HiResTimer9", 50, false},   {"HiResTimer10", 50, false}, {"HiResTimer11", 1, false},
        {"HiResTimer12", 2000, true}, {"HiResTimer14", 60, true},  {"HiResTimer16", 20, true},
        {"HiResTimer20", 0, true},    {"ChaseTimer", 200, false},
    };
    for (const Design& d : table) {
        auto* t = find<platform::HiResTimer>(d.name);
        ASSERT_NE(t, nullptr) << d.name;
        EXPECT_EQ(t->interval(), d.interval) << d.name;
        EXPECT_EQ(t->isEnabled(), d.enabled) << d.name;
    }
    // The running ones tick on the console's clock.
    QSignalSpy monitor(console->HiResTimer16, &platform::HiResTimer::Timer);
    QSignalSpy output(console->HiResTimer20, &platform::HiResTimer::Timer);
    sim.clock().advance(100);
    EXPECT_EQ(monitor.count(), 5);
    EXPECT_EQ(output.count(), 0); // idle until an interface sets its period
}

// ---- Keys and key faces ------------------------------------------------------------------------

TEST_F(Window, KeysStartWithTheirDesignFaces) {
    for (int i = 1; i <= 32; ++i)
        EXPECT_EQ(console->AllLight[i]->Picture(), ChannelKeyOff) << i;
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(console->ChaseBtn[i]->Picture(), FrameOff) << i;
    for (PictureKey* k : {console->MDelete, console->BlOutBtn, console->NextBtn})
        EXPECT_EQ(k->Picture(), FrameOff) << k->objectName().toStdString();
    for (PictureKey* k : {console->Go, console->Pan, console->PageBtn[24], console->SubMCmd[1]})
        EXPECT_EQ(k->Picture(), LampOff) << k->objectName().toStdString();
    // The crossfader's handler ran while the faders were created: at its end it lights the preset-mode key.
    EXPECT_EQ(console->SinglePreset->Picture(), LampOn);
}

TEST_F(Window, KeyFacesRoundTripAndDiffer) {
    struct Face {
        KeyFace face;
        QSize size;
    };
    const Face faces[] = {
        {ChannelKeySub, {30, 30}},  {ChannelKeyOff, {30, 30}}, {ChannelKeyOn, {30, 30}},
        {LampOn, {30, 30}},         {LampOff, {30, 30}},       {LampFlash, {30, 30}},
        {ChannelKeyTilt, {30, 30}}, {FrameOn, {33, 33}},       {FrameOff, {33, 33}},
        {FrameRun, {33, 33}},       {FramePressed, {33, 32}},  {FrameRefused, {33, 32}},
        {ChannelKeyPan, {30, 30}},
    };
    PictureKey* key = console->Go;
    std::vector<QImage> pictures;
    for (const Face& f : faces) {
        ASSERT_TRUE(key->setProperty("Picture", int(f.face)));
        EXPECT_EQ(key->property("Picture").toInt(), f.face);
        EXPECT_EQ(key->Picture(), f.face);
        const QPixmap& picture = keyFacePicture(f.face);
        EXPECT_EQ(picture.size(), f.size) << f.face;
        EXPECT_EQ(&picture, &keyFacePicture(f.face)) << "drawn once per face";
        pictures.push_back(picture.toImage());
    }
    // Each face looks different from every other: the lamp or the body tells them apart.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << faces[i].face << " and " << faces[j].face;

    // A number without a picture shows nothing and harms nothing.
    EXPECT_FALSE(isKeyFace(112));
    EXPECT_TRUE(keyFacePicture(112).isNull());
    key->setPicture(112);
    EXPECT_FALSE(key->grab().isNull());
}

TEST_F(Window, KeyReportsPressReleaseAndClickInOrder) {
    PictureKey* key = console->SSCommand3;
    std::vector<QString> events;
    std::vector<std::int16_t> buttons;
    QObject::connect(key, &PictureKey::MouseDown, [&](std::int16_t b, std::int16_t, float, float) {
        events.push_back("down");
        buttons.push_back(b);
    });
    QObject::connect(key, &PictureKey::MouseUp, [&](std::int16_t b, std::int16_t, float, float) {
        events.push_back("up");
        buttons.push_back(b);
    });
    QObject::connect(key, &PictureKey::Click, [&] { events.push_back("click"); });

    QTest::mouseClick(key, Qt::LeftButton);
    EXPECT_EQ(events, (std::vector<QString>{"down", "up", "click"}));
    events.clear();
    QTest::mouseClick(key, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(events, (std::vector<QString>{"down", "up"})); // only the left button clicks
    EXPECT_EQ(buttons, (std::vector<std::int16_t>{1, 1, 2, 2}));

    // Released away from the key: no click.
    events.clear();
    QTest::mousePress(key, Qt::LeftButton);
    QTest::mouseRelease(key, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(events, (std::vector<QString>{"down", "up"}));

    // A disabled key takes no press at all (the pan and tilt keys without a joystick).
    events.clear();
    key->setEnabled(false);
    QTest::mouseClick(key, Qt::LeftButton);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(key->property("Enabled").toBool());
}

// ---- Legends -------------------------------------------------------------------------------------

TEST_F(Window, LegendsCarryTheirDesignCaptions) {
    const std::pair<QString, QString> captions[] = {
        {idx("Label2", 0), " A master"},
        {idx("Label2", 3), " subm master"},
        {idx("Label2", 5), " grand master"},
        {idx("Label2", 9), "  -1       chaser rate     +1    "},
        {idx("Label2", 11), " Link master"},
        {idx("Label2", 12), "-1      refresh rate     +1 "},
        {idx("Label2", 15), "manual presets"},
        {idx("Label2", 17), " A/B go"},
        {idx("Label2", 27), " black out"},
        {idx("Label2", 32), " doub. preset"},
        {idx("Label2", 42), "audio"},
        {idx("Label2", 46), " cross fader"},
        {idx("Label2", 47), "  subm next"},
        {idx("Label2", 50), "none"},
        {idx("Label2", 54), "none"},
        {idx("Label2", 56), "pause /stop"},
        {"Label115", "B rst"},
        {"Label116", " memo time"},
        {"Label10", "s.rst"},
        {"Label7", "L rst"},
        {idx("Label3", 3), "33-48"},
        {idx("Label3", 4), "49-64"},
        {idx("Label8", 1), "Ch. 1"},
        {idx("Label8", 9), "Ch. 9"},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(find<Legend>(name)->property("Caption").toString(), caption) << name.toStdString();
    // Label8(0) exists and is never shown; " Link master" waits for single-preset mode.
    EXPECT_FALSE(console->Label8[0]->property("Visible").toBool());
    EXPECT_FALSE(console->Label2[11]->property("Visible").toBool());
    EXPECT_TRUE(console->Label2[45]->property("Visible").toBool());
}

TEST_F(Window, LegendColoursAndVisibilityRoundTrip) {
    Legend* legend = console->Label2[17];
    legend->setForeColor(LegendOn);
    EXPECT_EQ(legend->property("ForeColor").value<QColor>(), QColor(255, 127, 0));
    ASSERT_TRUE(legend->setProperty("ForeColor", QColor(LegendLocked)));
    EXPECT_EQ(legend->ForeColor(), QColor(255, 0, 0));

    Legend* cell = console->DMXValue[1];
    EXPECT_EQ(cell->BackColor(), QColor(Qt::black));
    cell->setBackColor(QColor(255, 128, 0));
    EXPECT_EQ(cell->property("BackColor").value<QColor>(), QColor(255, 128, 0));

    // Visible answers for the design, also while the window has never been shown.
    ASSERT_FALSE(console->isVisible());
    EXPECT_TRUE(legend->property("Visible").toBool());
    legend->setProperty("Visible", false);
    EXPECT_FALSE(legend->Visible());
    EXPECT_TRUE(console->Transfer->isHidden());
    EXPECT_FALSE(console->TransferNew->isHidden());
}

TEST_F(Window, MonitorCellsReportTheirPressWithTheChannel) {
    // A press shows the cell's channel and level (percent by the cells' own rule: 200 is 78.4,
    // shown 79); the release clears the readout. Every cell's channel is in the wiring test.
    console->OutputLevels[37] = 200;
    console->OutputLevels[36] = 10;
    QTest::mousePress(console->DMXValue[37], Qt::LeftButton);
    EXPECT_EQ(console->Label2[43]->Caption(), "37");
    EXPECT_EQ(console->Label4[0]->Caption(), "79");
    QTest::mouseRelease(console->DMXValue[37], Qt::LeftButton);
    EXPECT_EQ(console->Label2[43]->Caption(), "");
    EXPECT_EQ(console->Label4[0]->Caption(), "");
}

// ---- Mouse wheel --------------------------------------------------------------------------------

// The wheel finds its fader by fixed rectangles in twips; every pixel of each fader
// must fall inside that fader's rectangle, and the pixels beside it outside.
TEST_F(Window, EveryWheelFaderLiesInsideItsZone) {
    struct Zone {
        QString fader;
        int left, top, bottom;
    };
    const auto column = [](int k) {
        return k <= 8 ? 315 + 480 * (k - 1) : k <= 16 ? 4455 + 480 * (k - 9) : 8595 + 480 * (k - 17);
    };
    std::vector<Zone> zones;
    for (int k = 1; k <= 16; ++k) {
        zones.push_back({idx("BancoA", k), column(k), 210, 2685});
        zones.push_back({idx("BancoB", k), column(k), 3420, 5895});
    }
    for (int k = 1; k <= 24; ++k)
        zones.push_back({idx("SubM", k), column(k), 6645, 9120});
    zones.push_back({"MasterA", 8595, 210, 2685});
    zones.push_back({"TransferNew", 9375, 210, 2685});
    zones.push_back({"Transfer", 9375, 210, 2685});
    zones.push_back({"MasterB", 8595, 3420, 5895});
    zones.push_back({"RegMaster", 13065, 6645, 9120});
    zones.push_back({"FlashMaster", 13845, 6645, 9120});
    zones.push_back({"Master", 14625, 6645, 9120});

    for (const Zone& z : zones) {
        const QRect r = find<Scroller>(z.fader)->geometry();
        const QPoint tl = pixelsToTwips(r.topLeft()), br = pixelsToTwips(r.bottomRight());
        EXPECT_GE(tl.x(), z.left) << z.fader.toStdString();
        EXPECT_LE(br.x(), z.left + 345) << z.fader.toStdString();
        EXPECT_GE(tl.y(), z.top) << z.fader.toStdString();
        EXPECT_LE(br.y(), z.bottom) << z.fader.toStdString();
    }
}

TEST_F(Window, WheelOverAFaderReportsRotationAndTwips) {
    QSignalSpy wheel(console->WheelCatcher1, &WheelCatcher::MouseWheel);
    Scroller* fader = console->BancoA[3];
    const QPointF centre(fader->width() / 2.0, fader->height() / 2.0);
    const auto roll = [&](int delta) {
        QWheelEvent event(centre, fader->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(fader, &event);
    };
    roll(240);
    roll(-120);
    roll(60); // half a notch waits for the other half
    roll(60);
    ASSERT_EQ(wheel.count(), 3);
    const QList<int> rotations = {wheel[0][1].toInt(), wheel[1][1].toInt(), wheel[2][1].toInt()};
    EXPECT_EQ(rotations, (QList<int>{2, -1, 1}));
    const int x = wheel[0][2].toInt(), y = wheel[0][3].toInt();
    EXPECT_GE(x, 1275);
    EXPECT_LE(x, 1620);
    EXPECT_GE(y, 210);
    EXPECT_LE(y, 2685);
    // The fader does not scroll by itself: the console moves it by the rotation counts
    // (255 - 2 + 1 - 1).
    EXPECT_EQ(fader->Value(), 253);
}

// ---- Public variables ---------------------------------------------------------------------------

TEST_F(Window, PublicVariablesAreTheConsolesOwnAndAWriteDoesNothingElse) {
    console->Form_Load();
    // What the handlers set is what the secondary windows read.
    QTest::mouseClick(console->PageBtn[7], Qt::LeftButton);
    QTest::mouseClick(console->SubMCmd[24], Qt::LeftButton);
    EXPECT_EQ(console->getActivePage(), 7);
    EXPECT_EQ(console->getActiveSubM(), 24);

    // A write stores the value and nothing else: no key, legend or timer follows it...
    console->letActivePage(3);
    console->letActiveSubM(2);
    console->letScelta(SceltaNone);
    EXPECT_EQ(console->PageBtn[7]->Picture(), LampOn);
    EXPECT_EQ(console->PageBtn[3]->Picture(), LampOff);
    EXPECT_EQ(console->SubMCmd[2]->Picture(), LampOff);
    EXPECT_EQ(console->Label6->Caption(), "7");
    EXPECT_EQ(console->Label2[54]->Caption(), "none");
    // ...and the next handler acts on the value written: Next steps on from submaster 2.
    QTest::mousePress(console->NextBtn, Qt::LeftButton);
    EXPECT_EQ(console->getActiveSubM(), 3);
    EXPECT_EQ(console->SubMCmd[3]->Picture(), LampOn);
}

// ---- Layout -------------------------------------------------------------------------------------

TEST_F(Window, DeskFitsAWideScreenAndNoControlsOverlap) {
    EXPECT_LE(console->width(), 1366);
    EXPECT_LE(console->height(), 768 - 40);
    // Keys and faders never cover one another (the two crossfaders share one place).
    std::vector<QWidget*> solid;
    for (QWidget* w : console->centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if ((qobject_cast<PictureKey*>(w) || qobject_cast<Scroller*>(w)) && w != console->Transfer)
            solid.push_back(w);
    for (std::size_t i = 0; i < solid.size(); ++i) {
        EXPECT_TRUE(console->centralWidget()->rect().contains(solid[i]->geometry()))
            << solid[i]->objectName().toStdString();
        for (std::size_t j = i + 1; j < solid.size(); ++j)
            EXPECT_FALSE(solid[i]->geometry().intersects(solid[j]->geometry()))
                << solid[i]->objectName().toStdString() << " / " << solid[j]->objectName().toStdString();
    }
    // The places that start-up puts four controls in are theirs from the start.
    EXPECT_EQ(console->Go->pos(), twipsToPixels(11340, 5490));
    EXPECT_EQ(console->SSCommand10->pos(), twipsToPixels(14220, 870));
    EXPECT_EQ(console->Label2[42]->pos(), twipsToPixels(14205, 1320));
    EXPECT_EQ(console->Label2[17]->x(), twipsToPixelsX(11350));
}

} // namespace
