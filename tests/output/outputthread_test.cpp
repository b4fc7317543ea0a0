// The output tick on a thread of its own, in real time, for every interface:
// frames keep coming while the window is held; each frame carries the levels
// of one moment, whole where the device receives it, and after a level change
// no older moment comes again; no tick reaches a device that was stopped or is
// in the middle of its opening or closing; a device failure reaches the
// user-interface thread in one box at a time, and what the console does about
// it waits while a step list holds the operator's input.
//
// Everything the output thread touches of a simulated device it touches with
// the device lock held, so the tests read the devices under that lock too.

#include "console_fixture.h"

#include "output/devicelock.h"
#include "output/outputthread.h"
#include "platform/eventpump.h"
#include "platform/k8062_device.h"
#include "platform/services.h"
#include "tests/support/k8062frames.h"
#include "tests/support/realtime.h"

#include <QEventLoop>
#include <QMenu>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace testing_output;
using namespace std::chrono_literals;
using Call = platform::k8062::Call;
using Frames = std::vector<std::vector<int>>;

namespace {

// Records every box with the thread that showed it. A box runs, before it
// closes (which may run the message loop, as a real box does), the hook of
// its text and then nextOpen, each once; asEachOpens runs as every box opens.
// The deepest nesting of boxes is kept.
class RecordingBoxes final : public platform::MessageBoxes {
public:
    platform::MsgResult show(const platform::MessageBoxRequest& request) override {
        shown.push_back({request.text, QThread::currentThread()});
        if (asEachOpens) asEachOpens();
        ++depth;
        deepest = std::max(deepest, depth);
        if (auto hook = whileOpen.extract(request.text)) hook.mapped()();
        if (nextOpen) std::exchange(nextOpen, {})();
        --depth;
        // The first button: OK, or Yes to a question.
        return platform::answersOf(request.buttons).front();
    }
    struct Shown {
        QString text;
        QThread* thread;
    };
    std::vector<Shown> shown;
    std::map<QString, std::function<void()>> whileOpen; // once each
    std::function<void()> nextOpen;
    std::function<void()> asEachOpens;
    int depth = 0;
    int deepest = 0;
};

// A K8062 on a link that keeps every packet, taking one every 20 us, as the
// widget's interrupt endpoint paces the real sender.
class RecordingLink final : public platform::k8062::Transport {
public:
    bool open() override { return true; }
    SendResult send(const platform::k8062::Packet& p) override {
        std::this_thread::sleep_for(20us);
        std::lock_guard lock(m_);
        packets_.push_back(p);
        return SendResult::Sent;
    }
    void close() override {}
    std::vector<platform::k8062::Packet> packets() {
        std::lock_guard lock(m_);
        return packets_;
    }

private:
    std::mutex m_;
    std::vector<platform::k8062::Packet> packets_;
};

constexpr int SerialProPort = 3;
constexpr std::size_t Channels = ChannelCount;

// The channel levels of each frame in `bytes`, from byte `first` on.
Frames channelsOf(const std::vector<std::vector<std::uint8_t>>& bytes, std::size_t first) {
    Frames frames;
    for (const auto& b : bytes)
        frames.emplace_back(b.begin() + std::ptrdiff_t(first), b.begin() + std::ptrdiff_t(first + Channels));
    return frames;
}

struct OutputThread : ::testing::Test {

    RecordingBoxes boxes;
    RealTimeServices services{boxes}; // the ticks on their thread
    platform::k8062::ScopedSimulation k8062;
    platform::lpt::ScopedSimulation lpt;
    platform::ftdi::ScopedSimulation ftdi;
    SimulatedSerial serial;
    output::ScopedFerrantLibrary ferrant{QStringList{QStringLiteral(FAKE_QUORVEX_PATH)}};
    FakeQuorvex quorvex;
    std::unique_ptr<Lumivor> console;

    OutputThread() { fresh(); }
    ~OutputThread() override {
        joinProbes();
        fresh(false);
        platform::serial::setAnswerWait({});
    }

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
    // Every channel of the output buffer at one level, in one handler.
    void setLevels(int level) {
        handler([&] {
            for (auto& l : console->OutputLevels)
                l = std::uint8_t(level);
        });
    }
    // Read under the device lock, between two frames. From a thread of its
    // own: a hold of the user-interface thread would publish the console as it
    // ends, and so hide a publish the console itself left out.
    template <typename F> auto locked(F&& read) {
        decltype(read()) result{};
        std::thread([&] {
            output::DeviceLock::Hold devices;
            result = read();
        }).join();
        return result;
    }

