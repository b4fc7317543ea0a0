// The output tick on a thread of its own, in real time: frames keep coming
// while the window is held, each carries the levels of one moment, none
// reaches a device between its closing and its next opening, and a device
// failure is shown on the user-interface thread, once.
//
// Everything the output thread touches of a simulated device it touches with
// the device lock held, so the tests read the devices under that lock too.

#include "console_fixture.h"

#include "output/devicelock.h"
#include "output/outputthread.h"
#include "platform/eventpump.h"
#include "platform/program.h"
#include "platform/services.h"

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

using namespace testing_output;
using Call = platform::k8062::Call;

namespace {

// Records every box with the thread that showed it.
class RecordingBoxes final : public platform::MessageBoxes {
public:
    platform::MsgResult show(const platform::MessageBoxRequest& request) override {
        shown.push_back({request.text, QThread::currentThread()});
        return platform::MsgResult::OK;
    }
    struct Shown {
        QString text;
        QThread* thread;
    };
    std::vector<Shown> shown;
};

// The production clock and event pump, so the ticks run on their thread;
// boxes, dialogs and program end scripted; a fresh working directory.
class RealTimeServices {
public:
    RealTimeServices()
        : previousDir_(QDir::currentPath()),
          set_(platform::productionClock(), platform::productionEventPump(), abort_, boxes, dialogs_,
               program_, platform::productionWorkingDirectory()) {
        QDir::setCurrent(dir_.path());
        previous_ = platform::installServices(&set_);
    }
    ~RealTimeServices() {
        platform::installServices(previous_);
        QDir::setCurrent(previousDir_);
    }
    RecordingBoxes boxes;

private:
    QTemporaryDir dir_;
    QString previousDir_;
    platform::AbortToken abort_;
    platform::SimulatedFileDialogs dialogs_;
    platform::SimulatedProgram program_;
    platform::Services set_;
    platform::Services* previous_ = nullptr;
};

struct OutputThread : ::testing::Test {

    RealTimeServices services;
    platform::k8062::ScopedSimulation k8062;
    platform::lpt::ScopedSimulation lpt;
    platform::ftdi::ScopedSimulation ftdi;
    std::unique_ptr<Lumivor> console;

    OutputThread() { fresh(); }
    ~OutputThread() override { fresh(false); }

    // A new console; the Open DMX USB driver's state outlives consoles, so it is left closed.
    void fresh(bool another = true) {
        console.reset();
        if (OpenDmxIsOpen) OpenDmxClose();
        if (!another) return;
        console = std::make_unique<Lumivor>();
        console->SettingsFileName = QStringLiteral("MemoFile");
        console->LptNumber = 2;
        console->LptBase = 0x378;
    }

