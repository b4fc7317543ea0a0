// What the window shows. Legends draw their captions exactly as Qt's own text
// drawing does, though they keep their layout between repaints; after any
// change only the changed controls repaint, and the window then shows what a
// full repaint would draw. The DMX monitor, which on the machine's clock
// wakes nobody while its cells are up to date, still shows every change.

#include "console_desk.h"

#include "fader/scroller.h"
#include "platform/eventpump.h"
#include "platform/services.h"
#include "tests/support/realtime.h"
#include "tests/support/windowgrab.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

using namespace consoletest;

// The legend as its paint event draws it, on a transparent image.
QImage drawn(Legend& l) {
    QImage img(l.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    l.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    return img;
}

// The same caption drawn by QPainter::drawText in the legend's rectangle.
QImage drawnByQt(const Legend& l) {
    QImage img(l.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    if (l.BackColor().isValid()) p.fillRect(img.rect(), l.BackColor());
    p.setPen(l.ForeColor());
    p.setFont(l.font());
    p.drawText(img.rect(), int(l.alignment()) | Qt::TextWordWrap, l.Caption());
    return img;
}

TEST_F(ConsoleDesk, LegendsDrawTheirCaptionsAsQtDrawsText) {
    const QString captions[] = {"", "0", "100", "GND", " cross fader", "two\nlines",
                                "a caption long enough to wrap over the lines of any legend"};
    int legends = 0;
    for (Legend* l : w.findChildren<Legend*>()) {
        ++legends;
        const QString own = l->Caption();
        for (const QString& caption : captions) {
            l->setCaption(caption);
            // A colour change alone draws with the layout already made.
            for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 180, 60)}) {
                l->setForeColor(colour);
                ASSERT_EQ(drawn(*l), drawnByQt(*l)) << l->objectName().toStdString() << " '"
                                                     << caption.toStdString() << "'";
            }
        }
        l->setCaption(own);
        ASSERT_EQ(drawn(*l), drawnByQt(*l)) << l->objectName().toStdString();
    }
    EXPECT_GT(legends, 100);

    // The layout follows the size, the font and the alignment.
    Legend* l = w.Label2[46];
    l->setCaption("cross fader");
    const auto same = [&](const char* after) { EXPECT_EQ(drawn(*l), drawnByQt(*l)) << after; };
    same("as it stands"); // laid out: each change below must lay it out again
    l->resize(200, 40);
    same("a wider, taller legend");
    QFont bigger = l->font();
    bigger.setPixelSize(17);
    l->setFont(bigger);
    same("a bigger font");
    l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    same("left and bottom");
    l->setAlignment(Qt::AlignCenter);
    same("centred");
    l->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    same("right and bottom");
}

// ---- The shown window -------------------------------------------------------------------

// The window as the screen shows it once the pending repaints are done.
QImage shown(QWidget& window) {
    QApplication::processEvents();
    QApplication::processEvents();
    return shownOnScreen(window);
}

// Clicks a fader's track at a fraction of its length from the top.
void clickTrack(Scroller* f, double along) {
    QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier,
                      QPoint(f->width() / 2, static_cast<int>(f->height() * along)));
}

TEST_F(ConsoleDesk, AfterEachChangeTheWindowShowsWhatAFullRepaintDraws) {
    w.Form_Load();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    sim.clock().advance(100);
    ASSERT_EQ(shown(w), fullyRepainted(w)) << "the first paint";

    struct Step {
        const char* what;
        std::function<void()> act;
    } const steps[] = {
        {"a bank fader moved", [&] { clickTrack(w.BancoA[1], 0.1); }},
        {"the monitor showed it", [&] { sim.clock().advance(20); }},
        {"the crossfader moved", [&] { clickTrack(w.TransferNew, 0.5); }},
        {"the interface chosen", [&] { w.Velleman->trigger(); }},
        {"the blinker ticked", [&] { sim.clock().advance(250); }},
        {"the synchroniser ticked", [&] { sim.clock().advance(60); }},
        {"the grand master moved", [&] { clickTrack(w.Master, 0.7); }},
        {"the readout cleared", [&] { sim.clock().advance(2000); }},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(shown(w), fullyRepainted(w)) << s.what;
    }
}

// Counts the paint events of the widgets it watches.
class PaintCount final : public QObject {
public:
    explicit PaintCount(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A fader's track and a legend with a solid back colour cover their area: what
// changes in them repaints them alone, not the desk behind (the synchroniser
// writes faders and the monitor colours its cells many times a second).
TEST_F(ConsoleDesk, AFaderOrASolidLegendRepaintsWithoutTheDeskBehindIt) {
    w.Form_Load();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    {
        // The first paints of the window are over once a pass paints nothing.
        PaintCount desk(w.BancoA[1]->parentWidget());
        for (int passes = 0; passes < 100 && (passes == 0 || desk.paints > 0); ++passes) {
            desk.paints = 0;
            shown(w);
        }
        ASSERT_EQ(desk.paints, 0);
    }
    struct Change {
        const char* what;
        QWidget* control;
        std::function<void()> act;
    } const changes[] = {
        {"a bank fader's knob moved", w.BancoA[1], [&] { w.BancoA[1]->letValue(100); }},
        {"a monitor cell's colour changed", w.DMXValue[1],
         [&] { w.DMXValue[1]->setBackColor(QColor(0, 90, 0)); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        PaintCount desk(c.control->parentWidget());
        PaintCount control(c.control);
        c.act();
        shown(w);
        EXPECT_GT(control.paints, 0);
        EXPECT_EQ(desk.paints, 0);
    }
}

// ---- The monitor on the machine's clock ------------------------------------------------------

// Runs the event loop until done() holds or limitMs have passed.
bool runUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

TEST(MonitorOnTheMachinesClock, ShowsEveryChangeAndTicksOnlyForOne) {
    platform::SimulatedMessageBoxes boxes;
    RealTimeServices realTime(boxes);
    Lumivor w;
    w.Form_Load();
    QSignalSpy ticks(w.HiResTimer16, &platform::HiResTimer::Timer);
    const auto cell = [&] { return w.DMXValue[1]->BackColor(); };
    const auto green = [](int l) { return QColor(0, l, 0); };
    const auto orange = [](int l) { return QColor(l, static_cast<int>(std::nearbyint(l / 2.0)), 0); };
    ASSERT_EQ(w.MonitorColour, 3) << "green, as the settings start";

    // Channel 1 up with its bank fader: the cell follows within a few monitor periods.
    w.BancoA[1]->letValue(0);
    const int level = w.OutputLevels[1];
    ASSERT_GT(level, 0);
    EXPECT_TRUE(runUntil([&] { return cell() == green(level); }, 2000)) << "the cell shows the new level";

    // Nothing changes: once the cells show the levels as they stand, no tick runs.
    ASSERT_TRUE(runUntil([&] { return w.MonitorUpToDate(); }, 2000));
    ticks.clear();
    runUntil([] { return false; }, 200);
    EXPECT_EQ(ticks.count(), 0) << "an up-to-date monitor wakes nobody";

    // A change made while the loop waited (a handler's), and a new colour scheme, show again.
    w.BancoA[1]->letValue(128);
    const int lower = w.OutputLevels[1];
    ASSERT_NE(lower, level);
    EXPECT_TRUE(runUntil([&] { return cell() == green(lower); }, 2000));
    w.OrangeMon->trigger();
    EXPECT_TRUE(runUntil([&] { return cell() == orange(lower); }, 2000)) << "the scheme changed";
}

} // namespace