    // Whether another thread takes the device lock now, within a generous limit.
    // A probe still waiting is joined by joinProbes() once the lock is let go.
    bool lockFree() {
        auto taken = std::make_shared<std::atomic<bool>>(false);
        probes_.emplace_back([taken] {
            output::DeviceLock::Hold devices;
            *taken = true;
        });
        for (const auto limit = std::chrono::steady_clock::now() + 5s;
             !*taken && std::chrono::steady_clock::now() < limit;)
            std::this_thread::sleep_for(1ms);
        return *taken;
    }
    void joinProbes() {
        for (std::thread& probe : probes_)
            probe.join();
        probes_.clear();
    }
    std::vector<std::thread> probes_;

    std::vector<Call> k8062Calls() {
        return locked([&] { return k8062.device().calls(); });
    }
    std::vector<QString> boxesAfter(std::size_t first) {
        std::vector<QString> texts;
        for (std::size_t i = first; i < boxes.shown.size(); ++i)
            texts.push_back(boxes.shown[i].text);
        return texts;
    }

    // ---- One row for each interface ----------------------------------------------------------

    struct Interface {
        const char* name;
        std::function<void(Lumivor&)> choose;       // through its "&Setup" item
        std::function<void(OutputThread&)> plug;    // its device, present and working
        std::function<Frames(OutputThread&)> frames; // channels 1..64 of each frame its device took
        // Its opening and closing last ms from now on (nothing where nothing opens).
        std::function<void(OutputThread&, int)> slowOpenClose;
        // Calls that reached its device while it was opening or closing.
        std::function<int(OutputThread&)> overlaps;
        // Calls that reached its device while it stood stopped (a closed handle,
        // a stopped widget), read from its log.
        std::function<int(OutputThread&)> toStopped;
        bool streams = false; // the device itself repeats the frame it holds
    };

    static std::function<void(Lumivor&)> item(QAction* Lumivor::*action) {
        return [action](Lumivor& w) { (w.*action)->trigger(); };
    }
    // The parallel-port items hold submenus: opening one selects the interface.
    static std::function<void(Lumivor&)> opening(QMenu* Lumivor::*menu) {
        return [menu](Lumivor& w) { emit(w.*menu)->aboutToShow(); };
    }

