/*
 * Builds the Settings window, where three faders set the console's timing counts Primo, Secondo
 * and Terzo. showFor reuses the window recorded in the console's RitardiParForm, or builds one,
 * runs Form_Load through the console's runHandler and shows it. Form_Load moves each fader to its
 * count after clamping it. Each fader's Scroll signal reaches a ScrollerN_Scroll method through
 * runHandler, and rowMoved then stores the value in the console, shows it in the row's readout and
 * writes the settings file. The Chiudi key lights while pressed and closes the window.
 */
#include "output/timingwindow.h"

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/propertybag.h"
#include "fader/registry.h"
#include "fader/scroller.h"

#include <algorithm>

namespace {

// The faders' range. countForFader clamps any count to it before a fader is given that count.
constexpr int FewestCounts = 1;
constexpr int MostCounts = 900;

const QColor PressedColour(255, 127, 0);
const QColor ReleasedColour(188, 188, 188);
const QColor ReadoutColour(255, 40, 30);

// Layout in pixels: three rows of legend, fader and readout, the key below.
constexpr int LegendLeft = 12, LegendWidth = 120;
// Each row's three columns sit side by side: the legend ends at 132, the fader runs 136..436 and
// the readout runs 444..492.
constexpr int FaderLeft = 136, FaderWidth = 300, RowHeight = 24;
constexpr int ReadoutLeft = 444, ReadoutWidth = 48;
constexpr int FirstRowTop = 14, RowPitch = 38;
// The key row sits below the three fader rows at 14 + 3 × 38 + 4 = 132 pixels. The rows themselves
// start at 14, 52 and 90.
constexpr int KeyTop = FirstRowTop + 3 * RowPitch + 4;

// Narrowing back to int16 cannot overflow because the result lies in 1..900. For example, 0
// becomes 1 and 1200 becomes 900.
std::int16_t countForFader(std::int16_t count) {
    return std::int16_t(std::clamp<int>(count, FewestCounts, MostCounts));
}

} // namespace

// A second call finds the window through RitardiParForm and only raises and focuses it. It skips
// Form_Load, so the faders keep whatever positions they have there.
RitardiPar* RitardiPar::showFor(Lumivor& console) {
    if (RitardiPar* open = console.RitardiParForm) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* window = new RitardiPar(console, &console);
    console.RitardiParForm = window;
    // Form_Load runs before show(), so the faders already hold the console's counts when the
    // window first appears.
    console.runHandler("RitardiPar.Form_Load", [window] { window->Form_Load(); });
    window->show();
    return window;
}

// Qt::Window makes this a top-level window even though the console is its parent.
RitardiPar::RitardiPar(Lumivor& console, QWidget* parent) : QWidget(parent, Qt::Window), console_(console) {
    setObjectName(QStringLiteral("RitardiPar"));
    setWindowTitle(QStringLiteral("Settings"));
    // Because of WA_DeleteOnClose, Qt deletes the window after close(), and Chiudi_MouseDown calls
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    // The size follows from the layout constants: 444 + 48 + 12 = 504 wide and 132 + 60 = 192
    // high.
    setFixedSize(ReadoutLeft + ReadoutWidth + 12, KeyTop + 60);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(44, 44, 48));
    setPalette(p);

    struct Row {
        int legend;
        const char* caption;
        const char* fader;
        Legend** readout;
        const char* readoutName;
    };
    // Each row gives the Label5 index for its legend, the legend text, the fader's object name,
    // the readout member to fill and the readout's object name.
    const Row rows[] = {
        {6, "data present", "Scroller1", &Label1, "Label1"},
        {1, "start/clock", "Scroller2", &Label2, "Label2"},
        {2, "store upload scene", "Scroller3", &Label3, "Label3"},
    };
    // The faders are listed in the same order as rows, so r pairs each fader with its own legend
    // and readout.
    Scroller** faders[] = {&Scroller1, &Scroller2, &Scroller3};
    for (int r = 0; r < 3; ++r) {
        const int top = FirstRowTop + r * RowPitch;
        // The rows fill Label5 slots 6, 1 and 2, and slot 0 is filled below. Slots 3 to 5 stay
        // null.
        Label5[std::size_t(rows[r].legend)] =
            makeLegend(QStringLiteral("Label5(%1)").arg(rows[r].legend), QString::fromLatin1(rows[r].caption),
                       QRect(LegendLeft, top + 4, LegendWidth, RowHeight), false);
        *faders[r] = makeFader(rows[r].fader, top);
        *rows[r].readout = makeLegend(QString::fromLatin1(rows[r].readoutName), QString(),
                                      QRect(ReadoutLeft, top, ReadoutWidth, RowHeight), true);
    }

    Chiudi = new PictureKey(QStringLiteral("Chiudi"), LampOff, this);
    // The key is centred horizontally: (504 − 30) / 2 = 237.
    Chiudi->setGeometry((width() - 30) / 2, KeyTop, 30, 30);
    Label5[0] = makeLegend(QStringLiteral("Label5(0)"), QStringLiteral("ok"),
                           QRect((width() - 60) / 2, KeyTop + 32, 60, 16), false);

    // Connected once the faders stand, so creating them stores nothing.
    connect(Scroller1, &Scroller::Scroll, this, [this](int16_t) {
        console_.runHandler("RitardiPar.Scroller1_Scroll", [this] { Scroller1_Scroll(); });
    });
    connect(Scroller2, &Scroller::Scroll, this, [this](int16_t) {
        console_.runHandler("RitardiPar.Scroller2_Scroll", [this] { Scroller2_Scroll(); });
    });
    connect(Scroller3, &Scroller::Scroll, this, [this](int16_t) {
        console_.runHandler("RitardiPar.Scroller3_Scroll", [this] { Scroller3_Scroll(); });
    });
    connect(Chiudi, &PictureKey::MouseDown, this, [this](std::int16_t b, std::int16_t s, float x, float y) {
        console_.runHandler("RitardiPar.Chiudi_MouseDown", [&] { Chiudi_MouseDown(b, s, x, y); });
    });
    connect(Chiudi, &PictureKey::MouseUp, this, [this](std::int16_t b, std::int16_t s, float x, float y) {
        console_.runHandler("RitardiPar.Chiudi_MouseUp", [&] { Chiudi_MouseUp(b, s, x, y); });
    });
}

