/*
 * Plays a random operator session against the console, driving it only through its keys, faders,
 * menu actions, joystick and virtual clock, and returns what broke. A weighted table of actions is
 * drawn from once per top-level step, and again at yields through the event pump's input hook, so
 * one input can run inside another handler up to MaxDepth levels deep. After each step a fixed
 * sequence of Invariants checks runs; any broken check, and any Qt message that
 * stress::handlerFailed flags, is passed to fail, which keeps the first failure of each kind with
 * a snapshot of recent notes. The file-scope pointer current links Qt's message handler to the
 * live Session, so only one Session may exist at a time. The constructor must run first: it loads
 * the console, fills a show, builds the table and installs the hook, and the destructor undoes the
 * hook and handler.
 */
#include "session.h"

#include "harness.h"
#include "invariants.h"

#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/scroller.h"
#include "platform/eventpump.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"
#include "platform/simulatedservices.h"

#include <QAction>
#include <QColor>
#include <QTest>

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
// The number of recent notes kept in trace_; older ones drop from the front and are not part of a
// failure's trace.
constexpr std::size_t TraceLength = 60;
// Measured in onYield from stepStarted_, so the limit covers one whole step including any nested
// yields; 600000 ms is the ten minutes named in the failure.
constexpr double LongestStep = 600000; // ms of virtual time for one top-level action

// Who the current failure handler reports to (the session in play).
class Session;
// Set by the constructor and cleared by the destructor; messageHandler reports to it only while it
// is non-null.
Session* current = nullptr;

class Session {
public:
    explicit Session(const Options& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::vector<Failure> play();
    // Every flagged message shares one kind, so only the first such message of a session is kept.
    void handlerFailed(const QString& message) { fail("a handler failed", message.toStdString()); }

private:
    // ---- randomness ----
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // The draw is in [0, 1), so p = 0.05 is true about one time in twenty, and any p of 1 or more
    // is always true.
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    // A fader position: often an end, else anywhere in range.
    int position(Scroller* f) {
        const int lo = f->MinNumber(), hi = f->Max();
        // Pick 0 or 1 gives an end of the range, so each end comes up a little over one time in
        // ten, counting its share of the uniform case.
        const int pick = uniform(0, 9);
        if (pick == 0) return lo;
        if (pick == 1) return hi;
        return uniform(lo, hi);
    }

    // ---- input through the controls ----
    void note(const std::string& what);
    // press and release are separate so that a key can stay down across other actions; heldKeys_
    // and heldSubs_ record what is down.
    void click(PictureKey* key, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(key, button); }
    void press(PictureKey* key, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(key, button); }
    void release(PictureKey* key, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(key, button);
    }
    void move(Scroller* fader, int value) { fader->letValue(value); }
    void answerNextQuestion() {
        // Set before any action that may ask a question, so the session's random draws decide the
        // answer.
        sim_.messageBoxes().setDefaultAnswer(chance(0.5) ? platform::MsgResult::Yes
                                                         : platform::MsgResult::No);
    }
    void permit(int channel) { checks_.permit(channel); }

    void releaseChannelKey(int k);
    void buildActions();
    void act(bool topLevel);
    void onYield();

    // ---- checks ----
    void fail(const std::string& kind, const std::string& detail);
    void observe() { checks_.observe(); }
    void checkAlways() { checks_.checkAlways(); }
    void settle();
    void finish();
    void step(const std::function<void()>& action);

    Options options_;
    std::mt19937 rng_;
    platform::SimulatedServices sim_;
    // Declared before w, which binds to it, and before checks_, which takes w; moving these
    // members would bind to objects not yet built.
    std::unique_ptr<Lumivor> console_ = startConsole();
    Lumivor& w = *console_;
    // Replaced in the constructor by a draw in [0.05, 0.4); it is the chance that a yield gets an
    // injected action.
    double inject_ = 0.2;
    // How many injected actions are running inside yields right now; note shows it, and onYield
    // stops injecting at MaxDepth.
    int depth_ = 0;
    int step_ = 0;
    bool quiet_ = false;            // no operator input while the harness settles the desk
    std::vector<Failure> failures_; // the first of each kind
    // Once set, every later yield raises the abort token, and play stops without the finishing
    // step.
    bool hung_ = false;
    std::deque<std::string> trace_;
    // Counts every note ever made (trace_ is capped), so act can tell whether an action actually
    // did anything.
    std::size_t noted_ = 0;
    double stepStarted_ = 0;

    struct Action {
        const char* name;
        // A weight of 0 in inside keeps an action out of yields.
        double top, inside; // weights
        std::function<void()> run;
    };
    std::vector<Action> actions_;

    std::set<int> heldKeys_; // channel keys pressed and not yet released
    std::set<int> heldSubs_; // submaster keys likewise
    Invariants checks_{w, [this](const std::string& kind, const std::string& detail) { fail(kind, detail); }};
    // Consecutive yields that found a running fade paused; reset whenever that is not the case.
    int pausedPasses_ = 0;
};

QtMessageHandler previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Chained in any case, so the previous handler still sees every message.
    if (current && stress::handlerFailed(type, message)) current->handlerFailed(message);
    if (previousHandler) previousHandler(type, context, message);
}