    static std::vector<Interface> interfaces() {
        const auto none = [](OutputThread&) { return 0; };
        const auto ftdiOverlaps = [](OutputThread& t) { return t.ftdi.bus().overlaps(); };
        // FTDI calls through a handle that was closed.
        const auto ftdiToStopped = [](OutputThread& t) {
            int n = 0;
            for (const auto& c : t.ftdi.bus().calls())
                n += c.function != "FT_Close" && c.status == platform::FT_INVALID_HANDLE;
            return n;
        };
        const auto ftdiSlow = [](OutputThread& t, int ms) {
            t.ftdi.bus().setCallTime("FT_Open", ms);
            t.ftdi.bus().setCallTime("FT_Close", ms);
        };
        const auto ftdiWrites = [](OutputThread& t, std::size_t size) {
            std::vector<std::vector<std::uint8_t>> all;
            for (const auto& w : t.ftdi.bus().device(0).writes())
                if (w.size() == size) all.emplace_back(w.begin(), w.end());
            return all;
        };
        const auto lptFrames = [](std::size_t bytes) {
            return [bytes](OutputThread& t) {
                std::vector<std::vector<std::uint8_t>> frames(1);
                for (const auto& [address, value] : t.lpt.port().writes()) {
                    if (address != 0x378) continue;
                    frames.back().push_back(value);
                    if (frames.back().size() == bytes) frames.emplace_back();
                }
                frames.pop_back();
                return channelsOf(frames, 0);
            };
        };
        return {
            {"Open DMX USB", item(&Lumivor::USB), [](OutputThread& t) { t.ftdi.bus().addDevice(); },
             [ftdiWrites](OutputThread& t) { return channelsOf(ftdiWrites(t, Channels), 0); }, ftdiSlow,
             ftdiOverlaps, ftdiToStopped},
            {"DMX USB Pro (D2XX)", item(&Lumivor::USB2), [](OutputThread& t) { t.ftdi.bus().addProWidget(); },
             [ftdiWrites](OutputThread& t) { return channelsOf(ftdiWrites(t, 518), 5); }, ftdiSlow, ftdiOverlaps,
             ftdiToStopped},
            {"DMX USB Pro (VCP)", item(&Lumivor::Entteccs), [](OutputThread&) {},
             [](OutputThread&) {
                 std::vector<std::vector<std::uint8_t>> all;
                 for (int p = platform::serial::MinPort; p <= platform::serial::MaxPort; ++p)
                     for (const auto& w : platform::serial::simPort(p).writes)
                         if (w.size() == 263) all.emplace_back(w.begin(), w.end());
                 return channelsOf(all, 5);
             },
             [](OutputThread&, int ms) { platform::serial::simPort(SerialProPort).openCloseMs = ms; },
             [](OutputThread&) { return platform::serial::simOverlaps(); }, none},
            {"K8062", item(&Lumivor::Velleman), [](OutputThread&) {},
             [](OutputThread& t) {
                 Frames frames;
                 std::vector<int> frame;
                 for (const Call& c : t.k8062.device().calls()) {
                     if (c.kind != Call::Kind::Data) continue;
                     frame.push_back(c.second);
                     if (frame.size() == Channels) frames.push_back(std::exchange(frame, {}));
                 }
                 return frames;
             },
             [](OutputThread& t, int ms) { t.k8062.device().setStartStopTime(ms); },
             [](OutputThread& t) { return t.k8062.device().overlaps(); },
             [](OutputThread& t) {
                 int n = 0;
                 bool running = false;
                 for (const Call& c : t.k8062.device().calls()) {
                     if (c.kind == Call::Kind::Start) running = true;
                     if (c.kind == Call::Kind::Stop) running = false;
                     n += c.kind == Call::Kind::Data && !running;
                 }
                 return n;
             }},
            {"Dravik 64", opening(&Lumivor::Dravik), [](OutputThread&) {}, lptFrames(65), {}, none, none},
            {"Manolator 256", opening(&Lumivor::ManTessik), [](OutputThread&) {}, lptFrames(257), {}, none, none},
            {"Ferrant USB", item(&Lumivor::Ferrant), [](OutputThread&) {},
             [](OutputThread& t) {
                 std::vector<std::vector<std::uint8_t>> all = t.quorvex.frames(Channels);
                 return channelsOf(all, 0);
             },
             {}, none, none},
        };
    }