// Each fader starts at 1 over the range 1..900 until Form_Load gives it the console's count. The
// settings go into a PropertyBag that createControl receives along with the Scroller program id.
// The callback names and places the new widget.
Scroller* RitardiPar::makeFader(const char* name, int top) {
    PropertyBag bag;
    bag.writeProperty(QStringLiteral("Direction"), 0);
    bag.writeProperty(QStringLiteral("Min"), FewestCounts);
    bag.writeProperty(QStringLiteral("Max"), MostCounts);
    bag.writeProperty(QStringLiteral("Value"), FewestCounts);
    const QRect place(FaderLeft, top, FaderWidth, RowHeight);
    auto* f =
        static_cast<Scroller*>(tavrel::createControl(tavrel::ScrollerProgId, this, bag, [&](QWidget* w) {
            w->setObjectName(QString::fromLatin1(name));
            w->setGeometry(place);
        }));
    return f;
}

// Readouts use the readout colour on black, centred. Legends use the released colour, left-aligned
// and vertically centred.
Legend* RitardiPar::makeLegend(const QString& name, const QString& caption, const QRect& place,
                               bool readout) {
    auto* l = new Legend(name, this);
    l->setGeometry(place);
    l->setCaption(caption);
    if (readout) {
        l->setForeColor(ReadoutColour);
        l->setBackColor(Qt::black);
        l->setAlignment(Qt::AlignCenter);
    } else {
        l->setForeColor(ReleasedColour);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return l;
}

void RitardiPar::Form_Load() {
    // Counts from a hand-edited settings file may lie outside the faders' range.
    Scroller1->letValue(countForFader(console_.Primo));
    Scroller2->letValue(countForFader(console_.Secondo));
    Scroller3->letValue(countForFader(console_.Terzo));
}

// The variable is a reference to a console field, so the console holds the new count before
// WriteFile saves it. The readout's caption is set only here, so a readout stays empty until its
// fader moves.
void RitardiPar::rowMoved(Scroller* fader, std::int16_t& variable, Legend* readout) {
    variable = fader->Value();
    readout->setCaption(QString::number(variable));
    console_.WriteFile();
}

void RitardiPar::Scroller1_Scroll() {
    rowMoved(Scroller1, console_.Primo, Label1);
}
void RitardiPar::Scroller2_Scroll() {
    rowMoved(Scroller2, console_.Secondo, Label2);
}
void RitardiPar::Scroller3_Scroll() {
    rowMoved(Scroller3, console_.Terzo, Label3);
}

// The lamp and the "ok" legend switch to their pressed look before close(). Chiudi_MouseUp
// switches them back.
void RitardiPar::Chiudi_MouseDown(std::int16_t, std::int16_t, float, float) {
    Chiudi->setPicture(LampOn);
    Label5[0]->setForeColor(PressedColour);
    close();
}

void RitardiPar::Chiudi_MouseUp(std::int16_t, std::int16_t, float, float) {
    Chiudi->setPicture(LampOff);
    Label5[0]->setForeColor(ReleasedColour);
}
