// The parallel-port interfaces: the frame on the port registers, the address
// menus and the timing window.

#include "console_fixture.h"

#include "console/picturekey.h"
#include "output/timingwindow.h"

#include <QAction>
#include <QColor>

using namespace testing_output;
using platform::lpt::PortEvent;

namespace {

struct Parallel : ConsoleTest {
    // What one frame of n bytes must put on the port at base, with the waits.
    std::vector<PortEvent> frame(std::uint16_t base, int n, int dataWait, int strobeWait) {
        // Each byte takes three writes: the level on the data register at base, then the control
        // register at base+2 pulled to 0 and back to 1, with the data wait and two strobe waits
        // between. One more write of 1 to the control register ends the frame, so n=65 gives
        // 65*3+1 = 196 writes.
        std::vector<PortEvent> events;
        for (int i = 1; i <= n; ++i) {
            // Levels are read from index 1 up to n, so OutputLevels[0] never appears in a frame.
            events.push_back(PortEvent::write(base, console->OutputLevels[std::size_t(i)]));
            events.push_back(PortEvent::wait(dataWait));
            events.push_back(PortEvent::write(std::uint16_t(base + 2), 0));
            events.push_back(PortEvent::wait(strobeWait));
            events.push_back(PortEvent::write(std::uint16_t(base + 2), 1));
            events.push_back(PortEvent::wait(strobeWait));
        }
        events.push_back(PortEvent::write(std::uint16_t(base + 2), 1));
        return events;
    }
};

// Each interface is chosen through its own click handler: one sends 65 bytes and the other 257,
// and 257*3+1 = 772 writes.
TEST_F(Parallel, OneTickClocksOneFrameOfEachSize) {
    struct Case {
        bool manolator;
        int bytes;
        std::size_t writes;
    };
    const Case cases[] = {{false, 65, 196}, {true, 257, 772}};
    // Only levels 1 to 64 get set, each to a distinct value (c*3), so bytes out of place would
    // change the expected sequence.
    for (int c = 1; c <= 64; ++c)
        console->OutputLevels[std::size_t(c)] = std::uint8_t(c * 3);
    // Both counts at 1 make every data and strobe wait in the expected frame equal 1.
    console->Primo = 1;
    console->Secondo = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        c.manolator ? console->ManTessik_Click() : console->Dravik_Click();
        // Clearing first leaves only what the clock advance itself clocks out.
        lpt.port().clear();
        sim.clock().advance(70);
        EXPECT_EQ(lpt.port().writes().size(), c.writes);
        // The default port base is 0x378 unless a menu picks another.
        EXPECT_EQ(lpt.port().events(), frame(0x378, c.bytes, 1, 1));
    }
}

// Primo sets the data wait and Secondo the strobe wait, each held to 1..900.
TEST_F(Parallel, TheCountsSetTheWaitsAndStayWithinTheirRange) {
    struct Case {
        std::int16_t primo, secondo;
        int dataWait, strobeWait;
    };
    // Out-of-range counts clamp: Primo 0 or -3 gives a wait of 1, and Secondo 5000 or 32767 gives
    // 900.
    const Case cases[] = {{50, 20, 50, 20}, {900, 1, 900, 1}, {0, 5000, 1, 900}, {-3, 32767, 1, 900}};
    console->Dravik_Click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primo);
        console->Primo = c.primo;
        console->Secondo = c.secondo;
        lpt.port().clear();
        // Called directly so the frame runs without the clock.
        console->LptFrame(65);
        EXPECT_EQ(lpt.port().events(), frame(0x378, 65, c.dataWait, c.strobeWait));
    }
}

TEST_F(Parallel, OnlyAChosenPortAddressIsWritten) {
    console->Dravik_Click();
    // None of these number and base pairs matches an address the menus set (1 with 0x278, 2 with
    // 0x378, 3 with 0x3BC), and none may reach the port.
    const std::pair<std::uint8_t, std::int16_t> unknown[] = {{0, 0}, {7, 0x378}, {2, 0x3F8}};
    for (const auto& [number, base] : unknown) {
        console->LptNumber = number;
        console->LptBase = base;
        console->LptFrame(65);
    }
    EXPECT_TRUE(lpt.port().events().empty());
}

// Either menu's item k sets the same number and base, checks item k in both menus, and stores the
// number as settings entry 2.
TEST_F(Parallel, TheAddressMenusChooseOnePortForBothInterfaces) {
    struct Case {
        void (Lumivor::*handler)();
        std::uint8_t number;
        std::int16_t base;
    };
    const Case cases[] = {
        {&Lumivor::Par1_Click, 1, 0x278},  {&Lumivor::Par2_Click, 2, 0x378},
        {&Lumivor::Par3_Click, 3, 0x3BC},  {&Lumivor::Par1B_Click, 1, 0x278},
        {&Lumivor::Par2B_Click, 2, 0x378}, {&Lumivor::Par3B_Click, 3, 0x3BC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.base));
        // Settings are cleared per case so entry 2 reflects only this handler.
        removeSettings();
        (console.get()->*c.handler)();
        EXPECT_EQ(console->LptBase, c.base);
        EXPECT_EQ(console->LptNumber, c.number);
        // Both groups are read after the click, so a handler must update the other interface's
        // menu too.
        QAction* const dravik[] = {console->Par1, console->Par2, console->Par3};
        QAction* const manolator[] = {console->Par1B, console->Par2B, console->Par3B};
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(dravik[k - 1]->isChecked(), k == c.number) << k;
            EXPECT_EQ(manolator[k - 1]->isChecked(), k == c.number) << k;
        }
        EXPECT_EQ(settings().value(2).toInt(), c.number);
    }
    // Both interfaces then clock into the chosen port.
    console->ManTessik_Click();
    lpt.port().clear();
    console->LptFrame(1);
    // The first write of a frame is the data byte at the base address.
    EXPECT_EQ(lpt.port().writes().at(0).first, 0x3BC);
}