    void choose(const Interface& i) { i.choose(*console); }
    Frames framesOf(const Interface& i) {
        return locked([&] { return i.frames(*this); });
    }
    // A fresh console and bus, the interface's device plugged in.
    void start(const Interface& i) {
        fresh();
        ftdi.bus().reset();
        platform::serial::useSimulated(true);
        k8062.device().clearCalls();
        lpt.port().clear();
        // The serial Pro, for the interfaces that change over to it.
        auto& port = platform::serial::simPort(SerialProPort);
        port.present = true;
        port.answerAsProWidget(0x01020304);
        const FakeQuorvex emptied; // the stand-in's log, emptied by its construction
        i.plug(*this);
    }
};

// A handler holds the user-interface thread until five frames have gone out
// (or for 5 s): frames come while it holds.
TEST_F(OutputThread, FramesKeepComingWhileTheWindowIsHeld) {
    console->Velleman->trigger(); // 40 ms
    ASSERT_TRUE(console->Output->threaded());
    setLevels(7);
    runEvents(100);

    const std::size_t before = k8062Calls().size();
    std::size_t framesWhileHeld = 0;
    handler([&] {
        const auto limit = std::chrono::steady_clock::now() + 5s;
        while ((framesWhileHeld = (k8062Calls().size() - before) / Channels) < 5 &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(2ms);
    });
    EXPECT_GE(framesWhileHeld, 5u);
    EXPECT_EQ(k8062Calls().back(), (Call{Call::Kind::Data, ChannelCount, 7}));
}

// Level after level, each set in a handler (which publishes it when it ends)
// and followed by a handler that holds the window until the level has reached
// the device: every frame a device takes from then on carries that level in
// all 64 channels, whole, and never an older one. The K8062 is the real
// streaming sender on a link that keeps its packets: there the frames are
// checked where the widget would assemble them.
TEST_F(OutputThread, AfterALevelChangeEveryFrameCarriesItWholeAndNoOlderMomentComesBack) {
    std::vector<Interface> rows = interfaces();
    Interface streaming = rows[3];
    auto link = std::make_unique<RecordingLink>();
    RecordingLink* packets = link.get();
    platform::k8062::StreamingDevice widget(std::move(link));
    streaming.name = "K8062, frames as the widget takes them";
    streaming.plug = [&widget](OutputThread&) { platform::k8062::setBackend(&widget); };
    streaming.frames = [packets](OutputThread&) {
        Frames frames;
        for (const auto& f : decodeK8062Frames(packets->packets()))
            if (f.size() > Channels) frames.emplace_back(f.begin() + 1, f.begin() + 1 + std::ptrdiff_t(Channels));
        return frames;
    };
    streaming.streams = true;
    rows.push_back(streaming);

    for (const Interface& i : rows) {
        SCOPED_TRACE(i.name);
        start(i);
        choose(i);
        ASSERT_TRUE(console->Output->threaded());
        console->Scroller1->letValue(5); // a frame every 5 ms
        runEvents(20);

        constexpr int Levels = 12;
        std::vector<std::size_t> marks; // frames taken when level L had been published
        int unreached = 0;              // levels the device had not taken within the hold's limit
        for (int level = 1; level <= Levels; ++level) {
            setLevels(level);
            marks.push_back(framesOf(i).size());
            // Held until a frame after the mark carries the level (or for 5 s):
            // a level published and overwritten before any tick took it is no
            // fault, a busy machine may delay the ticks that long.
            handler([&] {
                // (Once a level was missed, the test has failed: no more waiting.)
                const auto limit = std::chrono::steady_clock::now() + (unreached > 0 ? 0s : 5s);
                for (;;) {
                    const Frames now = framesOf(i);
                    if (now.size() > marks.back() && now.back()[0] == level) return;
                    if (std::chrono::steady_clock::now() >= limit) break;
                    std::this_thread::sleep_for(2ms);
                }
                ++unreached;
            });
        }
        EXPECT_EQ(unreached, 0) << "levels that reached no frame while the window was held";
        runEventsUntil([&] { return framesOf(i).size() > marks.back(); });
        runEvents(20);
        console->Nessuna->trigger();
        const Frames frames = framesOf(i);
        platform::k8062::setBackend(&k8062.device());

        ASSERT_GT(frames.size(), marks.back());
        int newest = 0;
        int framesWhileHeld = 0;
        for (std::size_t f = 0; f < frames.size(); ++f) {
            const std::vector<int>& frame = frames[f];
            ASSERT_EQ(frame, std::vector<int>(Channels, frame[0])) << "frame " << f << " mixes two moments";
            ASSERT_GE(frame[0], newest) << "frame " << f << " goes back to an older moment";
            newest = frame[0];
            // Level L was published before marks[L-1]: a frame sent from then on
            // carries it; the streaming widget repeats the frame it holds until
            // the next tick has handed the new one over.
            for (int level = 1; level <= Levels; ++level) {
                const std::size_t from = marks[std::size_t(level - 1)];
                const std::size_t to = level < Levels ? marks[std::size_t(level)] : frames.size();
                if (f < from || f >= to) continue;
                framesWhileHeld += !i.streams && level < Levels;
                if (!i.streams) {
                    // (or the next level, published before the next mark was read)
                    ASSERT_GE(frame[0], level) << "frame " << f;
                }
            }
        }
        EXPECT_EQ(newest, Levels);
        // The window was held after each level: frames kept coming meanwhile,
        // one at least in each hold between two marks.
        if (!i.streams) {
            EXPECT_GE(framesWhileHeld, Levels - 1);
        }
        if (i.streams) {
            std::set<int> seen;
            for (const auto& frame : frames)
                seen.insert(frame[0]);
            for (int level = 1; level <= Levels; ++level)
                EXPECT_TRUE(seen.count(level)) << "level " << level << " never reached the widget";
        }
    }
}

// The K8062's sender copies the levels once per frame, as often as its link
// takes packets, while the tick hands them over on the other thread. With a
// link that takes packets as fast as they come, copies fall all over each
// tick: not one frame the widget assembles may hold two ticks' levels.
TEST_F(OutputThread, TheK8062WidgetAssemblesNoFrameOfTwoTicks) {
    // Classifies each frame as it is assembled: only the counts are kept.
    class CheckingLink final : public platform::k8062::Transport {
    public:
        bool open() override { return true; }
        void close() override {}
        SendResult send(const platform::k8062::Packet& p) override {
            switch (p[0]) {
            case platform::k8062::kFrameStart:
                finish();
                frame_.assign(p[1], 0); // the start code among the zeros skipped
                frame_.insert(frame_.end(), p.begin() + 2, p.end());
                break;
            case platform::k8062::kSkipZeros:
                frame_.insert(frame_.end(), p[1], 0);
                frame_.insert(frame_.end(), p.begin() + 2, p.end());
                break;
            case platform::k8062::kSevenSlots:
                frame_.insert(frame_.end(), p.begin() + 1, p.end());
                break;
            case platform::k8062::kOneSlot:
                frame_.push_back(p[1]);
                break;
            }
            return SendResult::Sent;
        }
        std::atomic<int> frames{0}, mixed{0}, older{0};

    private:
        void finish() {
            if (frame_.size() <= Channels) return;
            const std::uint8_t level = frame_[1];
            ++frames;
            mixed += std::any_of(frame_.begin() + 1, frame_.begin() + 1 + std::ptrdiff_t(Channels),
                                 [&](std::uint8_t l) { return l != level; });
            older += level < newest_;
            newest_ = std::max(newest_, level);
        }
        std::vector<std::uint8_t> frame_;
        std::uint8_t newest_ = 0;
    };
    // Each SetData takes 2 us, as a call into a driver library may: a copy
    // that can land between two of a tick's calls does so often.
    class SlowCalls final : public platform::k8062::Backend {
    public:
        explicit SlowCalls(platform::k8062::Backend& b) : b_(b) {}
        void startDevice() override { b_.startDevice(); }
        void setChannelCount(int32_t count) override { b_.setChannelCount(count); }
        void setData(int32_t channel, int32_t level) override {
            b_.setData(channel, level);
            for (const auto end = std::chrono::steady_clock::now() + 2us; std::chrono::steady_clock::now() < end;) {
            }
        }
        void stopDevice() override { b_.stopDevice(); }
        void beginFrame() override { b_.beginFrame(); }
        void endFrame() override { b_.endFrame(); }

    private:
        platform::k8062::Backend& b_;
    };
    auto owned = std::make_unique<CheckingLink>();
    CheckingLink* link = owned.get();
    platform::k8062::StreamingDevice widget(std::move(owned));
    SlowCalls slow(widget);
    platform::k8062::setBackend(&slow);

    console->Velleman->trigger();
    console->Scroller1->letValue(1); // a tick every millisecond
    // Handler after handler rewrites all 64 channels with the next level, for
    // 400 ms and at least 300 frames (a busy machine slows the sender down).
    const auto start = std::chrono::steady_clock::now();
    for (int level = 1; std::chrono::steady_clock::now() < start + 400ms ||
                        (link->frames < 300 && std::chrono::steady_clock::now() < start + 5s);
         ++level) {
        setLevels(std::min(level / 8 + 1, 255));
        std::this_thread::sleep_for(200us);
    }
    console->Nessuna->trigger(); // the sender stops: counts are final
    platform::k8062::setBackend(&k8062.device());

    EXPECT_GE(link->frames, 300);
    EXPECT_EQ(link->mixed, 0) << "of " << link->frames << " frames";
    EXPECT_EQ(link->older, 0) << "of " << link->frames << " frames";
}

// Each way the output of an interface stops or changes, with the device's
// opening and closing made to last 5 ms and a tick due every millisecond: no
// call reaches the device while it opens or closes or after it was stopped,
// and where the output is over, no frame follows.
TEST_F(OutputThread, NoTickReachesADeviceThatIsStoppedOpeningOrClosing) {
    enum class Way { None, Another, Reset, Exit };
    const std::pair<Way, const char*> ways[] = {
        {Way::None, "no interface"}, {Way::Another, "another interface"}, {Way::Reset, "console reset"},
        {Way::Exit, "program end"}};
    for (const Interface& i : interfaces()) {
        for (const auto& [way, wayName] : ways) {
            SCOPED_TRACE(std::string(i.name) + ", " + wayName);
            start(i);
            if (i.slowOpenClose) i.slowOpenClose(*this, 5);
            choose(i);
            console->Scroller1->letValue(1);
            // A checked build on a loaded machine can take a while to open.
            ASSERT_TRUE(runEventsUntil([&] { return !framesOf(i).empty(); }));

            // The serial Pro's port search lets go of the device lock while a
            // port is given time to answer; ticks that run then send nothing to
            // the ports it probes.
            std::size_t framesDuringSearch = 0;
            int answerWaitsHoldingTheLock = 0;
            const Interface serialPro = interfaces()[2];
            platform::serial::setAnswerWait([&](platform::SerialPort&, int) {
                if (!lockFree()) {
                    ++answerWaitsHoldingTheLock;
                    return;
                }
                const std::size_t before = framesOf(serialPro).size();
                std::this_thread::sleep_for(10ms);
                framesDuringSearch += framesOf(serialPro).size() - before;
            });
            switch (way) {
            case Way::None:
                console->Nessuna->trigger();
                break;
            case Way::Another:
                // The serial Pro, whose port search lets ticks run while the
                // previous interface is already closed but still chosen.
                if (std::string(i.name) == "DMX USB Pro (VCP)")
                    console->Velleman->trigger();
                else
                    console->Entteccs->trigger();
                break;
            case Way::Reset:
                console->ConsoleReset->trigger();
                break;
            case Way::Exit:
                console->VaiVia->trigger();
                break;
            }
            const std::size_t atStop = framesOf(i).size();
            if (way == Way::Reset)
                runEventsUntil([&] { return framesOf(i).size() > atStop; });
            else
                runEvents(20);
            platform::serial::setAnswerWait({});
            joinProbes();

            EXPECT_EQ(answerWaitsHoldingTheLock, 0) << "the port search held the device lock";
            EXPECT_EQ(locked([&] { return i.toStopped(*this); }), 0) << "calls to a stopped device";
            EXPECT_EQ(locked([&] { return i.overlaps(*this); }), 0) << "calls during an opening or closing";
            EXPECT_EQ(framesDuringSearch, 0u) << "frames while the port search probed";
            if (way == Way::Reset) {
                EXPECT_GT(framesOf(i).size(), atStop) << "the output came back";
            } else {
                EXPECT_EQ(framesOf(i).size(), atStop) << "frames after the output stopped";
            }
        }
    }
}

// A device failure at every frame: its messages reach the user-interface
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
    auto stallWrites = [this] { ftdi.bus().device(0).setStalled(true); };
    const Case cases[] = {
        {"Open DMX USB",
         [this] { console->USB->trigger(); },
         failWrites,
         {"Write Start Code Failed!", "Write DMX Failed!"},
         SceltaOpenDmx},
        // Its packets late for a second: the rest of each late packet is dropped.
        {"Open DMX USB that takes nothing",
         [this] { console->USB->trigger(); },
         stallWrites,
         {"Write Start Code Failed!"},
         SceltaOpenDmx},
        {"DMX USB Pro (D2XX)", [this] { console->USB2->trigger(); }, failWrites, {"Closed 1"}, SceltaPro},
        {"DMX USB Pro (D2XX) that takes nothing",
         [this] { console->USB2->trigger(); },
         stallWrites,
         {"Closed 1"},
         SceltaPro},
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
        const std::size_t first = boxes.shown.size();
        locked([&] {
            c.breakIt();
            return 0;
        });
        ASSERT_TRUE(runEventsUntil([&] { return boxesAfter(first).size() >= c.reported.size(); }));
        runEvents(300); // several more failing periods

        const auto shown = boxesAfter(first);
        ASSERT_EQ(shown.size(), c.reported.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i].startsWith(c.reported[i])) << shown[i].toStdString();
        for (std::size_t i = first; i < boxes.shown.size(); ++i)
            EXPECT_EQ(boxes.shown[i].thread, QThread::currentThread());
        EXPECT_EQ(console->Scelta, c.sceltaAfter);
    }
}

