#include "platform/eventpump.h"
#include "platform/hirestimer.h"
#include "platform/program.h"
#include "platform/simulatedservices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using platform::HiResTimer;

namespace {

struct VirtualTimers : ::testing::Test {
    platform::SimulatedServices sim;
    platform::VirtualClock& clock = sim.clock();

    // Counts the ticks of a timer.
    static std::shared_ptr<int> counter(HiResTimer& t) {
        auto n = std::make_shared<int>(0);
        QObject::connect(&t, &HiResTimer::Timer, [n] { ++*n; });
        return n;
    }
};

TEST_F(VirtualTimers, TicksPerSpanKeepTheAverageOfFractionalIntervals) {
    struct {
        double interval, span;
        int ticks;
    } const cases[] = {
        {0, 10000, 0},                       // interval 0 is idle
        {-5, 10000, 0},                      // so is a negative one
        {50, 1000, 20},                      //
        {1000.0 / 255, 1000, 255},           // a one-second fade step
        {1000.0 / 255, 256000.0 / 255, 256}, // a whole fade: 256 steps
        {900000.0 / 255, 900000.0 * 256 / 255, 256},
        {0.5, 10, 20},
        {7, 100, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval << " over " << c.span);
        HiResTimer t("t");
        t.setInterval(c.interval);
        auto n = counter(t);
        clock.advance(c.span);
        EXPECT_EQ(*n, c.ticks);
    }
}

TEST_F(VirtualTimers, DisabledTimerNeverFires) {
    HiResTimer t("t");
    t.setInterval(10);
    t.setEnabled(false);
    auto n = counter(t);
    clock.advance(1000);
    EXPECT_EQ(*n, 0);
    EXPECT_THROW(platform::waitForEvent(), std::runtime_error);
}

TEST_F(VirtualTimers, EnablingOrSettingTheIntervalRestartsThePeriod) {
    HiResTimer t("t");
    t.setInterval(10);
    std::vector<double> at;
    QObject::connect(&t, &HiResTimer::Timer, [&] { at.push_back(clock.now()); });

    clock.advance(7);
    t.setInterval(10); // same value, still a restart: next tick at 17
    clock.advance(12);
    t.setEnabled(true); // already enabled: no change, next tick at 27
    clock.advance(8);
    t.setEnabled(false);
    clock.advance(100);
    t.setEnabled(true); // restart at 127: next tick at 137
    clock.advance(10);
    EXPECT_EQ(at, (std::vector<double>{17, 27, 137}));
}

TEST_F(VirtualTimers, NewIntervalFromInsideTheHandlerAppliesFromTheNextTick) {
    HiResTimer t("t");
    t.setInterval(10);
    std::vector<double> at;
    QObject::connect(&t, &HiResTimer::Timer, [&] {
        at.push_back(clock.now());
        t.setInterval(5);
    });
    clock.advance(20);
    EXPECT_EQ(at, (std::vector<double>{10, 15, 20}));
}

TEST_F(VirtualTimers, DueTimersFireInTimeOrderAndTiesInCreationOrder) {
    HiResTimer a("a"), b("b"), c("c");
    b.setInterval(2);
    a.setInterval(3);
    c.setInterval(6);
    std::vector<std::pair<double, QString>> fired;
    for (HiResTimer* t : {&a, &b, &c})
        QObject::connect(t, &HiResTimer::Timer, [&, t] { fired.emplace_back(clock.now(), t->objectName()); });
    clock.advance(6);
    const std::vector<std::pair<double, QString>> expected{{2, "b"}, {3, "a"}, {4, "b"},
                                                           {6, "a"}, {6, "b"}, {6, "c"}};
    EXPECT_EQ(fired, expected);
}

TEST_F(VirtualTimers, TimerNeverReentersItsHandler) {
    HiResTimer slow("slow"), other("other");
    slow.setInterval(10);
    other.setInterval(10);
    int depth = 0, maxDepth = 0, slowTicks = 0;
    std::vector<double> otherAt;
    QObject::connect(&slow, &HiResTimer::Timer, [&] {
        ++slowTicks;
        maxDepth = std::max(maxDepth, ++depth);
        if (slowTicks == 1) clock.advance(35); // a long wait inside the handler
        --depth;
    });
    QObject::connect(&other, &HiResTimer::Timer, [&] { otherAt.push_back(clock.now()); });

    clock.runUntil(50);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(slowTicks, 2) << "the ticks at 20, 30 and 40 fell inside the handler and are dropped";
    EXPECT_EQ(otherAt, (std::vector<double>{10, 20, 30, 40, 50})) << "other timers keep running meanwhile";
}

TEST_F(VirtualTimers, IntervalReadsBackAsWholeMilliseconds) {
    HiResTimer t("t");
    const std::pair<double, int> cases[] = {{0, 0},   {1000.0 / 255, 4}, {19.6, 20},
                                            {2.5, 2}, {3.5, 4},          {5000, 5000}};
    for (const auto& [set, read] : cases) {
        t.setInterval(set);
        EXPECT_EQ(t.intervalMs(), read) << set;
        EXPECT_EQ(t.property("Interval").toDouble(), set);
    }
}

// The quiet test saves wake-ups on the machine's clock only; on a virtual clock
// a test sees every tick, as it always did.
TEST_F(VirtualTimers, EveryTickRunsWhateverTheQuietTestSays) {
    HiResTimer t("t");
    const auto ticks = counter(t);
    t.setQuietWhile([] { return true; });
    t.setInterval(10);
    clock.advance(100);
    EXPECT_EQ(*ticks, 10);
}

TEST(VirtualClockLifetime, TimerOutlivingItsClockStaysQuiet) {
    std::unique_ptr<HiResTimer> t;
    int ticks = 0;
    {
        platform::SimulatedServices sim;
        t = std::make_unique<HiResTimer>("t");
        QObject::connect(t.get(), &HiResTimer::Timer, [&] { ++ticks; });
        t->setInterval(10);
        sim.clock().advance(15);
        EXPECT_EQ(ticks, 1);
    }
    // Its clock is gone: it keeps its settings and never fires again, neither on the
    // clock of the next test nor on the machine's own.
    t->setInterval(5);
    t->setEnabled(false);
    t->setEnabled(true);
    EXPECT_EQ(t->interval(), 5);
    EXPECT_TRUE(t->isEnabled());
    platform::SimulatedServices next;
    next.clock().advance(100);
    QElapsedTimer real;
    real.start();
    while (real.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ticks, 1);
    t.reset();
}

// On the machine's clock: a timer whose thread was busy for several periods fires once for all
// of them and takes its period afresh from there, never a burst of stale ticks.
TEST(ProductionTimer, FarBehindItRestartsInsteadOfFiringABurst) {
    HiResTimer t("t");
    std::vector<double> at;
    QObject::connect(&t, &HiResTimer::Timer, [&] { at.push_back(platform::productionClock().now()); });
    t.setInterval(10);
    QThread::msleep(65); // six deadlines pass meanwhile
    const double free = platform::productionClock().now();
    QElapsedTimer waited;
    waited.start();
    while (at.size() < 2 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_GE(at.size(), 2u);
    // The first tick runs once the thread is free; however late that is, the
    // second waits a whole period from there, where stale ticks would follow
    // at once. (Measured from the moment the thread became free, not from the
    // first tick's handler, which a busy machine may run late.)
    EXPECT_GE(at[1] - free, 10.0 - 1e-3);
}

// A quiet timer on the machine's clock: no tick runs while its handlers would
// find nothing to do; once they would, the tick runs at the next moment the
// thread lets timers run, and the ticks go on from there.
// A production timer of 5 ms, quiet while `quiet` holds, counting its ticks.
struct QuietTimer {
    HiResTimer t{"t"};
    bool quiet = true;
    int ticks = 0;
    QuietTimer() {
        QObject::connect(&t, &HiResTimer::Timer, [this] { ++ticks; });
        t.setQuietWhile([this] { return quiet; });
        t.setInterval(5);
    }
};

TEST(ProductionTimer, AQuietTimerRunsNothingAndResumesAtTheNextYield) {
    QuietTimer timer;
    bool& quiet = timer.quiet;
    int& ticks = timer.ticks;
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(60);
    EXPECT_EQ(ticks, 0) << "nothing to do, no tick";

    // From the yield on it keeps its period: never more ticks than deadlines
    // since then, none of those it missed while quiet. (A busy machine may
    // let a period pass during the yield itself, and fewer pass afterwards.)
    const double resumed = platform::productionClock().now();
    const auto mostTicks = [&] {
        return 1 + static_cast<int>((platform::productionClock().now() - resumed) / 5 + 1e-3);
    };
    quiet = false;
    platform::yield();
    const int atYield = ticks;
    EXPECT_GE(atYield, 1) << "its deadline long past, it runs at the yield";
    EXPECT_LE(atYield, mostTicks()) << "a burst of the ticks missed while quiet";
    QElapsedTimer waited;
    waited.start();
    while (ticks < 3 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const int running = ticks;
    EXPECT_GE(running, 3) << "and ticks on while it has work";
    EXPECT_LE(running, mostTicks());

    quiet = true;
    QCoreApplication::processEvents();
    const int before = ticks;
    runFor(60);
    EXPECT_EQ(ticks, before);
}

// A quiet timer whose work appears in a handler, due already: it runs at the
// handler's yield before what the handler queued (a repaint of what it
// changed), so the two are painted as one.
TEST(ProductionTimer, AQuietTimerDueAtAYieldRunsBeforeWhatWasQueued) {
    QuietTimer timer;
    QThread::msleep(20); // its deadline passes, quietly

    timer.quiet = false;
    int ticksBeforeTheQueued = -1;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ticksBeforeTheQueued = timer.ticks; }, Qt::QueuedConnection);
    platform::yield();
    EXPECT_GE(ticksBeforeTheQueued, 1);
}

// Waiting loops, as the timed fades run them.
struct WaitingLoops : VirtualTimers {};

TEST_F(WaitingLoops, YieldRunsTheTicksThatAreDueNow) {
    HiResTimer first("first"), second("second");
    first.setInterval(10);
    second.setInterval(10);
    bool secondRanInsideYield = false;
    int secondTicks = 0;
    QObject::connect(&second, &HiResTimer::Timer, [&] { ++secondTicks; });
    QObject::connect(&first, &HiResTimer::Timer, [&] {
        platform::yield();
        secondRanInsideYield = secondTicks == 1;
    });
    clock.advance(10);
    EXPECT_TRUE(secondRanInsideYield);
    EXPECT_EQ(secondTicks, 1);
}

TEST_F(WaitingLoops, WaitForEventRunsAFadeToItsEnd) {
    HiResTimer step("step"), monitor("monitor");
    monitor.setInterval(20);
    step.setInterval(5000.0 / 255); // a 5 s fade
    int stepCount = 0;
    QObject::connect(&step, &HiResTimer::Timer, [&] { ++stepCount; });

    int passes = 0;
    while (stepCount < 256) {
        ++passes;
        platform::waitForEvent();
    }
    EXPECT_NEAR(clock.now(), 5000.0 * 256 / 255, 1e-6);
    EXPECT_GT(passes, 256) << "monitor ticks wake the loop as well";
}

TEST_F(WaitingLoops, WaitForEventFailsInsteadOfHanging) {
    EXPECT_THROW(platform::waitForEvent(), std::runtime_error);

    // The only timer is the one whose handler waits: its own ticks are dropped, so nothing would ever come.
    HiResTimer t("t");
    t.setInterval(10);
    bool threw = false;
    QObject::connect(&t, &HiResTimer::Timer, [&] {
        try {
            platform::waitForEvent();
        } catch (const std::runtime_error&) {
            threw = true;
        }
    });
    clock.advance(10);
    EXPECT_TRUE(threw);
}

TEST_F(WaitingLoops, AbortTokenLetsAWaitingLoopLeave) {
    struct {
        const char* name;
        void (*raise)();
    } const raisers[] = {
        {"console reset", [] { platform::abortToken().raise(); }},
        {"program end", [] { platform::endProgram(0); }},
    };
    for (const auto& r : raisers) {
        SCOPED_TRACE(r.name);
        HiResTimer monitor("monitor"), reset("reset");
        monitor.setInterval(20);
        reset.setInterval(500);
        QObject::connect(&reset, &HiResTimer::Timer, r.raise);
        const double start = clock.now();

        const int stepCount = 0; // its step timer was stopped: the counter never moves
        platform::AbortWatch abort;
        while (stepCount < 256 && !abort.raised())
            platform::waitForEvent();
        EXPECT_DOUBLE_EQ(clock.now() - start, 500);
    }
    EXPECT_EQ(sim.program().requestCount(), 1);
    EXPECT_EQ(sim.program().exitCode(), 0);
}

} // namespace
