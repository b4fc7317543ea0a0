/*
 * Builds the console window's layout as three tables (faders, keys and legends), each made once on
 * its first call and then returned by reference. Fader rectangles come from twips positions
 * through twipsRectToPixels. Keys are placed under or beside those rectangles, and legends look up
 * the finished key and fader rectangles by name, so the legend table depends on the other two.
 * Names follow the Array(index) form of indexedName. Label2(50) holds the show name that the
 * settings code reads and writes, and Label4(0) shows "err" when a chase-file read or write fails.
 */
#include "console/windowdescription.h"

#include "console/state.h"
#include "console/twips.h"

namespace {

// Fader rows and columns of the desk, in twips: the same places that the
// mouse wheel maps its pointer onto.
constexpr int FaderWidthTwips = 345;
// Each fader row is 2475 twips tall: Bank A's 210..2685 becomes pixels 13..167, 155 high, at 16
// twips per pixel.
constexpr int BankATop = 210, BankABottom = 2685;
constexpr int BankBTop = 3420, BankBBottom = 5895;
constexpr int SubTop = 6645, SubBottom = 9120;
// MasterA and MasterB take the left edge of column 17, one in each bank row; the submaster row
// also reaches column 17 but lies lower, so nothing overlaps.
constexpr int MasterABLeft = 8595;
constexpr int CrossfaderLeft = 9375;
constexpr int RegMasterLeft = 13065;
constexpr int FlashMasterLeft = 13845;
constexpr int MasterLeft = 14625;

// Three blocks of eight columns, 480 twips apart, with a wider gap between blocks: column 8 starts
// at 3675, column 9 at 4455 and column 17 at 8595. Only the submaster row uses columns past 16.
int columnLeft(int k) {
    if (k <= 8) return 315 + 480 * (k - 1);
    if (k <= 16) return 4455 + 480 * (k - 9);
    return 8595 + 480 * (k - 17);
}

// The right edge is inclusive: column 1 gives twips 315..660, which becomes x 26 with width 29,
// and with Bank A the result is the pixel rectangle (26, 13, 29, 155).
QRect faderRect(int left, int top, int bottom) {
    return twipsRectToPixels(left, top, left + FaderWidthTwips, bottom);
}

// The desk colour behind the fader tracks, as a fader colour (0x00BBGGRR).
constexpr unsigned TrackColour = 0x00383434;

// Property list for a 0..255 fader with Direction 1 on the track colour; callers differ only in
// the starting value: 255 for the bank rows and 0 for the masters and submasters.
std::vector<std::pair<QString, QVariant>> levelFader(int value) {
    return {{"BackColor", QVariant::fromValue(TrackColour)},
            {"Direction", 1},
            {"Min", 0},
            {"Max", 255},
            {"Value", value}};
}

// Same list with Direction 0 and a range chosen by the caller; each call below gives a start value
// inside min..max.
std::vector<std::pair<QString, QVariant>> horizontalFader(int min, int max, int value) {
    return {{"BackColor", QVariant::fromValue(TrackColour)},
            {"Direction", 0},
            {"Min", min},
            {"Max", max},
            {"Value", value}};
}

// Right-hand block of the upper rows.
constexpr int RightX = 834;

// A key centred over a fader column, under a fader that ends at faderBottom.
QRect keyUnder(const QRect& fader, int top) {
    // Returns a 30x30 key that lines up with the fader's centre: the column-1 fader covers x
    // 26..54 (centre 40) and its key covers 26..55. Here top is the key's own top edge in pixels;
    // callers pass the fader's bottom plus 3.
    return QRect(fader.center().x() - 14, top, 30, 30);
}

} // namespace

// Produces names such as "SubM(3)" or "Label2(50)"; the legend table below finds keys and faders
// by these exact strings.
QString indexedName(const char* array, int index) {
    return QStringLiteral("%1(%2)").arg(array).arg(index);
}

// Fixed client size in pixels; the grand master's right edge, 14970 twips, lands near x 1248
// inside it.
QSize deskSize() {
    return QSize(1270, 690);
}

