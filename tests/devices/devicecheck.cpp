// The host's side of make test-devices: reads what each emulated device
// received (its traffic log) and what the console reported holding, and
// checks the traffic against the devices' own protocols. Nothing of the
// console's code is used here: the FTDI requests, the DMX USB Pro messages and
// the K8062 reports are decoded from their definitions.
//
//   lumivor_devicecheck <results folder> [scenario...]
//
// With scenarios named, only those are checked.
// Prints one line per check and ends with "N passed, N failed".

#include "devicelog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Levels = std::array<std::uint8_t, 64>;
using devicelog::Event;

std::string dir;
int passed = 0, failed = 0;

void verdict(const std::string& name, bool ok, const std::string& detail) {
    std::printf("%s %s: %s\n", ok ? "PASS" : "FAIL", name.c_str(), detail.c_str());
    (ok ? passed : failed)++;
}

std::string format(const char* f, double a = 0, double b = 0, double c = 0, double d = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

// ---- What the console reported ----------------------------------------------------------------

// Levels the console held from `us` (its faders all moved) until `until`
// (the next move began, or the interface was closed).
struct LevelChange {
    std::int64_t us;
    Levels levels;
    std::int64_t until = 0;
};

struct ConsoleReport {
    bool read = false;
    std::string started;
    std::vector<LevelChange> changes;
    struct Box {
        std::int64_t us;
        std::string text;
    };
    std::vector<Box> boxes;
    std::vector<std::pair<std::int64_t, std::string>> joystick; // readings
    std::vector<std::int64_t> stickMoves;
    std::int64_t closingUs = 0, closedUs = 0;
    std::string parport, parportAfter;           // ppdev client holding the port while running, after the end
    std::map<std::string, std::string> analyser; // phase -> "bar .. threshold .. quiet .. chase .. .."
    std::vector<std::string> dialogs;
    long captured = -1;
    std::string error;
};

bool levelsFromHex(const std::string& hex, Levels& out) {
    if (hex.size() != 128) return false;
    for (std::size_t i = 0; i < 64; ++i)
        out[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return true;
}

ConsoleReport readConsole(const std::string& name) {
    ConsoleReport r;
    std::ifstream in(dir + "/" + name + ".console.log");
    if (!in) {
        r.error = "no console report " + name + ".console.log";
        return r;
    }
    r.read = true;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::int64_t us = 0;
        std::string word;
        s >> us >> word;
        std::string rest;
        std::getline(s, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (word == "started")
            r.started = rest;
        else if (word == "box") {
            r.boxes.push_back({us, rest});
        } else if (word == "closing")
            r.closingUs = us;
        else if (word == "joystick")
            r.joystick.emplace_back(us, rest);
        else if (word == "stick")
            r.stickMoves.push_back(us);
        else if (word == "analyser")
            r.analyser[rest.substr(0, rest.find(' '))] = rest.substr(rest.find(' ') + 1);
        else if (word == "dialog")
            r.dialogs.push_back(rest);
        else if (word == "captured")
            r.captured = std::stol(rest);
        else if (word == "parport")
            r.parport = rest;
        else if (word == "after")
            r.parportAfter = rest;
        else if (word == "closed")
            r.closedUs = us;
        else if (word == "moving" && !r.changes.empty() && r.changes.back().until == 0)
            r.changes.back().until = us;
        else if (word == "error")
            r.error = rest;
        else if (word == "levels") {
            LevelChange c{us, {}};
            if (levelsFromHex(rest, c.levels)) r.changes.push_back(c);
        }
    }
    if (r.error.empty() && r.closedUs == 0) r.error = "the console did not reach its end";
    for (auto& c : r.changes)
        if (c.until == 0) c.until = r.closedUs;
    return r;
}

bool readDevice(const std::string& name, std::vector<Event>& events, std::string& error) {
    return devicelog::read(dir + "/" + name + ".device.log", events, error);
}

// ---- Frames against the console's levels -------------------------------------------------------

struct Frame {
    std::int64_t us;
    Bytes slots; // slot 0 is the start code
};

// The frames that started settleUs after each level change and before the
// next move: there the console held one set of levels throughout.
std::vector<std::vector<const Frame*>> steadyFrames(const std::vector<Frame>& frames,
                                                    const ConsoleReport& console, std::int64_t settleUs) {
    std::vector<std::vector<const Frame*>> windows;
    for (const auto& change : console.changes) {
        windows.emplace_back();
        for (const Frame& f : frames)
            if (f.us >= change.us + settleUs && f.us < change.until) windows.back().push_back(&f);
    }
    return windows;
}

// Every steady frame carries exactly the levels the console held, and each
// level set is seen in at least three frames.
bool framesFollowLevels(const std::vector<Frame>& frames, const ConsoleReport& console, std::int64_t settleUs,
                        std::string& detail) {
    if (console.changes.empty()) {
        detail = "the console reported no levels";
        return false;
    }
    const auto windows = steadyFrames(frames, console, settleUs);
    std::string counts;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Levels& held = console.changes[i].levels;
        for (const Frame* f : windows[i]) {
            for (int c = 1; c <= 64; ++c) {
                const int got = c < int(f->slots.size()) ? f->slots[std::size_t(c)] : -1;
                if (got != held[std::size_t(c - 1)]) {
                    detail =
                        format("frame at %.3f s, channel %.0f: %.0f where the console held %.0f",
                               double(f->us - console.changes[0].us) / 1e6, c, got, held[std::size_t(c - 1)]);
                    return false;
                }
            }
        }
        if (windows[i].size() < 3) {
            detail =
                format("only %.0f frames carried level set %.0f", double(windows[i].size()), double(i + 1));
            return false;
        }
        counts += (counts.empty() ? "" : ", ") + std::to_string(windows[i].size());
    }
    detail = "64 channels byte-exact in " + counts + " frames of the " +
             std::to_string(console.changes.size()) + " level sets";
    return true;
}

// The most common period, to 2 ms (the centre of the fullest 2 ms bin), and
// the share of periods in that bin.
std::pair<double, double> commonPeriod(const std::vector<double>& periods) {
    std::map<long, int> bins;
    for (double p : periods)
        ++bins[std::lround(p / 2)];
    const auto fullest = std::max_element(bins.begin(), bins.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    if (fullest == bins.end()) return {NAN, 0};
    return {double(fullest->first * 2), double(fullest->second) / double(periods.size())};
}

// Periods between consecutive steady frames, in milliseconds.
std::vector<double> steadyPeriods(const std::vector<Frame>& frames, const ConsoleReport& console,
                                  std::int64_t settleUs) {
    std::vector<double> periods;
    for (const auto& window : steadyFrames(frames, console, settleUs))
        for (std::size_t i = 1; i < window.size(); ++i)
            periods.push_back(double(window[i]->us - window[i - 1]->us) / 1000);
    return periods;
}

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---- FTDI chip requests ------------------------------------------------------------------------

// Vendor requests of the FT232 (bRequest), from the chip's definition.
constexpr std::uint8_t FtReset = 0, FtModemCtrl = 1, FtFlowCtrl = 2, FtBaud = 3, FtData = 4, FtLatency = 9;

// The FT232R baud rate from its divisor: 14 bits of integer part and three
// bits (wValue 15:14, wIndex 0) choosing the eighths 0, 1/2, 1/4, 1/8, 3/8, 5/8, 3/4, 7/8.
double ftBaud(const Event& e) {
    static const double eighths[] = {0, 0.5, 0.25, 0.125, 0.375, 0.625, 0.75, 0.875};
    const int integer = e.value & 0x3FFF;
    const int fraction = (e.value >> 14) | ((e.index & 1) << 2);
    if (integer == 0 && fraction == 0) return 3000000;
    if (integer == 1 && fraction == 0) return 2000000;
    return 3000000.0 / (integer + eighths[fraction]);
}

std::string describeRequest(const Event& e) {
    switch (e.request) {
    case FtReset:
        return e.value == 0   ? "reset"
               : e.value == 1 ? "purge host data"
               : e.value == 2 ? "purge data for host"
                              : "reset?";
    case FtModemCtrl: {
        std::string s = "modem";
        if (e.value & 0x0100) s += e.value & 1 ? " DTR on" : " DTR off";
        if (e.value & 0x0200) s += e.value & 2 ? " RTS on" : " RTS off";
        return s;
    }
    case FtFlowCtrl: {
        const int mode = e.index >> 8;
        return mode == 0   ? "flow none"
               : mode == 1 ? "flow RTS/CTS"
               : mode == 2 ? "flow DTR/DSR"
                           : "flow XON/XOFF";
    }
    case FtBaud:
        return format("baud %.0f", ftBaud(e));
    case FtData: {
        const int bits = e.value & 0xFF, parity = (e.value >> 8) & 7, stop = (e.value >> 11) & 7;
        std::string s = std::to_string(bits) + "NOEMS"[parity > 4 ? 0 : parity] +
                        (stop == 0   ? "1"
                         : stop == 1 ? "1.5"
                                     : "2");
        return s + (e.value & 0x4000 ? " break on" : "");
    }
    case FtLatency:
        return "latency " + std::to_string(e.value & 0xFF) + " ms";
    default:
        return format("request %.0f", e.request);
    }
}

bool isVendorOut(const Event& e) {
    return e.kind == 'C' && e.requestType == 0x40;
}
bool isBreak(const Event& e, bool on) {
    return isVendorOut(e) && e.request == FtData && bool(e.value & 0x4000) == on;
}

// ---- DMX USB Pro messages ----------------------------------------------------------------------

struct ProMessage {
    std::int64_t us;
    std::uint8_t label;
    Bytes data;
    bool ended;        // closed by E7 where the length says
    int transfers = 1; // the transfers its bytes came in
};

// Messages of a byte stream: 7E, label, length (low byte first), data, E7.
std::vector<ProMessage> proMessages(const std::vector<Event>& events, char kind, std::size_t& junk) {
    std::vector<ProMessage> out;
    Bytes stream;
    std::vector<std::int64_t> times;
    std::vector<int> transfer; // the transfer each byte came in
    for (const Event& e : events) {
        if (e.kind != kind) continue;
        // The chip's reads start with two status bytes per packet.
        const std::size_t skip = kind == 'I' ? 2 : 0;
        for (std::size_t i = skip; i < e.data.size(); ++i) {
            stream.push_back(e.data[i]);
            times.push_back(e.us);
            transfer.push_back(int(&e - events.data()));
        }
    }
    junk = 0;
    std::size_t p = 0;
    while (p < stream.size()) {
        if (stream[p] != 0x7E) {
            ++junk;
            ++p;
            continue;
        }
        if (p + 4 > stream.size()) break;
        const std::size_t length = stream[p + 2] | stream[p + 3] << 8;
        if (p + 5 + length > stream.size()) break;
        ProMessage m{times[p], stream[p + 1],
                     Bytes(stream.begin() + long(p + 4), stream.begin() + long(p + 4 + length)),
                     stream[p + 4 + length] == 0xE7};
        m.transfers =
            int(std::set<int>(transfer.begin() + long(p), transfer.begin() + long(p + 5 + length)).size());
        out.push_back(std::move(m));
        p += 5 + length;
    }
    junk += stream.size() - p;
    return out;
}

std::string hex(const Bytes& b) {
    return devicelog::hex(b.data(), b.size());
}

// DMX output messages (label 6): byte-exact frames of the console's levels.
// A message whose write ran out of the console's time reaches the widget in
// two or more transfers: the rest of it comes before the next message, so
// every message is still whole where it ends. Returns how many came so.
int checkProOutput(const std::string& name, const std::vector<ProMessage>& sent,
                   const ConsoleReport& console) {
    std::vector<Frame> frames;
    std::string bad;
    int cut = 0;
    for (const ProMessage& m : sent) {
        if (m.label != 6) continue;
        if (m.transfers > 1) ++cut;
        if (!m.ended) bad = "a DMX message without its end byte";
        if (m.data.empty() || m.data[0] != 0) bad = "a DMX message without start code 0";
        if (m.data.size() > 65 &&
            std::any_of(m.data.begin() + 65, m.data.end(), [](auto b) { return b != 0; }))
            bad = "slots past 64 not dark";
        frames.push_back({m.us, m.data});
    }
    if (!bad.empty()) {
        verdict(name + " DMX messages", false, bad);
        return cut;
    }
    std::string detail;
    const bool ok = framesFollowLevels(frames, console, 150000, detail);
    const auto periods = steadyPeriods(frames, console, 150000);
    verdict(name + " DMX messages", ok,
            detail + format("; %.0f messages of %.0f data bytes, median period %.1f ms; %.0f came in more "
                            "than one transfer",
                            double(frames.size()), frames.empty() ? 0.0 : double(frames.back().slots.size()),
                            median(periods), cut));
    return cut;
}

// On a busy host with a device that is now and then slow: writes that ran out
// of the console's time were late frames, nothing more. No box but the
// opening's before the console closed the interface itself, and at least one
// late frame (the device holds some transfers past the console's time).
void checkOnlyLate(const std::string& name, const ConsoleReport& console, int late, const std::string& what) {
    std::string boxes;
    bool ok = late > 0;
    for (const auto& box : console.boxes) {
        if (console.closingUs != 0 && box.us >= console.closingUs) continue;
        const bool opening = box.text.find(" ok!") != std::string::npos;
        ok = ok && opening;
        boxes += (boxes.empty() ? "\"" : ", \"") + box.text + "\"";
    }
    verdict(name + " late frames", ok,
            std::to_string(late) + " " + what +
                "; boxes before the close: " + (boxes.empty() ? "none" : boxes));
}

// ---- The checks --------------------------------------------------------------------------------

// The console's report of a scenario; a failed check when it is missing or cut short.
bool consoleOf(const std::string& name, ConsoleReport& console) {
    console = readConsole(name);
    if (console.error.empty()) return true;
    verdict(name, false, console.error);
    return false;
}

// The console's report and the device's log of a scenario.
bool prepare(const std::string& name, ConsoleReport& console, std::vector<Event>& events) {
    if (!consoleOf(name, console)) return false;
    std::string error;
    if (readDevice(name, events, error)) return true;
    verdict(name, false, error);
    return false;
}

void checkOpenDmx(const std::string& name, bool loaded) {
    ConsoleReport console;
    std::vector<Event> events;
    if (!prepare(name, console, events)) return;

    // Set-up: from the console's reset to the first break, exactly these requests.
    const auto firstBreak =
        std::find_if(events.begin(), events.end(), [](const Event& e) { return isBreak(e, true); });
    auto reset = firstBreak;
    while (reset != events.begin() &&
           !(isVendorOut(*reset) && reset->request == FtReset && reset->value == 0))
        --reset;
    std::vector<std::string> setup;
    for (auto it = reset; it != firstBreak; ++it)
        if (isVendorOut(*it)) setup.push_back(describeRequest(*it));
    const std::vector<std::string> expected = {
        "reset",           "baud 250000",        "8N2", "flow none", "modem RTS off",
        "purge host data", "purge data for host"};
    std::string got;
    for (const auto& s : setup)
        got += (got.empty() ? "" : ", ") + s;
    verdict(name + " set-up", firstBreak != events.end() && setup == expected,
            got.empty() ? "no set-up seen" : got);

    // Packets: break on, break off, then the start code and 64 slots. A packet
    // cut short is one whose write ran out of the console's time: the rest was
    // dropped, and the next break began a whole one. Its bytes must still be
    // the start code and the levels from channel 1 on.
    std::vector<Frame> frames, cut;
    std::vector<double> breaks, sending; // break length, break to last byte
    std::string bad;
    for (auto it = firstBreak; it != events.end(); ++it) {
        if (!isBreak(*it, true)) continue;
        const auto off = std::next(it);
        if (off == events.end() || !isBreak(*off, false)) {
            bad = "a break not followed by its end";
            break;
        }
        breaks.push_back(double(off->us - it->us) / 1000);
        Frame f{it->us, {}};
        std::int64_t last = off->us;
        for (auto d = std::next(off); d != events.end() && d->kind == 'O'; ++d) {
            f.slots.insert(f.slots.end(), d->data.begin(), d->data.end());
            last = d->us;
        }
        if (f.slots.size() < 65 && (f.slots.empty() || f.slots[0] == 0)) {
            cut.push_back(std::move(f));
            continue;
        }
        sending.push_back(double(last - it->us) / 1000);
        if (f.slots.size() != 65 || f.slots[0] != 0) {
            bad = format("a packet of %.0f bytes, start code %.0f", double(f.slots.size()),
                         f.slots.empty() ? -1.0 : f.slots[0]);
            break;
        }
        frames.push_back(std::move(f));
    }
    if (bad.empty() && cut.size() * 2 > frames.size()) bad = "more packets cut short than whole";
    const auto cutWindows = steadyFrames(cut, console, 150000);
    for (std::size_t w = 0; w < cutWindows.size(); ++w)
        for (const Frame* f : cutWindows[w])
            for (std::size_t c = 1; bad.empty() && c < f->slots.size(); ++c)
                if (f->slots[c] != console.changes[w].levels[c - 1])
                    bad = "a packet cut short with levels the console did not hold";
    std::string detail;
    const bool ok = bad.empty() && framesFollowLevels(frames, console, 150000, detail);
    verdict(name + " packets", ok,
            bad.empty() ? detail + "; " + std::to_string(cut.size()) + " packets cut short" : bad);
    if (loaded) {
        checkOnlyLate(name, console, int(cut.size()), "packets cut short");
        return;
    }

    // The period while the console only ticks (moving 64 faders holds its
    // user-interface thread, and with it the tick). Under software emulation
    // the guest is now and then starved of time, and the ticks of such a
    // stretch come late; the period the packets keep otherwise is the most
    // common one, taken to the emulator's resolution of about 2 ms. Where the
    // emulated USB takes so long to carry one packet (its four transfers) that
    // the tick cannot keep its period, it may lag by at most that time.
    const auto periods = steadyPeriods(frames, console, 150000);
    const auto [usual, share] = commonPeriod(periods);
    const double carry = median(sending);
    const bool slowUsb = carry > 25;
    const bool keeps = slowUsb ? usual >= 48 && usual <= 50 + carry + 2 : std::fabs(usual - 50) <= 2;
    verdict(name + " refresh", keeps,
            format("usual period %.0f ms (50 ms set) in %.0f %% of %.0f steady packets; median %.2f ms, ",
                   usual, share * 100, double(periods.size()), median(periods)) +
                format("longest %.2f ms; a packet took %.1f ms to send (break %.1f ms)",
                       periods.empty() ? NAN : *std::max_element(periods.begin(), periods.end()), carry,
                       median(breaks)) +
                (slowUsb ? "; USB too slow here for 50 ms: judged against the sending time" : ""));
}

// The D2XX variant: purges, latency 1 ms, the parameters request and the
// widget's reply, then label-6 messages.
void checkProD2xx(const std::string& name, bool loaded) {
    ConsoleReport console;
    std::vector<Event> events;
    if (!prepare(name, console, events)) return;
    std::size_t junkOut = 0, junkIn = 0;
    const auto sent = proMessages(events, 'O', junkOut);
    const auto answered = proMessages(events, 'I', junkIn);

    bool latency = false;
    for (const Event& e : events)
        if (isVendorOut(e) && e.request == FtLatency && (e.value & 0xFF) == 1) latency = true;
    const bool asked = !sent.empty() && sent[0].label == 3 && sent[0].data.size() == 2 && sent[0].ended;
    const bool replied = !answered.empty() && answered[0].label == 3 && answered[0].data.size() >= 5;
    const bool firstDmxAfterReply =
        replied && std::any_of(sent.begin(), sent.end(),
                               [&](const ProMessage& m) { return m.label == 6 && m.us >= answered[0].us; });
    verdict(name + " opening", latency && asked && replied && firstDmxAfterReply && junkOut == 0,
            std::string("latency 1 ms ") + (latency ? "set" : "missing") + "; first message " +
                (sent.empty() ? "none" : "label " + std::to_string(sent[0].label) + " " + hex(sent[0].data)) +
                "; widget answered " +
                (answered.empty()
                     ? "nothing"
                     : "label " + std::to_string(answered[0].label) + " " + hex(answered[0].data)) +
                "; " + std::to_string(junkOut) + " stray bytes");
    const int late = checkProOutput(name, sent, console);
    if (loaded)
        checkOnlyLate(name, console, late,
                      "messages finished in a later transfer, " + std::to_string(junkOut) + " stray bytes");
}

// The serial variant through the kernel's ftdi_sio: the serial-number request
// and its answer during the port search, then label-6 messages.
void checkProSerial() {
    const std::string name = "pro-serial";
    ConsoleReport console;
    std::vector<Event> events;
    if (!prepare(name, console, events)) return;
    std::size_t junkOut = 0, junkIn = 0;
    const auto sent = proMessages(events, 'O', junkOut);
    const auto answered = proMessages(events, 'I', junkIn);
    const bool asked = !sent.empty() && sent[0].label == 10 && sent[0].ended;
    const bool replied = !answered.empty() && answered[0].label == 10 && answered[0].data.size() == 4;
    const bool shown = std::any_of(console.boxes.begin(), console.boxes.end(), [](const auto& box) {
        return box.text.find("00071234") != std::string::npos;
    });
    // What termios made of the port's settings, as the chip was told.
    std::vector<std::string> settings;
    for (const Event& e : events)
        if (isVendorOut(e) && (e.request == FtBaud || e.request == FtData) &&
            std::find(settings.begin(), settings.end(), describeRequest(e)) == settings.end())
            settings.push_back(describeRequest(e));
    std::string line;
    for (const auto& setting : settings)
        line += (line.empty() ? "" : ", ") + setting;
    verdict(name + " opening", asked && replied && shown && junkOut == 0,
            std::string("first message ") +
                (sent.empty() ? "none" : "label " + std::to_string(sent[0].label)) + "; widget answered " +
                (answered.empty()
                     ? "nothing"
                     : "label " + std::to_string(answered[0].label) + " " + hex(answered[0].data)) +
                "; serial number " + (shown ? "shown" : "not shown") +
                "; line set by the kernel driver: " + line + "; " + std::to_string(junkOut) + " stray bytes");
    checkProOutput(name, sent, console);
}

// K8062 reports (8 bytes on interrupt endpoint 1): 4 = frame start and 5 = skip,
// each with a count of zero slots and six slots; 2 = seven slots; 3 = one slot.
std::vector<Frame> k8062Frames(const std::vector<Event>& events, std::string& bad) {
    std::vector<Frame> frames;
    for (const Event& e : events) {
        if (e.kind != 'O') continue;
        if (e.endpoint != 1 || e.data.size() != 8) {
            bad = "a report of " + std::to_string(e.data.size()) + " bytes on endpoint " +
                  std::to_string(e.endpoint);
            return {};
        }
        const auto& d = e.data;
        if (d[0] == 4) frames.push_back({e.us, {}});
        if (frames.empty()) continue; // the stream was joined mid-frame
        Bytes& s = frames.back().slots;
        switch (d[0]) {
        case 4:
        case 5:
            s.insert(s.end(), d[1], 0);
            s.insert(s.end(), d.begin() + 2, d.end());
            break;
        case 2:
            s.insert(s.end(), d.begin() + 1, d.end());
            break;
        case 3:
            s.push_back(d[1]);
            break;
        default:
            bad = "a report of unknown kind " + std::to_string(d[0]);
            return {};
        }
    }
    // The last frame may have been cut by the close.
    if (!frames.empty() && frames.back().slots.size() < 65) frames.pop_back();
    return frames;
}

void checkK8062(const std::string& name) {
    ConsoleReport console;
    std::vector<Event> events;
    if (!prepare(name, console, events)) return;
    std::string bad;
    const auto frames = k8062Frames(events, bad);
    // From the first levels on, the console has set its 64 channels: every
    // frame is the start code and 64 slots. A frame cut short by a new start
    // is one the sender began again after a failed transfer (a transfer
    // taking longer than its time-out under emulation): left out, and counted.
    const std::int64_t counted = console.changes.empty() ? 0 : console.changes.front().us;
    std::vector<Frame> whole;
    int restarted = 0, total = 0;
    for (const Frame& f : frames) {
        if (f.us < counted) continue;
        ++total;
        if (f.slots.size() < 65) {
            ++restarted;
            continue;
        }
        if (bad.empty() && (f.slots.size() != 65 || f.slots[0] != 0))
            bad = "a frame of " + std::to_string(f.slots.size()) + " slots, start code " +
                  std::to_string(f.slots[0]);
        whole.push_back(f);
    }
    const std::string shortFrames =
        std::to_string(restarted) + " of " + std::to_string(total) + " frames cut short by a new start";
    if (bad.empty() && restarted * 2 > total) bad = shortFrames + " (slots lost?)";
    const std::string restarts = "; " + shortFrames;
    if (name == "k8062") {
        std::string detail;
        const bool ok = bad.empty() && framesFollowLevels(whole, console, 150000, detail);
        verdict(name + " frames", ok, (bad.empty() ? detail + restarts : bad));
        return;
    }
    // Joystick: channel 3 follows the X axis, channel 4 the Y axis inverted.
    // The stick went to (1000, 0), (0, 1000) and (250, 750) of 0..1000.
    const int pan[] = {255, 0, 64}, tilt[] = {255, 0, 64};
    std::string detail = bad.empty() ? "" : bad + "; ";
    bool ok = bad.empty() && console.joystick.size() == 3 && console.stickMoves.size() == 3;
    for (std::size_t i = 0; ok && i < console.joystick.size(); ++i) {
        std::istringstream s(console.joystick[i].second);
        int count = 0, x = 0, y = 0, z = 0;
        std::string word, hexLevels;
        s >> count >> x >> y >> z >> word >> hexLevels;
        Levels held{};
        levelsFromHex(hexLevels, held);
        // Every frame from a moment after the move to the reading carries the
        // stick's levels on channels 3 and 4.
        int carried = 0, other = 0;
        for (const Frame& f : whole) {
            if (f.us < console.stickMoves[i] + 300000 || f.us > console.joystick[i].first) continue;
            (f.slots[3] == pan[i] && f.slots[4] == tilt[i] ? carried : other)++;
        }
        detail += format("position %.0f: x %.0f y %.0f -> pan ", double(i + 1), x, y) +
                  std::to_string(held[2]) + " tilt " + std::to_string(held[3]) + " (" +
                  std::to_string(carried) + " frames, " + std::to_string(other) + " others); ";
        ok = count == 1 && held[2] == pan[i] && held[3] == tilt[i] && carried >= 3 && other == 0;
    }
    verdict(name + " pan and tilt", ok,
            detail + std::to_string(console.joystick.size()) + " readings, sticks counted " +
                (console.joystick.empty() ? "?" : console.joystick[0].second.substr(0, 1)) + restarts);
}

// The parallel port as QEMU traced it: every write to the data (offset 0)
// and control (offset 2) registers, with the host's time.
struct PortWrite {
    double seconds;
    int reg;
    std::uint8_t value;
};

std::vector<PortWrite> readPortTrace(const std::string& path) {
    std::vector<PortWrite> writes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find('@');
        const auto event = line.find(":parallel_ioport_write ");
        const auto addr = line.find(" addr 0x");
        const auto val = line.find(" val 0x");
        if (at == std::string::npos || event == std::string::npos || addr == std::string::npos ||
            val == std::string::npos)
            continue;
        writes.push_back({std::stod(line.substr(at + 1, event - at - 1)),
                          std::stoi(line.substr(addr + 8, 2), nullptr, 16),
                          static_cast<std::uint8_t>(std::stoi(line.substr(val + 7, 2), nullptr, 16))});
    }
    return writes;
}

// Dravik frames: per slot the byte on the data lines and a strobe pulse
// (control bit 0 written 0, then 1), closed by one more write of bit 0 = 1.
// Checks the claim, the frames against the console's levels, and the release.
void checkDravik() {
    const std::string name = "dravik";
    ConsoleReport console;
    if (!consoleOf(name, console)) return;
    const auto writes = readPortTrace(dir + "/" + name + ".device.trace");
    struct LptFrame {
        double seconds;
        Bytes slots;
        std::uint8_t controlBefore; // the last control write before the frame
    };
    std::vector<LptFrame> frames;
    std::uint8_t lastControl = 0;
    for (std::size_t i = 0; i < writes.size();) {
        const auto isStrobe = [&](std::size_t k, int bit) {
            return k < writes.size() && writes[k].reg == 2 && (writes[k].value & 1) == bit;
        };
        if (writes[i].reg == 0 && isStrobe(i + 1, 0) && isStrobe(i + 2, 1)) {
            LptFrame f{writes[i].seconds, {}, lastControl};
            std::size_t k = i;
            while (k + 2 < writes.size() && writes[k].reg == 0 && isStrobe(k + 1, 0) && isStrobe(k + 2, 1)) {
                f.slots.push_back(writes[k].value);
                k += 3;
            }
            if (isStrobe(k, 1)) frames.push_back(std::move(f)); // a frame cut by the trace's end is left out
            lastControl = writes[k < writes.size() ? k : k - 1].value;
            i = k + 1;
            continue;
        }
        if (writes[i].reg == 2) lastControl = writes[i].value;
        ++i;
    }
    if (frames.empty()) {
        verdict(name + " frames", false, "no strobed frame in the port trace");
        return;
    }
    // ppdev's claim puts the port in its idle state (INIT and SELECT set) before the first frame.
    const std::uint8_t claim = frames.front().controlBefore;
    verdict(
        name + " claim and release",
        (claim & 0x0C) == 0x0C && console.parport.rfind("ppdev", 0) == 0 && console.parportAfter == "none",
        "control " + hex(Bytes{claim}) + " written before the first frame; port held by \"" +
            console.parport + "\" while running, \"" + console.parportAfter + "\" after the console ended");

    // The frames go from dark through each level set in turn; while the faders
    // move a frame holds, channel by channel, the old or the new level.
    std::vector<Levels> states{Levels{}};
    for (const auto& c : console.changes)
        states.push_back(c.levels);
    std::vector<int> seen(states.size(), 0);
    std::size_t current = 0;
    std::string bad;
    int moving = 0;
    std::vector<double> periods;
    for (std::size_t n = 0; n < frames.size() && bad.empty(); ++n) {
        const LptFrame& f = frames[n];
        if (n > 0) periods.push_back((f.seconds - frames[n - 1].seconds) * 1000);
        if (f.slots.size() != 65 || f.slots[64] != 0) {
            bad = "a frame of " + std::to_string(f.slots.size()) + " bytes";
            break;
        }
        const auto equals = [&](const Levels& l) { return std::equal(l.begin(), l.end(), f.slots.begin()); };
        std::size_t match = current;
        while (match < states.size() && !equals(states[match]))
            ++match;
        if (match < states.size()) {
            current = match;
            ++seen[match];
            continue;
        }
        bool between = current + 1 < states.size();
        for (int c = 0; between && c < 64; ++c)
            between = f.slots[std::size_t(c)] == states[current][std::size_t(c)] ||
                      f.slots[std::size_t(c)] == states[current + 1][std::size_t(c)];
        if (!between) bad = format("frame %.0f holds levels the console never held", double(n + 1));
        ++moving;
    }
    for (std::size_t k = 1; k < states.size() && bad.empty(); ++k)
        if (seen[k] < 3) bad = format("level set %.0f in only %.0f frames", double(k), seen[k]);
    if (console.changes.empty()) bad = "the console reported no levels";
    std::string counts;
    for (std::size_t k = 1; k < states.size(); ++k)
        counts += (counts.empty() ? "" : ", ") + std::to_string(seen[k]);
    verdict(name + " frames", bad.empty(),
            bad.empty()
                ? format("%.0f frames of 65 strobed bytes; the level sets in ", double(frames.size())) +
                      counts +
                      format(" frames, %.0f while the faders moved; median period %.1f ms (70 ms set)",
                             moving, median(periods))
                : bad);
}

// The analyser's state as the console reported it for one phase.
struct AnalyserState {
    bool reported = false;
    int bar = 0, threshold = 0, quiet = 0, chaseState = 0, chase = 0;
};

AnalyserState analyserIn(const ConsoleReport& console, const std::string& phase) {
    AnalyserState a;
    const auto it = console.analyser.find(phase);
    if (it == console.analyser.end()) return a;
    std::istringstream s(it->second);
    std::string w1, w2, w3, w4;
    s >> w1 >> a.bar >> w2 >> a.threshold >> w3 >> a.quiet >> w4 >> a.chaseState >> a.chase;
    a.reported = static_cast<bool>(s);
    return a;
}

std::string describe(const AnalyserState& a) {
    return "bar " + std::to_string(a.bar) + " rows (trigger at " + std::to_string(a.threshold) +
           "), quiet count " + std::to_string(a.quiet) + ", music chase " +
           (a.chaseState == 1 ? "stepping chase " + std::to_string(a.chase) : "idle");
}

// A tone in the analyser's band: a bar past the trigger, the music chase
// stepped (chase 1, none being picked), and no quiet count.
bool triggered(const AnalyserState& a) {
    return a.reported && a.bar >= a.threshold && a.threshold > 0 && a.quiet == 0 && a.chaseState == 1 &&
           a.chase == 1;
}

// Line in: silence first (no bar, the quiet count past the 40 ticks of the
// "NO AUDIO IN" warning, no step), then a tone played into the loopback.
void checkAudioIn() {
    const std::string name = "audio-in";
    ConsoleReport console;
    if (!consoleOf(name, console)) return;
    const AnalyserState silent = analyserIn(console, "silent"), tone = analyserIn(console, "tone");
    verdict(name + " silence",
            silent.reported && silent.bar == 0 && silent.quiet > 40 && silent.chaseState == 0,
            describe(silent));
    verdict(name + " tone", triggered(tone), "32 Hz through the capture path: " + describe(tone));
}

// A sound file: chosen in the open dialog, played on the default output; the
// loopback's other end must receive the file's tone (32 Hz at half scale).
void checkAudioFile() {
    const std::string name = "audio-file";
    ConsoleReport console;
    if (!consoleOf(name, console)) return;
    std::ifstream in(dir + "/" + name + ".capture.raw", std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t v = 0;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v))
        samples.push_back(v);
    // Rising zero crossings, with some hysteresis, give the period; the peaks
    // between them the amplitude. The median period, because an emulated sound
    // card on a busy host drops a few blocks now and then, and each gap makes
    // one long period and one short one.
    std::vector<std::size_t> rising;
    bool low = false;
    int peak = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] < -1000) low = true;
        if (low && samples[i] > 1000) {
            rising.push_back(i);
            low = false;
        }
        if (!rising.empty()) peak = std::max(peak, std::abs(int(samples[i])));
    }
    std::vector<std::size_t> periods;
    for (std::size_t i = 1; i < rising.size(); ++i)
        periods.push_back(rising[i] - rising[i - 1]);
    double hz = 0;
    if (periods.size() >= 3) {
        std::nth_element(periods.begin(), periods.begin() + std::ptrdiff_t(periods.size() / 2),
                         periods.end());
        hz = 44100.0 / double(periods[periods.size() / 2]);
    }
    const double amplitude = peak / 32767.0;
    verdict(
        name + " output", std::fabs(hz - 32) <= 1 && std::fabs(amplitude - 0.5) <= 0.05,
        format("the loopback received %.0f samples: %.2f Hz, peak %.3f of full scale (the file: 32 Hz, 0.5)",
               double(samples.size()), hz, amplitude) +
            (console.dialogs.empty() ? "; no file dialog" : "; chosen: " + console.dialogs[0]));
    const AnalyserState playing = analyserIn(console, "playing");
    verdict(name + " analyser", triggered(playing), describe(playing));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <results folder> [scenario...]\n", argv[0]);
        return 2;
    }
    dir = argv[1];
    const std::vector<std::pair<std::string, std::function<void()>>> checks = {
        {"opendmx", [] { checkOpenDmx("opendmx", false); }},
        {"pro-d2xx", [] { checkProD2xx("pro-d2xx", false); }},
        {"pro-serial", checkProSerial},
        {"k8062", [] { checkK8062("k8062"); }},
        {"joystick", [] { checkK8062("joystick"); }},
        {"dravik", checkDravik},
        {"audio-in", checkAudioIn},
        {"audio-file", checkAudioFile},
        {"opendmx-loaded", [] { checkOpenDmx("opendmx-loaded", true); }},
        {"pro-d2xx-loaded", [] { checkProD2xx("pro-d2xx-loaded", true); }},
    };
    const std::vector<std::string> wanted(argv + 2, argv + argc);
    for (const auto& [name, check] : checks)
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end()) check();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