// A loose cable: a write fails now and then, and again while the box of the
// previous failure is open, after a good frame. One box is open at a time: a
// failure that comes again while its box is open adds nothing, another one
// waits for it to close; a failure is shown again after its box was closed
// and a good frame came between.
TEST_F(OutputThread, DeviceFailuresShowOneBoxAtATime) {
    ftdi.bus().addDevice();
    console->USB->trigger();
    ASSERT_TRUE(OpenDmxIsOpen);
    boxes.deepest = 0;
    const std::size_t first = boxes.shown.size();

    // The start-code writes since the device's log held `from` calls: whether each went out.
    const auto startCodesSince = [this](std::size_t from) {
        return locked([&] {
            std::vector<bool> sent;
            const auto calls = ftdi.bus().device(0).calls();
            for (std::size_t c = from; c < calls.size(); ++c)
                if (calls[c].function == "FT_Write" && calls[c].args.at(0) == 1)
                    sent.push_back(calls[c].status == platform::FT_OK);
            return sent;
        });
    };
    const auto logSize = [this] { return locked([&] { return ftdi.bus().device(0).calls().size(); }); };
    // The next `writes` writes fail; returns the size of the log then.
    const auto failNext = [this](int writes) {
        return locked([&] {
            ftdi.bus().device(0).failCall("FT_Write", platform::FT_IO_ERROR, writes);
            return ftdi.bus().device(0).calls().size();
        });
    };
    const auto sentSince = [&](std::size_t from) {
        return [&, from] {
            const auto s = startCodesSince(from);
            return std::find(s.begin(), s.end(), true) != s.end();
        };
    };
    const auto failedThenSentSince = [&](std::size_t from) {
        return [&, from] {
            const auto s = startCodesSince(from);
            const auto failed = std::find(s.begin(), s.end(), false);
            return failed != s.end() && std::find(failed, s.end(), true) != s.end();
        };
    };

    constexpr int Failures = 3;
    std::vector<QString> expected;
    for (int n = 1; n <= Failures; ++n) {
        SCOPED_TRACE(n);
        bool againWhileOpen = false;
        boxes.nextOpen = [&] {
            // A good frame clears the driver's once-only flags; then the start
            // code fails again and so does the frame after it.
            const bool sent = runEventsUntil(sentSince(logSize()), 5000);
            againWhileOpen = sent && runEventsUntil(failedThenSentSince(failNext(2)), 5000);
        };
        failNext(1);
        expected.insert(expected.end(), {"Write Start Code Failed!", "Write DMX Failed!"});
        ASSERT_TRUE(runEventsUntil([&] { return boxes.shown.size() - first >= expected.size(); }, 5000));
        EXPECT_TRUE(againWhileOpen) << "failures while the box was open";
    }
    runEvents(200); // a box the last failures wrongly asked for would come now

    EXPECT_EQ(boxesAfter(first), expected);
    EXPECT_EQ(boxes.deepest, 1) << "a box opened inside another";
}