const std::vector<FaderDescription>& faderDescriptions() {
    // The lambda runs only on the first call; later calls return the same vector, so references
    // into it stay valid.
    static const std::vector<FaderDescription> table = [] {
        std::vector<FaderDescription> t;
        // The crossfaders first: the fade-time handler reads TransferNew.
        t.push_back({"TransferNew", faderRect(CrossfaderLeft, BankATop, BankABottom), levelFader(0)});
        // Transfer takes exactly the same rectangle as TransferNew.
        t.push_back({"Transfer", faderRect(CrossfaderLeft, BankATop, BankABottom), levelFader(0)});
        t.push_back({"MasterA", faderRect(MasterABLeft, BankATop, BankABottom), levelFader(0)});
        t.push_back({"MasterB", faderRect(MasterABLeft, BankBTop, BankBBottom), levelFader(0)});
        // The three masters on the right sit in the submaster row, at their own left edges.
        t.push_back({"RegMaster", faderRect(RegMasterLeft, SubTop, SubBottom), levelFader(0)});
        t.push_back({"FlashMaster", faderRect(FlashMasterLeft, SubTop, SubBottom), levelFader(0)});
        t.push_back({"Master", faderRect(MasterLeft, SubTop, SubBottom), levelFader(0)});
        for (int i = 1; i <= SubmasterCount; ++i)
            t.push_back({indexedName("SubM", i), faderRect(columnLeft(i), SubTop, SubBottom), levelFader(0)});
        // Bank rows use columns 1..16 only and, unlike the masters, start at full level.
        for (int i = 1; i <= 16; ++i)
            t.push_back(
                {indexedName("BancoA", i), faderRect(columnLeft(i), BankATop, BankABottom), levelFader(255)});
        for (int i = 1; i <= 16; ++i)
            t.push_back(
                {indexedName("BancoB", i), faderRect(columnLeft(i), BankBTop, BankBBottom), levelFader(255)});
        // Fade time, chase rate and output refresh, not inverted.
        t.push_back({"Tempor", QRect(94, 626, 196, 24), horizontalFader(0, 900, 0)});
        // Rate covers 1..255, the range the chase file accepts for a rate, and Tempor's 0..900
        // matches the clamp applied to show fade times.
        t.push_back({"Rate", QRect(RightX + 34, 62, 246, 24), horizontalFader(1, 255, 1)});
        t.push_back({"Scroller1", QRect(470, 626, 176, 24), horizontalFader(1, 100, 1)});
        return t;
    }();
    return table;
}

