/*
 * Builds the sound-to-light analyser's settings window in code: a fixed 434 x 204 window with two
 * faders made through the control registry from a property bag, legends and red readouts beside
 * them, and a picture key that closes it. Each fader's Scroll goes through the console's
 * runHandler to a handler that writes into the shared Analyser state. Because the state is held by
 * shared_ptr, the band and threshold outlive the window. Form_Load puts the faders at their
 * opening values once the window stands. Closing clears loaded_ and lets Qt delete the window.
 */
#include "playback/audiotrigger.h"

#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "fader/propertybag.h"
#include "fader/registry.h"
#include "fader/scroller.h"
#include "playback/analyser.h"

#include <QCloseEvent>

namespace {

// What every opening starts with, whatever the faders were left at.
constexpr int OpeningBand = 2;
// Gain 147 gives a trigger threshold of 255 - 147 = 108 once Scroller2_Scroll runs.
constexpr int OpeningGain = 147;
// These are the faders' Max values, so band stays 0..27 and gain 0..255.
constexpr int HighestBand = 27;
constexpr int HighestGain = 255;

const QColor Background(64, 64, 64);
const QColor LegendColour(192, 192, 192);
const QColor ReadoutColour(255, 40, 30);

// Layout in pixels of the 434 x 204 client area.
constexpr int ClientWidth = 434, ClientHeight = 204;
// The second row's top is FirstRowTop + RowPitch = 74, and the key is centred at (434 - 30) / 2 =
// 202.
constexpr int LegendLeft = 14, LegendWidth = 90;
constexpr int FaderLeft = 108, FaderWidth = 250, RowHeight = 24;
constexpr int ReadoutLeft = 368, ReadoutWidth = 52;
constexpr int FirstRowTop = 24, RowPitch = 50;
constexpr int KeySize = 30, KeyTop = 128;

} // namespace

// WA_DeleteOnClose makes Qt delete the widget after close(). state_ keeps the Analyser alive
// independently of the window.
AudioTriggerSettings::AudioTriggerSettings(Lumivor& console, std::shared_ptr<Analyser> state, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), console_(console),
      state_(std::move(state)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ClientWidth, ClientHeight);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Background);
    setPalette(p);

    // Captions sit 4 px below their fader's top so that they line up with its middle.
    Label5[1] = makeLegend(QStringLiteral("Label5(1)"), QStringLiteral("Frequency"),
                           QRect(LegendLeft, FirstRowTop + 4, LegendWidth, RowHeight), false);
    // The stored value 1 is only the construction-time Value, because Form_Load replaces it with
    // OpeningBand.
    Scroller1 = makeFader("Scroller1", HighestBand, 1, FirstRowTop);
    Label3 = makeLegend(QStringLiteral("Label3"), QString(),
                        QRect(ReadoutLeft, FirstRowTop, ReadoutWidth, RowHeight), true);
    const int second = FirstRowTop + RowPitch;
    Label5[2] = makeLegend(QStringLiteral("Label5(2)"), QStringLiteral("Gain"),
                           QRect(LegendLeft, second + 4, LegendWidth, RowHeight), false);
    Scroller2 = makeFader("Scroller2", HighestGain, 20, second);
    Label4 = makeLegend(QStringLiteral("Label4"), QString(),
                        QRect(ReadoutLeft, second, ReadoutWidth, RowHeight), true);

    Chiudi = new PictureKey(QStringLiteral("Chiudi"), LampOff, this);
    Chiudi->setGeometry((ClientWidth - KeySize) / 2, KeyTop, KeySize, KeySize);
    // The "ok" caption is centred under the key: x = (434 - 60) / 2 = 187, top = 128 + 30 + 2 =
    // 160.
    Label5[0] = makeLegend(QStringLiteral("Label5(0)"), QStringLiteral("ok"),
                           QRect((ClientWidth - 60) / 2, KeyTop + KeySize + 2, 60, 16), false);
    Label5[0]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Connected once the faders stand, so creating them changes nothing.
    connect(Scroller1, &Scroller::Scroll, this, [this](int16_t) {
        console_.runHandler("Form1.Scroller1_Scroll", [this] { Scroller1_Scroll(); });
    });
    connect(Scroller2, &Scroller::Scroll, this, [this](int16_t) {
        console_.runHandler("Form1.Scroller2_Scroll", [this] { Scroller2_Scroll(); });
    });
    connect(Chiudi, &PictureKey::MouseDown, this, [this](std::int16_t b, std::int16_t s, float x, float y) {
        console_.runHandler("Form1.Chiudi_MouseDown", [&] { Chiudi_MouseDown(b, s, x, y); });
    });
    connect(Chiudi, &PictureKey::MouseUp, this, [this](std::int16_t b, std::int16_t s, float x, float y) {
        console_.runHandler("Form1.Chiudi_MouseUp", [&] { Chiudi_MouseUp(b, s, x, y); });
    });
}