// The Open DMX USB's "ok" box, which the user-interface thread shows after
// opening the cable, is open while the cable's writes fail: the failure boxes
// open once it is closed, one after the other, never on top of it.
TEST_F(OutputThread, AFailureWaitsForTheBoxTheUserInterfaceThreadShows) {
    ftdi.bus().addDevice();
    locked([&] {
        ftdi.bus().device(0).failCall("FT_Write", platform::FT_IO_ERROR, -1);
        return 0;
    });
    const auto failedWrites = [&] {
        return locked([&] {
            int n = 0;
            for (const auto& c : ftdi.bus().calls())
                n += c.function == "FT_Write" && c.status != platform::FT_OK;
            return n;
        });
    };
    bool failedWhileOpen = false;
    boxes.whileOpen[QStringLiteral("Enttec Open DMX USB ok!")] = [&] {
        // A tick fails and reports while this box is open (it reports under the
        // device lock, so a failed write seen under the lock was reported), and
        // the loop runs on in the box.
        failedWhileOpen = runEventsUntil([&] { return failedWrites() > 0; }, 10000);
        runEvents(100);
    };
    boxes.deepest = 0;
    const std::size_t first = boxes.shown.size();
    console->USB->trigger();
    ASSERT_TRUE(failedWhileOpen);
    ASSERT_TRUE(runEventsUntil([&] { return boxesAfter(first).size() >= 3; }));
    runEvents(100);

    EXPECT_EQ(boxes.deepest, 1) << "a box opened inside another";
    QStringList shown;
    for (const QString& text : boxesAfter(first))
        shown << text;
    EXPECT_EQ(shown.join(" | ").toStdString(),
              "Enttec Open DMX USB ok! | Write Start Code Failed! | Write DMX Failed!");
}