const std::vector<KeyDescription>& keyDescriptions() {
    static const std::vector<KeyDescription> table = [] {
        std::vector<KeyDescription> t;
        // Plain keys are 30x30 with LampOff; framed keys are 33x33 with FrameOff and never carry a
        // caption.
        const auto grey = [&t](const QString& name, int x, int y, const QString& caption = {}) {
            t.push_back({name, QRect(x, y, 30, 30), LampOff, caption});
        };
        const auto framed = [&t](const QString& name, int x, int y) {
            t.push_back({name, QRect(x, y, 33, 33), FrameOff, QString()});
        };

        // Channel keys under the two fader rows.
        for (int i = 1; i <= 16; ++i) {
            // Channel i under bank A and channel i+16 under bank B share column i, so AllLight(1)
            // sits directly above AllLight(17).
            const QRect a = faderRect(columnLeft(i), BankATop, BankABottom);
            const QRect b = faderRect(columnLeft(i), BankBTop, BankBBottom);
            t.push_back({indexedName("AllLight", i), keyUnder(a, a.bottom() + 3), ChannelKeyOff, QString()});
            t.push_back(
                {indexedName("AllLight", i + 16), keyUnder(b, b.bottom() + 3), ChannelKeyOff, QString()});
        }
        // Submaster keys under their faders.
        for (int i = 1; i <= SubmasterCount; ++i) {
            const QRect f = faderRect(columnLeft(i), SubTop, SubBottom);
            t.push_back(
                {indexedName("SubMCmd", i), keyUnder(f, f.bottom() + 3), LampOff, QString::number(i)});
        }

        // Chases: nine framed keys, the music-chase key at the end of the row.
        for (int i = 1; i <= ChaseCount; ++i)
            framed(indexedName("ChaseBtn", i), RightX + (i - 1) * 37, 4);
        // Chase keys step 37 pixels from x 834, so chase 9 starts at 1130; the audio key's twips
        // (14220, 870) round to pixel (1185, 54), just right of that row.
        const QPoint audio = twipsToPixels(14220, 870);
        grey("SSCommand10", audio.x(), audio.y());
        grey("SSCommand3", RightX, 59);
        grey("SSCommand4", RightX + 284, 59);

        // Pages: three rows of eight; the next key and memo time beside them.
        for (int i = 1; i <= PageCount; ++i)
            grey(indexedName("PageBtn", i), RightX + ((i - 1) % 8) * 32, 112 + ((i - 1) / 8) * 32,
                 QString::number(i));
        // Page keys fill rows of eight, 32 pixels apart: page 9 opens the second row at (834, 144)
        // and page 24 ends the third at (1058, 176). NextBtn sits at the height of the second row.
        framed("NextBtn", 1108, 144);
        grey("MemoTime", 1192, 145);

        // Submaster functions and programming.
        grey("SubAll", RightX, 226);
        grey("SubReset", RightX + 47, 226);
        grey("SubFlash", RightX + 94, 226);
        grey("MemoModeBtn", RightX + 146, 226);
        grey("Memo", RightX + 193, 226);
        grey("MemReset", RightX + 240, 226);
        grey("SSCommand9", RightX + 287, 226);
        framed("MDelete", RightX + 333, 225);
        grey("BankReset", RightX + 384, 226);

        // Channel-key modes and channel groups.
        grey("OnOffBtn", RightX, 284);
        grey("Pan", RightX + 44, 284);
        grey("Tilt", RightX + 88, 284);
        grey("Solo", RightX + 132, 284);
        grey("SottoMast", RightX + 176, 284);
        for (int i = 1; i <= 4; ++i)
            grey(indexedName("PageChoise", i), RightX + 256 + (i - 1) * 44, 284);

        // Playing: pause, blackout, Go, the preset mode and the bank resets.
        grey("PauseBtn", RightX, 345);
        framed("BlOutBtn", RightX + 48, 343);
        const QPoint go = twipsToPixels(11340, 5490);
        // Go is placed from twips, (11340, 5490) becoming pixel (945, 343), and is 33x33 like a
        // framed key but uses the LampOff style.
        t.push_back({"Go", QRect(go.x(), go.y(), 33, 33), LampOff, QString()});
        grey("SinglePreset", 1004, 345);
        grey("SSCommand5", 1058, 345);
        grey("SSCommand6", 1106, 345);

        // Fade time and output refresh steps, at the ends of their faders.
        grey("SSCommand2_10", 26, 623);
        grey("SSCommand2", 60, 623);
        grey("SSCommand1", 294, 623);
        grey("SSCommand1_10", 328, 623);
        grey("SSCommand7", 436, 623);
        grey("SSCommand8", 650, 623);
        return t;
    }();
    return table;
}

