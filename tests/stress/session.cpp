#include "session.h"

#include "console/levelengine.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"
#include "platform/simulatedservices.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QTest>
#include <QWheelEvent>

#include <bitset>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>

namespace stress {
namespace {

// Input may arrive inside a handler that runs inside the input of another one.
constexpr int MaxDepth = 2;
constexpr std::size_t TraceLength = 60;
// A paused fade waits for the operator; one who forgot the pause key presses it after this many passes.
constexpr int PausedPassesBeforeResume = 400;
constexpr double LongestStep = 600000; // ms of virtual time for one top-level action

// The chases of the session: short, on the pages that hold submasters, rate 1..20.
const char* const ChaseFile =
    "1,1,1,4,1\r\n1,3,2,2,8\r\n2,1,2,3,20\r\n"
    "4,1,4,24,1\r\n5,1,5,24,1\r\n6,1,6,24,1\r\n7,1,7,24,1\r\n8,1,8,24,1\r\n9,1,9,24,1\r\n";

// Who the current failure handler reports to (the session in play).
class Session;
Session* current = nullptr;

class Session {
public:
    explicit Session(const Options& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::vector<Failure> play();
    void handlerFailed(const QString& message) { fail("a handler failed", message.toStdString()); }

private:
    // ---- randomness ----
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    // A fader position: often an end, else anywhere in range.
    int position(Scroller* f) {
        const int lo = f->MinNumber(), hi = f->Max();
        const int pick = uniform(0, 9);
        if (pick == 0) return lo;
        if (pick == 1) return hi;
        return uniform(lo, hi);
    }

    // ---- input through the controls ----
    void note(const std::string& what);
    void click(PictureKey* key, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(key, button); }
    void press(PictureKey* key, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(key, button); }
    void release(PictureKey* key, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(key, button);
    }
    void move(Scroller* fader, int value) { fader->letValue(value); }
    void wheel(Scroller* fader, int notches);
    void answerNextQuestion() {
        sim_.messageBoxes().setDefaultAnswer(chance(0.5) ? platform::MsgResult::Yes
                                                         : platform::MsgResult::No);
    }
    // The channel of bank fader i of a row as the handler will compute it now.
    int bankChannel(bool rowB, int i) const {
        return static_cast<int>(w.ChannelOffset) + i + (w.SinglePresetMode == 1 && rowB ? 16 : 0);
    }
    void permit(int channel) {
        if (channel >= 1 && channel <= ChannelCount) permitted_.set(static_cast<std::size_t>(channel));
    }

    void releaseChannelKey(int k);
    void buildActions();
    void act(bool topLevel);
    void onYield();

    // ---- checks ----
    void fail(const std::string& kind, const std::string& detail);
    void observe();
    void checkAlways();
    void checkAtRest();
    void checkLevels();
    void checkFaders();
    void checkKeys();
    void checkPresetsKept();
    void watchFade();
    void settle();
    void finish();
    void step(const std::function<void()>& action);

    // The chase file is read at start-up, so it is written before the console is built.
    static std::unique_ptr<Lumivor> startConsole() {
        QFile f(QStringLiteral("Chasefile"));
        if (f.open(QIODevice::WriteOnly)) f.write(ChaseFile);
        f.close();
        return std::make_unique<Lumivor>();
    }

    Options options_;
    std::mt19937 rng_;
    platform::SimulatedServices sim_;
    std::unique_ptr<Lumivor> console_ = startConsole();
    Lumivor& w = *console_;
    double inject_ = 0.2;
    int depth_ = 0;
    int step_ = 0;
    bool quiet_ = false;            // no operator input while the harness settles the desk
    std::vector<Failure> failures_; // the first of each kind
    bool hung_ = false;
    std::deque<std::string> trace_;
    std::size_t noted_ = 0;
    double stepStarted_ = 0;

    struct Action {
        const char* name;
        double top, inside; // weights
        std::function<void()> run;
    };
    std::vector<Action> actions_;

    std::set<int> heldKeys_; // channel keys pressed and not yet released
    std::set<int> heldSubs_; // submaster keys likewise
    std::bitset<ChannelCount + 1> permitted_;
    bool allPermitted_ = false;
    Array1<std::int16_t, ChannelCount> presetA_{}, presetB_{};
    std::bitset<ChannelCount + 1> excused_; // what a flash release put back (see checkLevels)
    // For a channel linked or on the joystick, its submaster side then; -1 none (see checkLevels).
    Array1<std::int32_t, ChannelCount> staleSide_ = [] {
        Array1<std::int32_t, ChannelCount> a;
        a.fill(-1);
        return a;
    }();
    // Channels driven since their fader of row A (B) last showed the preset.
    std::array<std::bitset<ChannelCount + 1>, 2> parked_;

    // The submaster fade being watched.
    bool watching_ = false;
    std::int32_t watchStep_ = 0, watchLive_ = 0;
    std::uint64_t watchGeneration_ = 0;
    Array1<std::int32_t, ChannelCount> sideA_{}, sideB_{};
    std::bitset<ChannelCount + 1> watched_;
    int pausedPasses_ = 0;
};

QtMessageHandler previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // runHandler reports a handler that threw this way.
    if (current && type == QtWarningMsg && message.startsWith(QStringLiteral("Lumivor:")))
        current->handlerFailed(message);
    if (previousHandler) previousHandler(type, context, message);
}

Session::Session(const Options& options) : options_(options), rng_(options.seed) {
    current = this;
    previousHandler = qInstallMessageHandler(messageHandler);
    sim_.joysticks().plug(0);
    w.Form_Load();

    // A show: submasters 1..8 of pages 1 and 2 with a few channels each and fade times 0..2 s.
    for (int page = 1; page <= 2; ++page) {
        for (int sub = 1; sub <= 8; ++sub) {
            auto& row = w.ShowMemory[(page - 1) * SubmasterCount + sub];
            for (int n = uniform(2, 12); n > 0; --n)
                row[uniform(1, ChannelCount)] = static_cast<std::int16_t>(uniform(0, 255));
            row[ShowFadeTimeColumn] = static_cast<std::int16_t>(uniform(0, 4) == 0 ? uniform(1, 2) : 0);
        }
    }
    inject_ = std::uniform_real_distribution<double>(0.05, 0.4)(rng_);
    buildActions();
    sim_.pump().setInputHook([this] { onYield(); });
}

Session::~Session() {
    sim_.pump().setInputHook({});
    qInstallMessageHandler(previousHandler);
    current = nullptr;
}

void Session::note(const std::string& what) {
    std::ostringstream line;
    line << "step " << step_ << (depth_ > 0 ? " at a yield (depth " + std::to_string(depth_) + ")" : "")
         << ", " << sim_.clock().now() << " ms: " << what;
    if (options_.trace) {
        // The watched channel as the previous action left it.
        if (const int c = options_.watch; c >= 1 && c <= ChannelCount)
            std::fprintf(stderr, "    channel %d: state %d, PresetA %d, MemoryA %d, SubMix %d, output %d\n",
                         c, int(w.ChannelState[c]), int(w.PresetA[c]), int(w.MemoryA[c]), int(w.SubMix[c]),
                         int(w.OutputLevels[c]));
        std::fprintf(stderr, "  %s\n", line.str().c_str());
    }
    trace_.push_back(line.str());
    ++noted_;
    if (trace_.size() > TraceLength) trace_.pop_front();
}

void Session::wheel(Scroller* fader, int notches) {
    const QPointF centre(fader->width() / 2.0, fader->height() / 2.0);
    QWheelEvent e(centre, fader->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(fader, &e);
}

// The release ends with a click, which in two-preset mode may switch the channel
// on (its presets go to 0).
void Session::releaseChannelKey(int k) {
    note("release channel key " + std::to_string(k));
    heldKeys_.erase(k);
    if (w.SinglePresetMode == 0) permit(static_cast<int>(w.ChannelOffset) + (k - 1) % 16 + 1);
    // The release puts back the levels its press saved, whatever changed meanwhile.
    excused_ |= w.HeldFlashes[k].covered;
    release(w.AllLight[k]);
    // The click may switch the channel on: seen before the next release switches it off.
    observe();
}

void Session::buildActions() {
    // Weights at the top level and inside a yield (where quick input, such as
    // keys and fader moves, is what arrives).
    const auto add = [this](const char* name, double top, double inside, std::function<void()> run) {
        actions_.push_back({name, top, inside, std::move(run)});
    };

    // Channel keys: a touch desk takes more than one finger, so a key may be held
    // while other input arrives.
    add("channel key press", 5, 4, [this] {
        const int k = uniform(1, 32);
        if (heldKeys_.count(k) || heldKeys_.size() >= 2) return;
        note("press channel key " + std::to_string(k));
        heldKeys_.insert(k);
        press(w.AllLight[k]);
    });
    add("channel key release", 7, 5, [this] {
        if (heldKeys_.empty()) return;
        releaseChannelKey(*std::next(heldKeys_.begin(), uniform(0, static_cast<int>(heldKeys_.size()) - 1)));
    });
    add("channel key click", 12, 10, [this] {
        const int k = uniform(1, 32);
        if (heldKeys_.count(k)) return;
        const bool right = chance(0.05);
        note(std::string(right ? "right-click" : "click") + " channel key " + std::to_string(k));
        // In two-preset mode switching a channel on takes its presets to 0.
        if (w.SinglePresetMode == 0) permit(static_cast<int>(w.ChannelOffset) + (k - 1) % 16 + 1);
        // With Link the only mode on, a click changes nothing.
        const bool linkOnly = w.SinglePresetMode == 1 && w.AssignSub == 1 && w.AssignOnOff == 0 &&
                              w.AssignPan == 0 && w.AssignTilt == 0;
        const auto states = w.ChannelState;
        click(w.AllLight[k], right ? Qt::RightButton : Qt::LeftButton);
        if (linkOnly && w.ChannelState != states)
            fail("a channel-key click in Link mode changed a channel", "");
    });
    add("mode key", 8, 8, [this] {
        PictureKey* keys[] = {w.OnOffBtn, w.SottoMast, w.Solo, w.Pan, w.Tilt};
        const char* names[] = {"on/off", "link", "solo", "pan", "tilt"};
        const int n = std::discrete_distribution<int>({35, 25, 15, 15, 10})(rng_);
        note(std::string("click the ") + names[n] + " key");
        click(keys[n]);
    });
    add("group key", 5, 10, [this] {
        const int g = uniform(1, 4);
        note("click channel group " + std::to_string(g));
        click(w.PageChoise[g]);
    });
    add("bank fader", 16, 10, [this] {
        const bool rowB = chance(0.5);
        const int i = uniform(1, 16);
        Scroller* f = rowB ? w.BancoB[i] : w.BancoA[i];
        const int v = position(f);
        note(std::string("move Banco") + (rowB ? "B(" : "A(") + std::to_string(i) + ") to " +
             std::to_string(v));
        permit(bankChannel(rowB, i));
        move(f, v);
    });
    add("master fader", 6, 4, [this] {
        Scroller* faders[] = {w.Master, w.MasterA, w.MasterB, w.RegMaster, w.FlashMaster, w.TransferNew};
        Scroller* f = faders[uniform(0, 5)];
        const int v = position(f);
        note("move " + f->objectName().toStdString() + " to " + std::to_string(v));
        move(f, v);
    });
    add("submaster fader", 7, 5, [this] {
        const int i =
            chance(0.5) && w.ActiveSubM >= 1 && w.ActiveSubM <= SubmasterCount ? w.ActiveSubM : uniform(1, 8);
        const int v = position(w.SubM[i]);
        note("move SubM(" + std::to_string(i) + ") to " + std::to_string(v));
        move(w.SubM[i], v);
    });
    add("fade time", 6, 5, [this] {
        const int how = uniform(0, 5);
        if (how <= 1) {
            const int v = chance(0.1) ? uniform(3, 6) : uniform(0, 2);
            note("move Tempor to " + std::to_string(v));
            move(w.Tempor, v);
            return;
        }
        PictureKey* keys[] = {w.SSCommand1, w.SSCommand2, w.SSCommand2_10, w.SSCommand2};
        const char* names[] = {"+1", "-1", "-10", "-1"};
        note(std::string("click fade time ") + names[how - 2]);
        click(keys[how - 2]);
    });
    add("chase rate", 2, 1, [this] {
        if (chance(0.5)) {
            const int v = uniform(1, 30);
            note("move Rate to " + std::to_string(v));
            move(w.Rate, v);
        } else {
            const bool up = chance(0.5);
            note(std::string("click chase rate ") + (up ? "+1" : "-1"));
            click(up ? w.SSCommand4 : w.SSCommand3);
        }
    });
    add("mouse wheel", 4, 3, [this] {
        const int kind = uniform(0, 3);
        const int i = uniform(1, 16);
        const std::array<Scroller*, 4> masters{w.Master, w.MasterA, w.MasterB, w.RegMaster};
        Scroller* f = kind == 0   ? w.BancoA[i]
                      : kind == 1 ? w.BancoB[i]
                      : kind == 2 ? w.SubM[uniform(1, 8)]
                                  : masters[static_cast<std::size_t>(uniform(0, 3))];
        const int notches = uniform(-3, 3);
        if (notches == 0) return;
        note("wheel " + std::to_string(notches) + " over " + f->objectName().toStdString());
        if (kind <= 1) permit(bankChannel(kind == 1, i));
        wheel(f, notches);
    });
    add("submaster key", 10, 8, [this] {
        const int s = uniform(1, 8);
        if (heldSubs_.count(s)) return;
        note("click submaster key " + std::to_string(s));
        click(w.SubMCmd[s]);
    });
    add("submaster key press", 2, 2, [this] {
        const int s = uniform(1, 8);
        if (heldSubs_.count(s) || !heldSubs_.empty()) return;
        note("press submaster key " + std::to_string(s));
        heldSubs_.insert(s);
        press(w.SubMCmd[s]);
    });
    add("submaster key release", 3, 3, [this] {
        if (heldSubs_.empty()) return;
        const int s = *heldSubs_.begin();
        note("release submaster key " + std::to_string(s));
        heldSubs_.erase(s);
        release(w.SubMCmd[s]);
    });
    add("page key", 3, 3, [this] {
        const int p = uniform(1, 3);
        note("click page " + std::to_string(p));
        click(w.PageBtn[p]);
    });
    add("submaster side key", 7, 5, [this] {
        PictureKey* keys[] = {w.SubFlash, w.SubAll, w.SubReset, w.NextBtn, w.MemoTime};
        const char* names[] = {"subm flash", "subm all", "subm reset", "subm next", "memo time"};
        const int n = uniform(0, 4);
        note(std::string("click ") + names[n]);
        click(keys[n]);
    });
    add("go", 4, 3, [this] {
        note("click Go");
        click(w.Go);
    });
    add("pause", 3, 3, [this] {
        note("click pause");
        click(w.PauseBtn);
    });
    add("blackout", 3, 3, [this] {
        note("click blackout");
        click(w.BlOutBtn);
    });
    add("preset mode", 4, 4, [this] {
        note("click doub. preset");
        allPermitted_ = true;
        click(w.SinglePreset);
    });
    add("bank reset", 2, 2, [this] {
        const bool b = chance(0.5);
        note(std::string("click ") + (b ? "B rst" : "A rst"));
        allPermitted_ = true;
        click(b ? w.SSCommand6 : w.SSCommand5);
    });
    add("chase key", 4, 4, [this] {
        const int n = uniform(1, 3);
        const bool right = chance(0.3);
        note(std::string(right ? "right-click" : "click") + " chase " + std::to_string(n));
        click(w.ChaseBtn[n], right ? Qt::RightButton : Qt::LeftButton);
    });
    add("programming key", 3, 2, [this] {
        PictureKey* keys[] = {w.MemoModeBtn, w.Memo, w.MemReset, w.SSCommand9, w.MDelete, w.BankReset};
        const char* names[] = {"programming", "store", "erase all", "clear submaster", "delete", "last"};
        const int n = chance(0.4) ? 0 : uniform(1, 5);
        answerNextQuestion();
        note(std::string("click ") + names[n]);
        allPermitted_ = true;
        click(keys[n]);
    });
    add("menu", 1, 1, [this] {
        const int n = uniform(0, 4);
        answerNextQuestion();
        allPermitted_ = true;
        QAction* items[] = {w.ConsoleReset, w.Resetta, w.Valori100, w.Valori255, w.GreenMon};
        note("menu " + items[n]->objectName().toStdString());
        items[n]->trigger();
    });
    add("joystick", 2, 2, [this] {
        const auto x = static_cast<std::uint32_t>(uniform(0, 65535)),
                   y = static_cast<std::uint32_t>(uniform(0, 65535));
        note("joystick to " + std::to_string(x) + "," + std::to_string(y));
        sim_.joysticks().setPosition(0, x, y);
    });
    add("time passes", 22, 0, [this] {
        const int ms = chance(0.8) ? uniform(1, 150) : uniform(150, 1500);
        note("let " + std::to_string(ms) + " ms pass");
        sim_.clock().advance(ms);
    });
}

// One operator action; an action that finds nothing to do (a release with no
// key held) gives way to another draw.
void Session::act(bool topLevel) {
    double total = 0;
    for (const Action& a : actions_)
        total += topLevel ? a.top : a.inside;
    for (;;) {
        double pick = std::uniform_real_distribution<double>(0.0, total)(rng_);
        for (Action& a : actions_) {
            pick -= topLevel ? a.top : a.inside;
            if (pick > 0) continue;
            const std::size_t noted = noted_;
            a.run();
            if (noted_ != noted) return;
            break;
        }
    }
}

// Input waiting in the message loop when a handler yields.
void Session::onYield() {
    observe();
    // Once an invariant broke, every waiting loop leaves (as at a console reset)
    // so the session ends; so does a step whose fades have not ended in ten minutes.
    if (!hung_ && sim_.clock().now() - stepStarted_ > LongestStep) {
        fail("a fade that never ended", "still waiting after ten minutes");
        hung_ = true;
    }
    if (hung_) {
        platform::abortToken().raise();
        return;
    }
    watchFade();
    if ((w.SubFadeRunning == 1 || w.XfadeRunning == 1) && w.FadesPaused == 1) {
        if (++pausedPasses_ > PausedPassesBeforeResume) {
            pausedPasses_ = 0;
            ++depth_;
            note("click pause (the fade has waited long enough)");
            click(w.PauseBtn);
            --depth_;
        }
    } else {
        pausedPasses_ = 0;
    }
    if (quiet_ || depth_ >= MaxDepth || !chance(inject_)) return;
    ++depth_;
    act(false);
    checkAlways();
    --depth_;
}

// Channels linked or driven now: see excused_ and parked_.
void Session::observe() {
    for (int c = 1; c <= ChannelCount; ++c) {
        const std::uint8_t state = w.ChannelState[c];
        // Link edits and the joystick leave a submaster side no recall or release updated.
        // So does a channel with a preset level of its own in single-preset mode:
        // a recall or release leaves its submaster side as it was.
        if (state == ChannelLinked || state == ChannelPan || state == ChannelTilt ||
            (state == ChannelFree && w.SinglePresetMode == 1 && w.PresetA[c] != 0))
            staleSide_[c] = w.MemoryA[c];
        if (state == ChannelOn || state == ChannelPan || state == ChannelTilt) {
            parked_[0].set(static_cast<std::size_t>(c));
            parked_[1].set(static_cast<std::size_t>(c));
        }
    }
}

void Session::fail(const std::string& kind, const std::string& detail) {
    for (const Failure& f : failures_)
        if (f.kind == kind) return;
    failures_.push_back(Failure{kind, detail, step_, {trace_.begin(), trace_.end()}});
}

#define EXPECT_DESK(condition, kind, detail)                                                                 \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::ostringstream d_;                                                                           \
            d_ << detail;                                                                                    \
            fail(kind, d_.str());                                                                            \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)

// What holds at every moment a handler can yield.
void Session::checkAlways() {
    const auto inRange = [](auto v, long lo, long hi) { return v >= lo && v <= hi; };
    EXPECT_DESK(inRange(w.ActiveSubM, 0, SubmasterCount), "index out of range",
                "ActiveSubM " << w.ActiveSubM);
    EXPECT_DESK(inRange(w.ActivePage, 1, PageCount), "index out of range", "ActivePage " << w.ActivePage);
    EXPECT_DESK(inRange(w.ChaseNumb, 0, ChaseCount), "index out of range", "ChaseNumb " << w.ChaseNumb);
    EXPECT_DESK(inRange(w.ChannelGroup, 1, 4), "index out of range", "ChannelGroup " << w.ChannelGroup);
    EXPECT_DESK(w.SinglePresetMode == 0 || w.SinglePresetMode == 1, "index out of range",
                "SinglePresetMode " << w.SinglePresetMode);
    const long lastOffset = w.SinglePresetMode == 1 ? 32 : 48;
    EXPECT_DESK(
        inRange(w.ChannelOffset, 0, lastOffset) && w.ChannelOffset % (w.SinglePresetMode == 1 ? 32 : 16) == 0,
        "index out of range", "ChannelOffset " << w.ChannelOffset << " in mode " << w.SinglePresetMode);
    EXPECT_DESK(inRange(w.ChaseState, 0, 3), "index out of range", "ChaseState " << w.ChaseState);
    EXPECT_DESK(inRange(w.JoyPanChannel, 0, ChannelCount) && inRange(w.JoyTiltChannel, 0, ChannelCount),
                "index out of range", "joystick channels " << w.JoyPanChannel << ", " << w.JoyTiltChannel);
    EXPECT_DESK(inRange(w.FadeTime, 0, 900) && inRange(w.XfadeTime, 0, 900), "level out of range",
                "FadeTime " << w.FadeTime << ", XfadeTime " << w.XfadeTime);
    for (auto [name, v] : {std::pair{"GrandMaster", w.GrandMaster},
                           {"SubMasterLevel", w.SubMasterLevel},
                           {"FlashLevel", w.FlashLevel},
                           {"MemoryFadeA", w.MemoryFadeA},
                           {"MemoryFadeB", w.MemoryFadeB},
                           {"BankALevel", w.BankALevel},
                           {"BankBLevel", w.BankBLevel},
                           {"LiveMemory", w.LiveMemory}})
        EXPECT_DESK(inRange(v, 0, 255), "level out of range", name << " " << v);
    for (int c = 1; c <= ChannelCount; ++c) {
        EXPECT_DESK(w.ChannelState[c] <= ChannelTilt, "index out of range", "ChannelState(" << c << ")");
        for (auto [name, v] : {std::pair<const char*, long>{"PresetA", w.PresetA[c]},
                               {"PresetB", w.PresetB[c]},
                               {"PresetMix", w.PresetMix[c]},
                               {"SubMix", w.SubMix[c]},
                               {"MemoryA", w.MemoryA[c]},
                               {"MemoryB", w.MemoryB[c]},
                               {"EditBuffer", w.EditBuffer[c]},
                               {"FlashSave", w.FlashSave[c]}})
            EXPECT_DESK(inRange(v, 0, 255), "level out of range", name << "(" << c << ") " << v);
    }
    for (int s = 1; s <= SubmasterCount; ++s)
        EXPECT_DESK(inRange(w.SubLevels[s], 0, 255), "level out of range", "SubLevels(" << s << ")");
    EXPECT_DESK(w.LinkActive == 0 || w.AssignSub == 1, "LinkActive 1 without AssignSub 1",
                "LinkActive " << w.LinkActive << ", AssignSub " << int(w.AssignSub));
}

// What holds whenever no handler is running: every fade has ended and the desk is unlocked.
void Session::checkAtRest() {
    EXPECT_DESK(w.FaderLock == 0 && w.MasterBSilent == 0 && w.FadeBankLock == 0 && w.SubReadoutMute == 0,
                "a lock left set", "FaderLock " << int(w.FaderLock) << ", MasterBSilent " << w.MasterBSilent);
    EXPECT_DESK(w.SubFadeRunning == 0 && w.XfadeRunning == 0, "a fade that never ended",
                "SubFadeRunning " << int(w.SubFadeRunning) << ", XfadeRunning " << int(w.XfadeRunning));
    EXPECT_DESK(w.ChaseState != 0 || w.BusyLock == 0, "the desk stays locked after the fades", "BusyLock 1");
    EXPECT_DESK(!w.HiResTimer1->isEnabled() && !w.HiResTimer3->isEnabled() && !w.HiResTimer11->isEnabled(),
                "a fade timer left running",
                "HiResTimer1 " << w.HiResTimer1->isEnabled() << ", HiResTimer3 " << w.HiResTimer3->isEnabled()
                               << ", HiResTimer11 " << w.HiResTimer11->isEnabled() << ", ChaseState "
                               << w.ChaseState << ", SubFadeStep " << w.SubFadeStep << ", XfadeStep "
                               << w.XfadeStep);
    EXPECT_DESK(w.LiveMemory == 0 && w.MemoryFadeA == 255 && w.MemoryFadeB == 0,
                "the submaster crossfade not at rest",
                "LiveMemory " << w.LiveMemory << ", weights " << w.MemoryFadeA << "/" << w.MemoryFadeB);
    if (w.SinglePresetMode == 0) {
        EXPECT_DESK(w.ActiveSubM == 0, "a submaster selected in two-preset mode",
                    "ActiveSubM " << w.ActiveSubM);
        for (int s = 1; s <= SubmasterCount; ++s)
            EXPECT_DESK(w.SubOn[s] == 0, "a submaster selected in two-preset mode", "SubOn(" << s << ")");
    }
}

// OutputLevels against the level engine, wherever the state alone decides the
// level. Not for a channel with a preset level of its own in single-preset
// mode: the Parts let it keep what the submaster side last gave it, higher or
// lower than its preset, until the engine next rewrites it (the submaster fader
// does not rewrite a channel it no longer wins, and the submaster side counts
// the stored level, not the scaled one, against the preset). What a flash
// release puts back stands apart until the channel is next recomputed; and a
// channel that was linked (a link edit writes its submaster side unscaled, and
// the output one call late), on the joystick or with a preset level of its own
// keeps a submaster side that no recall or release updated, until that side is
// next written.
void Session::checkLevels() {
    if (!heldSubs_.empty() || w.ProgramMode != 0) return;
    std::bitset<ChannelCount + 1> flashed; // what the held channel keys hold
    for (const HeldFlash& f : w.HeldFlashes)
        flashed |= f.covered;
    ConsoleState engine = w; // the level engine on a copy of the state
    for (int c = 1; c <= ChannelCount; ++c) {
        if (flashed.test(static_cast<std::size_t>(c))) continue;
        const auto ch = static_cast<std::int16_t>(c);
        const std::uint8_t state = w.ChannelState[c];
        const bool single = w.SinglePresetMode == 1;
        if (state == ChannelLinked) staleSide_[c] = w.MemoryA[c];
        int expected = -1;
        if (state == ChannelOn && single) {
            expected = 255; // an on channel keeps full level
        } else if (state == ChannelFree && !(single && w.PresetA[c] != 0)) {
            ::MixPresets(engine, ch);
            if (single) ::MixMemory(engine, ch);
            expected = engine.OutputLevels[c];
        } else {
            continue;
        }
        if (w.OutputLevels[c] == expected) {
            excused_.reset(static_cast<std::size_t>(c));
            continue;
        }
        if (excused_.test(static_cast<std::size_t>(c))) continue;
        if (staleSide_[c] == w.MemoryA[c]) continue;
        staleSide_[c] = -1;
        EXPECT_DESK(false, "output differs from the level engine",
                    "channel " << c << " (state " << int(state) << ", PresetA " << w.PresetA[c]
                               << ", PresetB " << w.PresetB[c] << ", MemoryA " << w.MemoryA[c] << ", SubMix "
                               << w.SubMix[c] << ") outputs " << int(w.OutputLevels[c])
                               << ", the engine gives " << expected);
    }
}

// The faders show the state, one synchroniser tick after the last input.
void Session::checkFaders() {
    if (w.ProgramMode != 0) return;
    const bool single = w.SinglePresetMode == 1;
    // A locked desk shows the presets on every bank fader (the driven channels' too).
    const bool locked = w.BusyLock == 1 || (w.ChaseState == 1 && w.FadeTime > 0);
    for (int i = 1; i <= 16; ++i) {
        for (bool rowB : {false, true}) {
            const int c = bankChannel(rowB, i);
            Scroller* f = rowB ? w.BancoB[i] : w.BancoA[i];
            const std::uint8_t state = w.ChannelState[c];
            const std::string name = std::string(rowB ? "BancoB(" : "BancoA(") + std::to_string(i) + ")";
            auto& parked = parked_[rowB ? 1 : 0];
            if (state == ChannelOn || state == ChannelPan || state == ChannelTilt) {
                parked.set(static_cast<std::size_t>(c));
                EXPECT_DESK(locked || f->Value() == 255, "a fader does not show the state",
                            name << " of driven channel " << c << " at " << f->Value());
                continue;
            }
            if (state != ChannelFree || locked) continue;
            if (single) {
                // The recalled submaster's channels show the bottom; the other faders of
                // single-preset mode wait while the submaster side holds their channel.
                if (w.ShowMemory[ShowRecallRow][c] >= 1 && w.PresetA[c] == 0 && w.AssignSub == 0)
                    EXPECT_DESK(f->Value() == 255, "a fader does not show the state",
                                name << " of recalled channel " << c << " at " << f->Value());
                continue;
            }
            const std::int16_t preset = rowB ? w.PresetB[c] : w.PresetA[c];
            if (f->Value() == 255 - preset) {
                parked.reset(static_cast<std::size_t>(c));
                continue;
            }
            // A channel given back by its key or the joystick: its fader stays parked until moved.
            if (parked.test(static_cast<std::size_t>(c))) continue;
            EXPECT_DESK(false, "a fader does not show the state",
                        name << " at " << f->Value() << ", preset of channel " << c << " is " << preset);
        }
    }
    for (int s = 1; s <= SubmasterCount; ++s) {
        const int v = w.SubM[s]->Value();
        if (!single) {
            EXPECT_DESK(v == 255 - w.SubParkLevels[s], "a fader does not show the state",
                        "SubM(" << s << ") at " << v << " in two-preset mode");
        } else if (w.BusyLock == 1 || (w.ChaseState == 1 && w.FadeTime >= 1)) {
            EXPECT_DESK(v == w.SubPositions[s], "a submaster fader moves while a chase with a fade time runs",
                        "SubM(" << s << ") at " << v << ", accepted position " << w.SubPositions[s]);
        }
    }
}

void Session::checkKeys() {
    const bool single = w.SinglePresetMode == 1;
    // A held key shows its flash (in two-preset mode on both keys of its channel).
    const auto held = [this, single](int k) {
        const int twin = k <= 16 ? k + 16 : k - 16;
        return w.HeldFlashes[k].channel != 0 || (!single && w.HeldFlashes[twin].channel != 0);
    };
    for (int k = 1; k <= 32; ++k) {
        const int c = static_cast<int>(w.ChannelOffset) + (single ? k : (k - 1) % 16 + 1);
        if (c > ChannelCount || held(k)) continue;
        static const int faces[] = {ChannelKeyOff, ChannelKeyOn, ChannelKeySub, ChannelKeyPan,
                                    ChannelKeyTilt};
        // While link mode is on, a recall frees its channels without repainting their keys.
        if (w.AssignSub == 1 && w.ChannelState[c] == ChannelFree && w.AllLight[k]->Picture() == ChannelKeySub)
            continue;
        EXPECT_DESK(w.AllLight[k]->Picture() == faces[w.ChannelState[c]],
                    "a channel key does not show its channel",
                    "key " << k << " shows " << w.AllLight[k]->Picture() << ", channel " << c
                           << " is in state " << int(w.ChannelState[c]));
    }
}

// A preset level changes only through the fader that shows it (or a reset of presets).
void Session::checkPresetsKept() {
    if (allPermitted_) return;
    for (int c = 1; c <= ChannelCount; ++c) {
        if (permitted_.test(static_cast<std::size_t>(c))) continue;
        EXPECT_DESK(w.PresetA[c] == presetA_[c] && w.PresetB[c] == presetB_[c],
                    "a preset level changed by itself",
                    "channel " << c << ": preset A " << presetA_[c] << " -> " << w.PresetA[c] << ", preset B "
                               << presetB_[c] << " -> " << w.PresetB[c]);
    }
}

// While a submaster fade runs, its two sides stay as the transition loaded them.
void Session::watchFade() {
    const bool fading = w.SubFadeRunning == 1 && w.HiResTimer1->isEnabled() && w.SubFadeStep < 256;
    if (!fading) {
        watching_ = false;
        return;
    }
    // A new fade: the step went back, the half changed, or a reset left the old one.
    const std::uint64_t generation = platform::abortToken().generation();
    if (!watching_ || w.SubFadeStep < watchStep_ || w.LiveMemory != watchLive_ ||
        generation != watchGeneration_) {
        watching_ = true;
        watchGeneration_ = generation;
        watchLive_ = w.LiveMemory;
        watched_.reset();
        for (int c = 1; c <= ChannelCount; ++c) {
            sideA_[c] = w.MemoryA[c];
            sideB_[c] = w.MemoryB[c];
            if (w.ChannelState[c] == ChannelFree && w.PresetA[c] == 0)
                watched_.set(static_cast<std::size_t>(c));
        }
    } else {
        for (int c = 1; c <= ChannelCount; ++c) {
            if (!watched_.test(static_cast<std::size_t>(c)) || w.ChannelState[c] != ChannelFree ||
                w.PresetA[c] != 0)
                continue;
            EXPECT_DESK(w.MemoryA[c] == sideA_[c] && w.MemoryB[c] == sideB_[c],
                        "a running submaster fade had its sides rewritten",
                        "channel " << c << ": from " << sideA_[c] << " to " << sideB_[c] << ", now from "
                                   << w.MemoryA[c] << " to " << w.MemoryB[c] << " at step " << w.SubFadeStep);
        }
    }
    watchStep_ = w.SubFadeStep;
}

// One synchroniser tick with no input, so the faders can be compared with the state.
void Session::settle() {
    quiet_ = true;
    w.runHandler("HiResTimer14_Timer", [this] { w.HiResTimer14_Timer(); });
    quiet_ = false;
}

void Session::finish() {
    quiet_ = true;
    for (int k : std::set<int>(heldKeys_))
        releaseChannelKey(k);
    for (int s : std::set<int>(heldSubs_)) {
        note("release submaster key " + std::to_string(s));
        heldSubs_.erase(s);
        release(w.SubMCmd[s]);
    }
    if (w.FadesPaused == 1) {
        note("click pause");
        click(w.PauseBtn);
    }
    if (w.ChaseState == 1 && w.ChaseNumb >= 1 && w.ChaseNumb <= ChaseCount) {
        note("click chase " + std::to_string(w.ChaseNumb) + " to stop it");
        click(w.ChaseBtn[w.ChaseNumb]);
    }
    note("let 2000 ms pass");
    sim_.clock().advance(2000);
    quiet_ = false;
}

// One top-level step (an operator action, or the end of the session) and every check after it.
void Session::step(const std::function<void()>& action) {
    presetA_ = w.PresetA;
    presetB_ = w.PresetB;
    permitted_.reset();
    allPermitted_ = false;
    stepStarted_ = sim_.clock().now();
    observe();
    action();
    observe();
    checkAlways();
    checkAtRest();
    checkLevels();
    settle();
    checkPresetsKept();
    checkFaders();
    checkKeys();
}

std::vector<Failure> Session::play() {
    checkAlways();
    for (step_ = 1; step_ <= options_.actions && !hung_; ++step_)
        step([this] { act(true); });
    if (hung_) return failures_;
    step([this] { finish(); });
    return failures_;
}

} // namespace

std::vector<Failure> playSession(const Options& options) {
    Session session(options);
    return session.play();
}

} // namespace stress