// ---- The timing window ------------------------------------------------------------------------------

TEST_F(Parallel, OpeningTheWindowShowsTheCountsAndStoresThem) {
    // The three counts are set before the window opens, so its faders and labels must load them.
    console->Primo = 50;
    console->Secondo = 20;
    console->Terzo = 50;
    console->Ritardi1_Click();
    RitardiPar* w = console->RitardiParForm;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Settings");
    EXPECT_EQ(w->Scroller1->Value(), 50);
    EXPECT_EQ(w->Scroller2->Value(), 20);
    EXPECT_EQ(w->Scroller3->Value(), 50);
    EXPECT_EQ(w->Label1->Caption(), "50");
    EXPECT_EQ(w->Label2->Caption(), "20");
    EXPECT_EQ(w->Label3->Caption(), "50");
    EXPECT_EQ(w->Label5[6]->Caption(), "data present");
    EXPECT_EQ(w->Label5[1]->Caption(), "start/clock");
    EXPECT_EQ(w->Label5[2]->Caption(), "store upload scene");
    EXPECT_EQ(w->Label5[0]->Caption(), "ok");
    // Settings entries 3 to 5 hold the three counts as text, in order.
    const QStringList stored = settings();
    EXPECT_EQ(stored.mid(3, 3), (QStringList{"50", "20", "50"}));

    // One window: the other menu item only brings it to the front.
    removeSettings();
    // With settings removed, an empty result shows that bringing the window forward stores
    // nothing.
    console->Ritardi2_Click();
    EXPECT_EQ(console->RitardiParForm, w);
    EXPECT_EQ(console->findChildren<RitardiPar*>().size(), 1);
    EXPECT_TRUE(settings().isEmpty());
}

// Loading clamps each count to 1..900 and writes the clamped value back into the count, not just
// the fader.
TEST_F(Parallel, CountsFromOutsideTheRangeReachTheFadersClamped) {
    console->Primo = 0;
    console->Secondo = 5000;
    console->Terzo = -7;
    console->Ritardi1_Click();
    RitardiPar* w = console->RitardiParForm;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Scroller1->Value(), 1);
    EXPECT_EQ(w->Scroller2->Value(), 900);
    EXPECT_EQ(w->Scroller3->Value(), 1);
    EXPECT_EQ(console->Primo, 1);
    EXPECT_EQ(console->Secondo, 900);
    EXPECT_EQ(console->Terzo, 1);
}

TEST_F(Parallel, EachFaderSetsItsCountAndTheSettings) {
    console->Primo = 50;
    console->Secondo = 20;
    console->Terzo = 50;
    console->Ritardi1_Click();
    RitardiPar* w = console->RitardiParForm;
    ASSERT_NE(w, nullptr);

    // letValue moves a fader as if by hand, updating its count, its label and the stored settings.
    w->Scroller1->letValue(7);
    w->Scroller2->letValue(8);
    w->Scroller3->letValue(900);
    EXPECT_EQ(console->Primo, 7);
    EXPECT_EQ(console->Secondo, 8);
    EXPECT_EQ(console->Terzo, 900);
    EXPECT_EQ(w->Label3->Caption(), "900");
    EXPECT_EQ(settings().mid(3, 3), (QStringList{"7", "8", "900"}));
    // The third count drives no frame.
    EXPECT_TRUE(lpt.port().events().empty());
}

// Pressing the ok key lights its lamp, turns its label orange and hides the window at once;
// releasing it restores the lamp and the grey label.
TEST_F(Parallel, TheOkKeyClosesTheWindow) {
    console->Ritardi1_Click();
    QPointer<RitardiPar> w = console->RitardiParForm;
    ASSERT_FALSE(w.isNull());
    w->Chiudi_MouseDown(1, 0, 0, 0);
    EXPECT_EQ(w->Chiudi->Picture(), LampOn);
    EXPECT_EQ(w->Label5[0]->ForeColor(), QColor(255, 127, 0));
    EXPECT_FALSE(w->isVisible());
    w->Chiudi_MouseUp(1, 0, 0, 0);
    EXPECT_EQ(w->Chiudi->Picture(), LampOff);
    EXPECT_EQ(w->Label5[0]->ForeColor(), QColor(188, 188, 188));

    // Closed windows go away; the menu opens a fresh one that loads the counts again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Hiding the window also schedules its deletion, so once deferred deletes run the guarded
    // pointer is null.
    EXPECT_TRUE(w.isNull());
    // Reopening after deletion has to create a new window rather than reuse a dangling one.
    console->Ritardi2_Click();
    EXPECT_FALSE(console->RitardiParForm.isNull());
}

} // namespace