const std::vector<LegendDescription>& legendDescriptions() {
    static const std::vector<LegendDescription> table = [] {
        std::vector<LegendDescription> t;
        const auto add = [&t](const QString& name, const QRect& r, const QString& caption,
                              LegendStyle style = LegendStyle::Legend, bool visible = true) {
            t.push_back({name, r, caption, style, visible});
        };
        const auto label2 = [&add](int i, const QRect& r, const QString& caption,
                                   LegendStyle style = LegendStyle::Legend, bool visible = true) {
            add(indexedName("Label2", i), r, caption, style, visible);
        };
        // A legend centred under a key or fader whose rectangle is given.
        // Two lines high: a long caption wraps under its key.
        const auto under = [](const QRect& r, int width, int dy = 2, int height = 22) {
            // The +1 centres the legend on the key: AllLight(1) at x 26..55 gives a 32-wide legend
            // at 25..56, both with their middle at 40.5.
            return QRect(r.center().x() - width / 2 + 1, r.bottom() + dy, width, height);
        };
        // Linear search by name, which also builds the key table if it does not exist yet; an
        // unknown name gives an empty QRect and so a legend at the window's top-left corner.
        const auto keyRect = [](const QString& name) {
            for (const auto& k : keyDescriptions())
                if (k.name == name) return k.geometry;
            return QRect();
        };
        const auto faderRectOf = [](const QString& name) {
            for (const auto& f : faderDescriptions())
                if (f.name == name) return f.geometry;
            return QRect();
        };

        // Channel numbers under the channel keys.
        for (int i = 1; i <= 32; ++i)
            add(indexedName("EtichA", i), under(keyRect(indexedName("AllLight", i)), 32, 1, 13),
                QString::number(i));

        // Fader rows and masters.
        label2(15, QRect(26, 0, 200, 12), "manual presets", LegendStyle::Heading);
        label2(0, under(faderRectOf("MasterA"), 62, 3), " A master");
        label2(46, under(faderRectOf("TransferNew"), 52, 3), " cross fader");
        label2(45, under(faderRectOf("MasterB"), 62, 3), " B master");
        // Link master takes the B master's place but starts hidden.
        label2(11, under(faderRectOf("MasterB"), 62, 3), " Link master", LegendStyle::Legend, false);
        add("Label7", QRect(698, 398, 62, 13), "L rst");
        label2(36, QRect(811, 13, 20, 22), "A", LegendStyle::Letter);
        label2(35, QRect(811, 146, 20, 22), "B", LegendStyle::Letter);
        label2(3, under(faderRectOf("RegMaster"), 62, 3), " subm master");
        label2(4, under(faderRectOf("FlashMaster"), 62, 3), " flash master");
        label2(5, under(faderRectOf("Master"), 62, 3), " grand master");

        // Submaster number beside the submaster row.
        label2(7, QRect(1028, 418, 56, 13), "subm");
        add("Label1", QRect(1032, 432, 48, 26), QString(), LegendStyle::Lcd);
        label2(34, QRect(1026, 462, 60, 13), "submasters");

        // Chases.
        for (int i = 0; i <= ChaseCount; ++i) {
            // Index 0 is added too, hidden and on chase 1's key rectangle, so the captions run
            // from "Ch. 0" to "Ch. 9".
            const QRect key = i >= 1 ? keyRect(indexedName("ChaseBtn", i)) : QRect(RightX, 4, 33, 33);
            add(indexedName("Label8", i), under(key, 37, 2, 13), QStringLiteral("Ch. %1").arg(i),
                LegendStyle::Legend, i >= 1);
        }
        {
            const QPoint l = twipsToPixels(14205, 1320);
            label2(42, QRect(l.x(), l.y(), 32, 13), "audio");
        }
        label2(9, QRect(RightX - 4, 91, 322, 13), "  -1       chaser rate     +1    ");

        // Pages.
        label2(33, QRect(RightX, 209, 254, 13), "pages");
        label2(6, QRect(1100, 112, 60, 12), "page");
        add("Label6", QRect(1150, 109, 48, 26), QString(), LegendStyle::Lcd);
        label2(47, under(keyRect("NextBtn"), 64), "  subm next");
        add("Label116", under(keyRect("MemoTime"), 64), " memo time");

        // Submaster functions and programming.
        label2(1, under(keyRect("SubAll"), 47), " subm all");
        label2(2, under(keyRect("SubReset"), 47), " subm reset");
        label2(22, under(keyRect("SubFlash"), 47), " subm flash");
        label2(26, under(keyRect("MemoModeBtn"), 47), "mem");
        label2(25, under(keyRect("Memo"), 47), "grab");
        label2(23, under(keyRect("MemReset"), 47), "s.del");
        add("Label10", under(keyRect("SSCommand9"), 47), "s.rst");
        label2(28, under(keyRect("MDelete"), 47), "m.rst");
        label2(24, under(keyRect("BankReset"), 47), "last");

        // Key modes, joystick lamp and channel groups.
        label2(57, under(keyRect("OnOffBtn"), 44), "on/off");
        label2(30, under(keyRect("Pan"), 44), "pan");
        label2(59, under(keyRect("Tilt"), 44), "tilt");
        label2(29, under(keyRect("Solo"), 44), "solo");
        label2(51, under(keyRect("SottoMast"), 44), "Link");
        add("Label5", QRect(RightX + 224, 293, 12, 12), QString(), LegendStyle::Lamp);
        label2(58, QRect(RightX + 214, 316, 32, 13), "joy");
        // Entry 0 is a placeholder, so groups[i] belongs to PageChoise(i).
        const char* groups[] = {"", "1-16", "17-32", "33-48", "49-64"};
        for (int i = 1; i <= 4; ++i)
            add(indexedName("Label3", i), under(keyRect(indexedName("PageChoise", i)), 44), groups[i]);

        // Playing.
        label2(56, under(keyRect("PauseBtn"), 50), "pause /stop");
        label2(27, under(keyRect("BlOutBtn"), 50), " black out");
        {
            const QRect go = keyRect("Go");
            // Only the x of this point is used (11350 twips rounds to 946); the legend's top
            // follows the Go key's bottom.
            const QPoint l = twipsToPixels(11350, 0);
            label2(17, QRect(l.x(), go.bottom() + 2, 36, 13), " A/B go");
        }
        label2(32, under(keyRect("SinglePreset"), 54), " doub. preset");
        label2(48, under(keyRect("SSCommand5"), 46), "A rst");
        add("Label115", under(keyRect("SSCommand6"), 46), "B rst");

        // Show and interface.
        label2(50, QRect(1146, 352, 116, 14), "none");
        label2(54, QRect(1146, 372, 116, 14), "none");

        // Fade time.
        label2(8, QRect(24, 654, 338, 13), "-10   -1          fade time          +1  +10");
        add("Text2", QRect(366, 624, 52, 26), QString(), LegendStyle::Lcd);

        // Output refresh and the interface lamp.
        label2(12, QRect(434, 654, 248, 13), "-1      refresh rate     +1 ");
        add("label9", QRect(700, 632, 12, 12), QString(), LegendStyle::Lamp);
        label2(40, QRect(692, 650, 28, 13), "DMX");

        // DMX monitor: four rows of sixteen, each row two blocks of eight.
        for (int c = 1; c <= ChannelCount; ++c) {
            // Channel 9 is row 0, column 8 and gets x 744 + 120 + 5 = 869, where the 5-pixel gap
            // opens the second block; channel 17 starts row 1 at (744, 635).
            const int row = (c - 1) / 16, col = (c - 1) % 16;
            const int x = 744 + col * 15 + (col >= 8 ? 5 : 0);
            add(indexedName("DMXValue", c), QRect(x, 624 + row * 11, 13, 9), QString(), LegendStyle::Cell);
        }

        // Value readout.
        label2(19, QRect(1016, 610, 60, 13), "chan.");
        label2(43, QRect(1016, 624, 60, 28), QString(), LegendStyle::Lcd);
        label2(10, QRect(1084, 610, 84, 13), "value");
        // Failed chase-file reads and writes show "err" here.
        add(indexedName("Label4", 0), QRect(1084, 624, 84, 28), QString(), LegendStyle::Lcd);

        // The legends of the series that no function paints stay empty and hidden.
        for (int i : {13, 16, 18, 20, 21, 37, 39, 41, 44, 49, 52, 55, 60, 61, 62, 63, 64, 65})
            label2(i, QRect(0, 0, 1, 1), QString(), LegendStyle::Legend, false);
        return t;
    }();
    return table;
}