    // The user-interface thread runs its events for ms, as the message loop does.
    static void runEvents(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Runs events until done() or the time is up; done() is looked at every few ms.
    static bool runEventsUntil(const std::function<bool()>& done, int limitMs = 3000) {
        for (int waited = 0; waited < limitMs; waited += 5) {
            if (done()) return true;
            runEvents(5);
        }
        return done();
    }
    // A handler of the console, as its control runs it.
    void handler(const std::function<void()>& body) { console->runHandler("test handler", body); }

    std::vector<Call> k8062Calls() {
        output::DeviceLock::Hold devices;
        return k8062.device().calls();
    }
    // The levels of every K8062 frame: 64 SetData calls, channels 1..64 in order.
    std::vector<std::vector<int>> k8062Frames() {
        std::vector<std::vector<int>> frames;
        for (const Call& c : k8062Calls()) {
            if (c.kind != Call::Kind::Data) continue;
            if (c.first == 1) frames.emplace_back();
            if (!frames.empty()) frames.back().push_back(c.second);
        }
        return frames;
    }
    std::vector<QString> boxesAfter(std::size_t first) {
        std::vector<QString> texts;
        for (std::size_t i = first; i < services.boxes.shown.size(); ++i)
            texts.push_back(services.boxes.shown[i].text);
        return texts;
    }
};

TEST_F(OutputThread, FramesKeepTheirPeriodWhileTheWindowIsHeld) {
    console->Velleman->trigger(); // 40 ms
    ASSERT_TRUE(console->Output->threaded());
    handler([&] {
        for (int c = 1; c <= ChannelCount; ++c)
            console->OutputLevels[std::size_t(c)] = 7;
    });
    runEvents(100);

    const std::size_t before = k8062Frames().size();
    // A handler that holds the user-interface thread for 400 ms.
    handler([] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    const auto frames = k8062Frames();
    // Ten periods; a busy machine may cost a few of them, never all.
    EXPECT_GE(frames.size() - before, 5u);
    EXPECT_EQ(frames.back(), std::vector<int>(ChannelCount, 7));
}

TEST_F(OutputThread, AFrameCarriesTheLevelsOfOneMoment) {
    console->Velleman->trigger();
    console->Scroller1->letValue(1); // a frame every millisecond
    // Handler after handler rewrites all 64 channels with one level, for 300 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (int level = 0; std::chrono::steady_clock::now() < until; ++level) {
        handler([&] {
            for (int c = 1; c <= ChannelCount; ++c)
                console->OutputLevels[std::size_t(c)] = std::uint8_t(level);
        });
    }
    console->Nessuna->trigger();

    const auto frames = k8062Frames();
    std::set<int> seen;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        seen.insert(frames[i][0]);
        if (frames[i] != std::vector<int>(ChannelCount, frames[i][0])) {
            ADD_FAILURE() << "frame " << i << " mixes two moments: " << ::testing::PrintToString(frames[i]);
            break;
        }
    }
    EXPECT_GE(frames.size(), 20u);
    EXPECT_GE(seen.size(), 5u) << "the frames followed the levels";
}

TEST_F(OutputThread, NoFrameReachesTheK8062BetweenItsStopAndItsNextStart) {
    // Away and back again, by every way that stops it, with a frame every millisecond.
    for (int round = 0; round < 12; ++round) {
        console->Velleman->trigger();
        console->Scroller1->letValue(1);
        runEvents(5);
        if (round % 3 == 0) console->Nessuna->trigger();
        if (round % 3 == 1) handler([&] { console->Dravik_Click(); });
        if (round % 3 == 2) handler([&] { console->ManTessik_Click(); });
        runEvents(5);
    }
    console->Nessuna->trigger();

    bool running = false;
    int frames = 0;
    for (const Call& c : k8062Calls()) {
        if (c.kind == Call::Kind::Start) running = true;
        if (c.kind == Call::Kind::Stop) running = false;
        if (c.kind != Call::Kind::Data) continue;
        ASSERT_TRUE(running) << "SetData(" << c.first << ", " << c.second << ") to a stopped K8062";
        frames += c.first == 1;
    }
    EXPECT_GE(frames, 6);
}

// A device that fails at every frame: its messages reach the user-interface
// thread, once each, and what the console does about it happens there.
TEST_F(OutputThread, AFailingDeviceIsReportedOnTheUserInterfaceThreadOnce) {
    struct Case {
        const char* name;
        std::function<void()> choose;  // selects the interface, whose opening works
        std::function<void()> breakIt; // from now on every write fails
        std::vector<QString> reported;
        std::uint8_t sceltaAfter;
    };
    output::ScopedFerrantLibrary missing{QStringList{QStringLiteral("/nonexistent/libquorvex.so")}};
    auto failWrites = [this] { ftdi.bus().device(0).failCall("FT_Write", platform::FT_IO_ERROR, -1); };
    const Case cases[] = {
        {"Open DMX USB",
         [this] { console->USB->trigger(); },
         failWrites,
         {"Write Start Code Failed!", "Write DMX Failed!"},
         SceltaOpenDmx},
        {"DMX USB Pro (D2XX)", [this] { console->USB2->trigger(); }, failWrites, {"Closed 1"}, SceltaPro},
        {"Ferrant USB without its library",
         [this] { console->Ferrant->trigger(); },
         [] {},
         {"Cannot load libquorvex.so"},
         SceltaNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ftdi.bus().reset();
        ftdi.bus().addProWidget();
        c.choose();
        const std::size_t first = services.boxes.shown.size();
        {
            output::DeviceLock::Hold devices;
            c.breakIt();
        }
        ASSERT_TRUE(runEventsUntil([&] { return boxesAfter(first).size() >= c.reported.size(); }));
        runEvents(300); // several more failing periods

        const auto shown = boxesAfter(first);
        ASSERT_EQ(shown.size(), c.reported.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i].startsWith(c.reported[i])) << shown[i].toStdString();
        for (std::size_t i = first; i < services.boxes.shown.size(); ++i)
            EXPECT_EQ(services.boxes.shown[i].thread, QThread::currentThread());
        EXPECT_EQ(console->Scelta, c.sceltaAfter);
    }
}

// The program's end closes the device; no frame follows the closing.
TEST_F(OutputThread, NoFrameFollowsTheClosingAtTheEnd) {
    console->Velleman->trigger();
    console->Scroller1->letValue(1);
    runEvents(20);
    console->VaiVia->trigger();
    runEvents(50);
    const auto calls = k8062Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, Call::Kind::Stop);
}

} // namespace