// A step list holds the operator's input while the Ferrant library turns out
// missing: its box and the fall-back to no interface wait for the list's end,
// and the fall-back comes once the box was answered.
TEST_F(OutputThread, AFailureWaitsWhileAStepListHoldsTheInput) {
    output::ScopedFerrantLibrary missing{QStringList{QStringLiteral("/nonexistent/libquorvex.so")}};
    const std::size_t first = boxes.shown.size();
    std::size_t boxesDuringHold = 0;
    std::uint8_t sceltaDuringHold = SceltaNone;
    bool failedDuringHold = false;
    handler([&] {
        const platform::InputHold hold;
        console->Ferrant_Click();
        // The list's steps yield to the message loop for 300 ms, and on until
        // a tick has found the library missing and 20 yields more (5 s at
        // most: a busy machine may delay the ticks).
        const auto start = std::chrono::steady_clock::now();
        for (int yieldsAfter = 0; yieldsAfter < 20 || std::chrono::steady_clock::now() < start + 300ms;) {
            if (std::chrono::steady_clock::now() >= start + 5s) break;
            platform::yield();
            std::this_thread::sleep_for(2ms);
            if (failedDuringHold)
                ++yieldsAfter;
            else
                failedDuringHold = locked([&] { return console->FerrantUnbound; });
        }
        boxesDuringHold = boxesAfter(first).size();
        sceltaDuringHold = console->Scelta;
    });
    ASSERT_TRUE(failedDuringHold);
    EXPECT_EQ(boxesDuringHold, 0u);
    EXPECT_EQ(sceltaDuringHold, SceltaFerrant);
    std::uint8_t sceltaWhileBoxOpen = SceltaNone;
    boxes.asEachOpens = [&] { sceltaWhileBoxOpen = console->Scelta; };
    const bool fellBack = runEventsUntil([&] { return console->Scelta == SceltaNone; });
    boxes.asEachOpens = {};
    ASSERT_TRUE(fellBack);
    EXPECT_EQ(sceltaWhileBoxOpen, SceltaFerrant);
    const auto shown = boxesAfter(first);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Cannot load libquorvex.so"))) << shown[0].toStdString();
}