// Every draw in the constructor comes from rng_ before any action, so the same seed builds the
// same show and the same inject_.
Session::Session(const Options& options) : options_(options), rng_(options.seed) {
    current = this;
    previousHandler = qInstallMessageHandler(messageHandler);
    sim_.joysticks().plug(0);
    w.Form_Load();

    // A show: submasters 1..8 of pages 1 and 2 with a few channels each and fade times 0..2 s.
    for (int page = 1; page <= 2; ++page) {
        for (int sub = 1; sub <= 8; ++sub) {
            // Rows are numbered page by page; page 2, submaster 3 is row SubmasterCount + 3.
            auto& row = w.ShowMemory[(page - 1) * SubmasterCount + sub];
            // Channels are drawn with repeats, so a row may end up with fewer than n distinct
            // channels set.
            for (int n = uniform(2, 12); n > 0; --n)
                row[uniform(1, ChannelCount)] = static_cast<std::int16_t>(uniform(0, 255));
            // uniform(0, 4) == 0 holds one time in five, giving a stored fade time of 1 or 2;
            // otherwise the time is 0.
            row[ShowFadeTimeColumn] = static_cast<std::int16_t>(uniform(0, 4) == 0 ? uniform(1, 2) : 0);
        }
    }
    inject_ = std::uniform_real_distribution<double>(0.05, 0.4)(rng_);
    buildActions();
    // Installed last, so nothing the constructor does gets injected input.
    sim_.pump().setInputHook([this] { onYield(); });
}

Session::~Session() {
    // Cleared before the members go away, since the hook captures this.
    sim_.pump().setInputHook({});
    qInstallMessageHandler(previousHandler);
    current = nullptr;
}