// Properties are written before creation so the control is built with its range and value. The
// callback names and places the widget, and the cast assumes the registry returns a Scroller for
// ScrollerProgId.
Scroller* AudioTriggerSettings::makeFader(const char* name, int max, int stored, int top) {
    PropertyBag bag;
    bag.writeProperty(QStringLiteral("Direction"), 0);
    bag.writeProperty(QStringLiteral("Min"), 0);
    bag.writeProperty(QStringLiteral("Max"), max);
    bag.writeProperty(QStringLiteral("Value"), stored);
    const QRect place(FaderLeft, top, FaderWidth, RowHeight);
    return static_cast<Scroller*>(tavrel::createControl(tavrel::ScrollerProgId, this, bag, [&](QWidget* w) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(place);
    }));
}

// A readout is centred red on black, and a caption is left-aligned grey on the window's
// background.
Legend* AudioTriggerSettings::makeLegend(const QString& name, const QString& caption, const QRect& place,
                                         bool readout) {
    auto* l = new Legend(name, this);
    l->setGeometry(place);
    l->setCaption(caption);
    if (readout) {
        l->setForeColor(ReadoutColour);
        l->setBackColor(Qt::black);
        l->setAlignment(Qt::AlignCenter);
    } else {
        l->setForeColor(LegendColour);
        l->setBackColor(Background);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return l;
}

// Every opening starts at band 2 and gain 147, whatever the faders or the analyser state last
// held.
void AudioTriggerSettings::Form_Load() {
    Scroller1->letValue(OpeningBand);
    Scroller2->letValue(OpeningGain);
}

void AudioTriggerSettings::Scroller1_Scroll() {
    // The band fader's 0..27 fits the byte, and DrawBar draws nothing for a band of 28 or more.
    state_->SelectedBand = std::uint8_t(Scroller1->Value());
    Label3->setCaption(QString::number(Scroller1->Value()));
}

void AudioTriggerSettings::Scroller2_Scroll() {
    // The threshold is the gain's complement: gain 255 gives 0, gain 147 gives 108, gain 0 gives
    // 255. DrawBar compares it with row numbers 1..127, so only gains 128..254 give a threshold
    // that a bar can reach.
    state_->TriggerThreshold = 255 - Scroller2->Value();
    Label4->setCaption(QString::number(Scroller2->Value()));
}

// The lamp lights and the window closes on the press itself.
void AudioTriggerSettings::Chiudi_MouseDown(std::int16_t, std::int16_t, float, float) {
    Chiudi->setPicture(LampOn);
    Label5[0]->setForeColor(QColor::fromRgb(LegendOn));
    close();
}

void AudioTriggerSettings::Chiudi_MouseUp(std::int16_t, std::int16_t, float, float) {
    Chiudi->setPicture(LampOff);
    Label5[0]->setForeColor(QColor::fromRgb(LegendOff));
}

// After this, isLoaded reports false. Accepting lets the close go ahead, and WA_DeleteOnClose then
// deletes the window.
void AudioTriggerSettings::closeEvent(QCloseEvent* event) {
    loaded_ = false;
    event->accept();
}