// The Ferrant library turns out missing while the window is busy, and the
// operator's choice of the K8062 is dispatched before the queued fall-back:
// the failure is still reported, but the K8062 stays the interface.
TEST_F(OutputThread, TheFerrantFallBackLeavesAnInterfaceChosenMeanwhile) {
    output::ScopedFerrantLibrary missing{QStringList{QStringLiteral("/nonexistent/libquorvex.so")}};
    const std::size_t first = boxes.shown.size();
    console->Ferrant->trigger();
    // No events run here, so the box and the fall-back wait in the queue once a tick has failed.
    const auto failed = [this] { return locked([this] { return console->FerrantUnbound; }); };
    for (const auto limit = std::chrono::steady_clock::now() + 5s;
         !failed() && std::chrono::steady_clock::now() < limit;)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(failed());
    console->Velleman->trigger();

    ASSERT_TRUE(runEventsUntil([&] { return !boxesAfter(first).empty(); }));
    runEvents(100);
    const auto shown = boxesAfter(first);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Cannot load libquorvex.so"))) << shown[0].toStdString();
    EXPECT_EQ(console->Scelta, SceltaVelleman);
    EXPECT_EQ(console->Label2[54]->Caption(), QStringLiteral("Velleman K8062"));
    EXPECT_TRUE(console->HiResTimer20->isActive());
}

} // namespace