void Session::note(const std::string& what) {
    std::ostringstream line;
    // Gives lines such as "step 12 at a yield (depth 1), 3400 ms: click Go".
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

// The release ends with a click, which in two-preset mode may switch the channel
// on (its presets go to 0).
void Session::releaseChannelKey(int k) {
    note("release channel key " + std::to_string(k));
    heldKeys_.erase(k);
    // The permit has to come before the release, whose click may zero the channel's presets.
    if (w.SinglePresetMode == 0) permit(twoPresetChannel(w, k));
    // The release puts back the levels its press saved, whatever changed meanwhile.
    checks_.excuseRelease(k);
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
        // Only keys 1 to 32 are pressed; with at most two held, as with two fingers.
        const int k = uniform(1, 32);
        if (heldKeys_.count(k) || heldKeys_.size() >= 2) return;
        note("press channel key " + std::to_string(k));
        heldKeys_.insert(k);
        press(w.AllLight[k]);
    });
    add("channel key release", 7, 5, [this] {
        if (heldKeys_.empty()) return;
        // Picks one of the held keys at random by advancing from the start of the ordered set.
        releaseChannelKey(*std::next(heldKeys_.begin(), uniform(0, static_cast<int>(heldKeys_.size()) - 1)));
    });
    add("channel key click", 12, 10, [this] {
        const int k = uniform(1, 32);
        if (heldKeys_.count(k)) return;
        const bool right = chance(0.05);
        note(std::string(right ? "right-click" : "click") + " channel key " + std::to_string(k));
        // In two-preset mode switching a channel on takes its presets to 0.
        if (w.SinglePresetMode == 0) permit(twoPresetChannel(w, k));
        // With Link the only mode on, a click changes nothing.
        const bool linkOnly = w.SinglePresetMode == 1 && w.AssignSub == 1 && w.AssignOnOff == 0 &&
                              w.AssignPan == 0 && w.AssignTilt == 0;
        // A copy, so the click can be compared with the channel states from before it.
        const auto states = w.ChannelState;
        click(w.AllLight[k], right ? Qt::RightButton : Qt::LeftButton);
        if (linkOnly && w.ChannelState != states)
            fail("a channel-key click in Link mode changed a channel", "");
    });
    add("mode key", 8, 8, [this] {
        PictureKey* keys[] = {w.OnOffBtn, w.SottoMast, w.Solo, w.Pan, w.Tilt};
        const char* names[] = {"on/off", "link", "solo", "pan", "tilt"};
        // Weights out of 100: on/off 35, link 25, solo and pan 15 each, tilt 10.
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
        permit(bankChannel(w, rowB, i));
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
        // Half the time, the active submaster if it is in range, otherwise any of 1 to 8.
        const int i =
            chance(0.5) && w.ActiveSubM >= 1 && w.ActiveSubM <= SubmasterCount ? w.ActiveSubM : uniform(1, 8);
        const int v = position(w.SubM[i]);
        note("move SubM(" + std::to_string(i) + ") to " + std::to_string(v));
        move(w.SubM[i], v);
    });
    add("fade time", 6, 5, [this] {
        // Draws 0 or 1 move Tempor (one time in three); 2 to 5 index the keys below.
        const int how = uniform(0, 5);
        if (how <= 1) {
            const int v = chance(0.1) ? uniform(3, 6) : uniform(0, 2);
            note("move Tempor to " + std::to_string(v));
            move(w.Tempor, v);
            return;
        }
        // "-1" is in the table twice, so how = 3 and how = 5 both click SSCommand2, giving it
        // twice the weight of +1 or -10.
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
        // A move of no notches is not noted, so act draws another action.
        if (notches == 0) return;
        note("wheel " + std::to_string(notches) + " over " + f->objectName().toStdString());
        if (kind <= 1) permit(bankChannel(w, kind == 1, i));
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
        // At most one submaster key is held at a time, so the release below takes the only one.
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
        checks_.permitAll();
        click(w.SinglePreset);
    });
    add("bank reset", 2, 2, [this] {
        const bool b = chance(0.5);
        note(std::string("click ") + (b ? "B rst" : "A rst"));
        checks_.permitAll();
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
        // The programming key four times in ten; otherwise one of the five others, with equal
        // chance.
        const int n = chance(0.4) ? 0 : uniform(1, 5);
        answerNextQuestion();
        note(std::string("click ") + names[n]);
        checks_.permitAll();
        click(keys[n]);
    });
    add("menu", 1, 1, [this] {
        const int n = uniform(0, 4);
        answerNextQuestion();
        checks_.permitAll();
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
    // The only action that moves the clock on its own, and it has no inside weight, so time never
    // jumps from within a yield.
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
        // The pick counts down through the weights; with weights 5, 7, 12 and pick 9, the first
        // leaves 4 and the second leaves -3, so the second runs.
        double pick = std::uniform_real_distribution<double>(0.0, total)(rng_);
        for (Action& a : actions_) {
            pick -= topLevel ? a.top : a.inside;
            // An action with weight 0 leaves pick positive and is passed over.
            if (pick > 0) continue;
            const std::size_t noted = noted_;
            a.run();
            // If the action made no note it found nothing to do (no key held, a key already held),
            // and the draw is repeated with the same weights.
            if (noted_ != noted) return;
            break;
        }
    }
}

// Input waiting in the message loop when a handler yields.
void Session::onYield() {
    // Seen at every yield, so the checks can follow changes made in the middle of a handler.
    observe();
    // Once an invariant broke, every waiting loop leaves (as at a console reset)
    // so the session ends; so does a step whose fades have not ended in ten minutes.
    if (!hung_ && sim_.clock().now() - stepStarted_ > LongestStep) {
        fail("a fade that never ended", "still waiting after ten minutes");
        hung_ = true;
    }
    if (hung_) {
        // Each waiting loop gives up, so a stuck fade ends the session instead of spinning.
        platform::abortToken().raise();
        return;
    }
    checks_.watchFade();
    // Stands in for an operator who ends a long pause; depth_ is raised so the note is marked as
    // coming at a yield.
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
    // No input while quiet_, beyond MaxDepth, or when the chance fails; the paused-fade click
    // above still happens in all these cases.
    if (quiet_ || depth_ >= MaxDepth || !chance(inject_)) return;
    ++depth_;
    act(false);
    // Checked right away, before the interrupted handler goes on and could hide what the injected
    // input did.
    checkAlways();
    --depth_;
}

void Session::fail(const std::string& kind, const std::string& detail) {
    for (const Failure& f : failures_)
        if (f.kind == kind) return;
    // The trace is copied as it is now, so it ends with the action during which the failure broke.
    failures_.push_back(Failure{kind, detail, step_, {trace_.begin(), trace_.end()}});
}

// One synchroniser tick with no input, so the faders can be compared with the state.
void Session::settle() {
    // quiet_ keeps yields inside the tick from injecting input, so the tick sees only what the
    // step left.
    quiet_ = true;
    w.runHandler("HiResTimer14_Timer", [this] { w.HiResTimer14_Timer(); });
    quiet_ = false;
}

void Session::finish() {
    quiet_ = true;
    // Loops over a copy, because releaseChannelKey erases from heldKeys_.
    for (int k : std::set<int>(heldKeys_))
        releaseChannelKey(k);
    for (int s : std::set<int>(heldSubs_)) {
        note("release submaster key " + std::to_string(s));
        heldSubs_.erase(s);
        release(w.SubMCmd[s]);
    }
    // Lifts a pause and stops a running chase, then lets 2000 ms pass, so the final checks see the
    // desk at rest.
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
    // The order matters: observations come before and after the action, the rest checks come next,
    // and settle runs its tick between checkLevels and the checks of presets, faders and keys.
    checks_.beginAction();
    stepStarted_ = sim_.clock().now();
    observe();
    action();
    observe();
    checkAlways();
    checks_.checkAtRest();
    // Tells the checks that follow whether a submaster key is still down.
    checks_.setSubmasterKeysHeld(!heldSubs_.empty());
    checks_.checkLevels();
    settle();
    checks_.checkPresetsKept();
    checks_.checkFaders();
    checks_.checkKeys();
}

std::vector<Failure> Session::play() {
    checkAlways();
    // After the loop step_ is one past the last action, and that number labels the finishing
    // step's notes and failures.
    for (step_ = 1; step_ <= options_.actions && !hung_; ++step_)
        step([this] { act(true); });
    // A hung session skips finish, whose clicks and clock advance would only wait again.
    if (hung_) return failures_;
    step([this] { finish(); });
    return failures_;
}

} // namespace

// The Session lives only for this call; its destructor restores the message handler and clears the
// input hook before returning.
std::vector<Failure> playSession(const Options& options) {
    Session session(options);
    return session.play();
}

} // namespace stress
