// Every control of the main window and of the submaster editor reaches its
// own handler with its own index: each case clicks the real key, moves the
// real fader, triggers the real menu item or types into the real box on a
// fresh console, and finds the effect that only that handler, with that
// index, has. Two controls whose expected effects differ must also leave
// different traces, so a control wired to another one's handler fails even
// where its expected effect is shared.

#include "console/about.h"
#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "console/records.h"
#include "editor/subeditor.h"
#include "editor/valuebox.h"
#include "fader/scroller.h"
#include "output/opendmx.h"
#include "output/timingwindow.h"
#include "platform/audio_sim.h"
#include "platform/ftd2xx_sim.h"
#include "platform/hirestimer.h"
#include "platform/k8062_sim.h"
#include "platform/out32_sim.h"
#include "platform/serialport_sim.h"
#include "platform/simulatedservices.h"
#include "playback/spectrumwindow.h"
#include "tests/support/messageboxes.h"
#include "tests/support/printers.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// What an operator or a test can see of the console, by name: "AllLight(5).Picture" = "103".
using Trace = std::map<QString, QString>;

// Formats a valid colour as "(r,g,b)", which is the form the expected entries use, such as
// "=(255,127,0)". An invalid colour becomes "none", so a handler that clears a colour still leaves
// a change. Alpha is not written, so two colours that differ only in alpha trace the same.
QString colour(const QColor& c) {
    return c.isValid() ? QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue())
                       : QStringLiteral("none");
}

// Records each console widget under root as "objectName.Property". findChildren searches
// recursively, so keys nested in frames are found too. Widgets that share an object name write to
// the same map key, and the one found last wins.
void traceWidgets(Trace& t, const QWidget* root) {
    // QString::number on a bool gives "0" or "1", which is why the expected entries read
    // "Enabled=1" or "Checked=1".
    for (auto* k : root->findChildren<PictureKey*>()) {
        t[k->objectName() + ".Picture"] = QString::number(k->Picture());
        t[k->objectName() + ".Enabled"] = QString::number(k->Enabled());
    }
    // Legends carry most of the readouts the cases look at: captions such as Label2(43) and the
    // orange or grey fore colours of the key labels.
    for (auto* l : root->findChildren<Legend*>()) {
        t[l->objectName() + ".Caption"] = l->Caption();
        t[l->objectName() + ".ForeColor"] = colour(l->ForeColor());
        t[l->objectName() + ".BackColor"] = colour(l->BackColor());
        t[l->objectName() + ".Visible"] = QString::number(l->Visible());
    }
    // Only the fader's value is kept, so a track click shows up as "Name.Value=n", as in
    // "TransferNew.Value=255".
    for (auto* f : root->findChildren<Scroller*>())
        t[f->objectName() + ".Value"] = QString::number(f->Value());
    // Editor boxes record their text and fore colour. The Type cases look for the green colour and
    // the None, Cancella and All cases look for the text.
    for (auto* b : root->findChildren<ValueBox*>()) {
        t[b->objectName() + ".Text"] = b->text();
        t[b->objectName() + ".ForeColor"] = colour(b->ForeColor());
    }
    // Combo boxes record only their current text, which the Down and Up cases compare with "02".
    for (auto* c : root->findChildren<QComboBox*>())
        t[c->objectName() + ".Text"] = c->currentText();
}

// Each file of the working folder by its first record, and a digest of the whole.
void traceFiles(Trace& t, const QString& dir) {
    // QDir::Name sorts the entries and QDir::Files excludes folders, so the same folder always
    // gives the same keys in the same order.
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile f(dir + QLatin1Char('/') + name);
        // A file that cannot be opened leaves no entry at all, instead of an empty one.
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray all = f.readAll();
        // The key is "file " plus the name, and the value is everything before the first comma.
        // The SaveFile case expects the file MemoFile to begin with "show.lvx" in quotes.
        t[QStringLiteral("file ") + name] = QString::fromLatin1(all.left(all.indexOf(',')));
        // The first eight hex digits of the file's MD5 digest are kept as a separate entry. A
        // write that leaves the first field unchanged but alters the rest of the file still shows
        // as a change.
        t[QStringLiteral("file ") + name + QStringLiteral(" digest")] =
            QString::fromLatin1(QCryptographicHash::hash(all, QCryptographicHash::Md5).toHex().left(8));
    }
}

// Builds the whole snapshot that changes() compares. It covers the main window's widgets, checked
// menu items, the window's own timers, the output levels and console fields, message boxes, the
// last file dialog, the end request, the working folder's files, the open windows and the editor's
// state.
Trace trace(Lumivor& w, platform::SimulatedServices& sim) {
    Trace t;
    // Only the central widget is walked here; the editor window's widgets are added further down,
    // and only while it is open.
    traceWidgets(t, w.centralWidget());
    // Only items under top-level menus with a menu are read. Unnamed actions are skipped so that
    // they do not all collide on the key ".Checked".
    for (QAction* top : w.menuBar()->actions()) {
        if (!top->menu()) continue;
        for (auto* a : top->menu()->findChildren<QAction*>())
            if (!a->objectName().isEmpty()) t[a->objectName() + ".Checked"] = QString::number(a->isChecked());
    }
    // FindDirectChildrenOnly limits this to timers parented to the window itself, such as
    // HiResTimer20 and ChaseTimer. Their enabled flag and interval are what the SSCommand7,
    // SSCommand8, Scroller1 and Rate cases check.
    for (auto* timer : w.findChildren<platform::HiResTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
        t[timer->objectName() + ".Enabled"] = QString::number(timer->isEnabled());
        t[timer->objectName() + ".Interval"] = QString::number(timer->interval());
    }
    // Channels are read from 1 to ChannelCount, so OutputLevels is indexed from 1 and element 0
    // never appears. Keys read "Out(5)" and match the cases' "Out(" + n + ")".
    for (int c = 1; c <= ChannelCount; ++c)
        t[QStringLiteral("Out(%1)").arg(c)] = QString::number(w.OutputLevels[c]);
// #v turns the member name into the key, so "ActiveSubM" in the trace is exactly the field
// ActiveSubM. Each listed member must be numeric for QString::number.
#define TRACE(v) t[QStringLiteral(#v)] = QString::number(w.v)
    TRACE(ActivePage);
    TRACE(ActiveSubM);
    TRACE(ChaseNumb);
    TRACE(ChaseState);
    TRACE(Scelta);
    TRACE(ProVariant);
    TRACE(LptNumber);
    TRACE(Grad);
    TRACE(MonitorColour);
    TRACE(ModoAudio);
    TRACE(SinglePresetMode);
    TRACE(ProgramMode);
    TRACE(SubFlashMode);
    TRACE(ChannelGroup);
    TRACE(AssignOnOff);
    TRACE(AssignPan);
    TRACE(AssignTilt);
    TRACE(AssignSolo);
    TRACE(AssignSub);
    TRACE(FadesPaused);
    TRACE(Blackout);
    TRACE(FadeTime);
    TRACE(XfadeTime);
    TRACE(OutputInterval);
    TRACE(CurrentChaseRate);
    TRACE(ShowUnsaved);
#undef TRACE
    // All message-box texts are joined with '|'. An expected "boxes=..." entry therefore matches
    // only when that text is the only box shown since the console was made.
    t[QStringLiteral("boxes")] = boxTexts(sim).join(QLatin1Char('|'));
    const auto& dialogs = sim.fileDialogs().requests();
    // Only the title of the most recent file dialog is kept, and it is empty when no dialog has
    // been asked for. The LoadFile and SaveFileAs cases compare this title.
    t[QStringLiteral("dialog")] = dialogs.empty() ? QString() : dialogs.back().title;
    // This records whether the program was asked to end; the VaiVia case expects 1.
    t[QStringLiteral("ended")] = QString::number(sim.program().endRequested());
    traceFiles(t, sim.workDir());
    // The windows are listed in a fixed order: editor, timing, about, analyser. When the last one
    // closes the entry becomes empty, which is what "windows=" in the Chiudi case checks.
    QStringList windows;
    if (w.SubEditForm) windows << QStringLiteral("editor");
    if (w.RitardiParForm) windows << QStringLiteral("timing");
    if (w.InformazioniForm) windows << QStringLiteral("about");
    if (w.frmSpectrumForm) windows << QStringLiteral("analyser");
    t[QStringLiteral("windows")] = windows.join(QLatin1Char(','));
    // The editor's fields are traced only while it is open. When it closes these keys are missing
    // from the new trace, and since changes() lists only entries present in the new trace, closing
    // shows up only through "windows".
    if (SubEdit* ed = w.SubEditForm) {
        traceWidgets(t, ed);
        t[QStringLiteral("editor.Page")] = QString::number(ed->EditorPage);
        t[QStringLiteral("editor.Sub")] = QString::number(ed->EditorSub);
        t[QStringLiteral("editor.Modified")] = QString::number(ed->EditModified);
        // Only clipboard slot 1 is traced. The Copia case expects 22, which is stored(3, 1) =
        // 3·7+1, the value of channel 1 in submaster 3.
        t[QStringLiteral("editor.Clipboard(1)")] = QString::number(ed->EditClipboard[1]);
    }
    return t;
}

// The entries of after that differ from before, as "name=value".
QStringList changes(const Trace& before, const Trace& after) {
    // The result follows the map's sorted key order. Two lists are therefore equal exactly when
    // the same entries changed to the same values, and check() relies on that when it compares
    // traces.
    QStringList out;
    // Only entries of the new trace are walked, so an entry that disappeared is not reported.
    for (const auto& [name, value] : after) {
        const auto it = before.find(name);
        if (it == before.end() || it->second != value) out << name + QLatin1Char('=') + value;
    }
    return out;
}

// How the operator reaches the handler.
enum class Gesture {
    Click,   // left press and release over a key: its MouseDown, MouseUp and Click
    Press,   // left press only: its MouseDown (the effect is read while the key is held)
    Release, // the release after a press: its MouseUp (read against the held state)
    Cell,    // a press on a monitor cell
    Track,   // a left click on a fader's track, halfway along
    Trigger, // a menu item chosen
    Open,    // a submenu opened
    Type,    // "9" typed into an editor box, then one validation tick
    Down,    // the Down key in an editor list: the next item chosen, then one tick
    Up,      // the Up key in an editor list: the item before chosen, then one tick
};

// The console states the cases start from (after its start-up, single-preset mode).
enum class From {
    // The state left by Form_Load with nothing else done.
    Start,
    TwoPreset,     // two-preset mode, channel group 1
    Group3,        // two-preset mode, channel group 3
    Page2,         // page 2 selected
    OnOffMode,     // the channel keys switch channels
    FlashMode,     // submaster flash mode
    Submaster1,    // submaster 1 selected
    Programming,   // programming submaster 1, one submaster stored
    Interface,     // the Velleman K8062 selected
    FadeTime20,    // fade time 20 s
    ChaseRunning,  // chase 1 running at rate 5
    Devices,       // every interface's device plugged in and answering
    Lpt3,          // the parallel port at 03BC
    LineIn,        // audio source: line in, readouts raw, monitor blue
    Show,          // a show loaded
    Editor,        // the submaster editor open over the show, submaster 3 shown
    EditorChanged, // the same with "9" typed into box 2
};

// One row of a table: a control looked up by object name, the gesture applied to it, the state it
// starts from, and the changes it must produce.
struct Case {
    // The object name as the widget, action or menu carries it, with array members written by
    // at(), as in "SubMCmd(3)".
    QString control;
    Gesture gesture;
    From from;
    QStringList expected; // changes that only this control's handler makes
};

// Builds the name of a control array member, such as at("AllLight", 5) giving "AllLight(5)". The
// same form serves the trace keys "Out(n)" and "Text1(n)".
QString at(const char* array, int i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(i);
}

// The show the cases load: every stored submaster different, so the row shown tells which it is.
constexpr const char* ShowName = "show.lvx";
// Value of channel c in stored row `row`. Two rows give the same value in a column only when they
// differ by a multiple of 256, because 7 is odd. For example, row 3 gives 22 and row 4 gives 29 in
// column 1.
int stored(int row, int c) {
    return (row * 7 + c) % 256;
}
// Writes one line per stored row. The channel columns get stored(r, c), any further memory columns
// get 0, and the result is committed under ShowName.
void writeShow() {
    records::Writer out;
    for (int r = 1; r <= ShowStoredRows; ++r) {
        for (int c = 1; c <= ShowMemoryColumns; ++c)
            out.integer(c <= ChannelCount ? stored(r, c) : 0);
        out.endLine();
    }
    out.commit(QString::fromLatin1(ShowName));
}

// The fixture exists so that run() and prepare() sit with the Bench they build. Each case makes
// its own Bench, so no state carries from one case to the next.
struct Wiring : ::testing::Test {
    // Everything one case needs. The simulated services come first and the scoped simulations of
    // the interfaces follow, so all of them exist before the console is made.
    struct Bench {
        platform::SimulatedServices sim;
        platform::k8062::ScopedSimulation k8062;
        platform::lpt::ScopedSimulation lpt;
        platform::ftdi::ScopedSimulation ftdi;
        platform::audio::ScopedSimulation audio;
        std::unique_ptr<Lumivor> console;

        Bench() {
            // The serial simulation is switched on before the console is constructed, so start-up
            // already sees the simulated ports.
            platform::serial::useSimulated(true);
            console = std::make_unique<Lumivor>();
            // Every From state, and hence every case, starts after Form_Load.
            console->Form_Load();
        }
        ~Bench() {
            // The editor window is deleted before the console when it is still open.
            if (console->SubEditForm) delete console->SubEditForm.data();
            console.reset();
            // OpenDmxIsOpen is a global that outlives the Bench, so the port is closed here so
            // that the next case starts with it closed.
            if (OpenDmxIsOpen) OpenDmxClose();
            // Serial simulation is switched off last, after the console that used it is gone.
            platform::serial::useSimulated(false);
        }
    };

    // Reaches each starting state by calling handlers directly instead of through the widgets. A
    // wrongly wired control under test therefore cannot spoil the state it is tested from.
    static void prepare(Bench& b, From from) {
        Lumivor& w = *b.console;
        switch (from) {
        case From::Start:
            break;
        case From::TwoPreset:
            w.SinglePreset_Click();
            break;
        case From::Group3:
            w.SinglePreset_Click();
            // Group 3 is chosen so that the PageChoise(1) case has a group to change from, since
            // two-preset mode starts in group 1.
            w.PageChoise_Click(3);
            break;
        case From::Page2:
            w.PageBtn_Click(2);
            break;
        case From::OnOffMode:
            w.OnOffBtn_Click();
            break;
        case From::FlashMode:
            w.SubFlash_Click();
            break;
        case From::Submaster1:
            w.SubMCmd_Click(1);
            break;
        case From::Programming:
            // Selects submaster 1, enters programming, and stores once with a Memo press and
            // release, giving the one stored submaster the Programming state promises.
            w.SubMCmd_Click(1);
            w.MemoModeBtn_Click();
            w.Memo_MouseDown(PictureKey::LeftButton, 0, 0, 0);
            w.Memo_MouseUp(PictureKey::LeftButton, 0, 0, 0);
            break;
        case From::Interface:
            w.Velleman_Click();
            break;
        case From::FadeTime20:
            // The SSCommand2 cases expect 19 and 10 from this fade time of 20.
            w.Tempor->letValue(20);
            break;
        case From::ChaseRunning:
            // Chase 1 is started with a full press and release, then the rate is set to 5. From
            // there SSCommand3 expects rate 4 and SSCommand4 expects rate 6.
            w.ChaseBtn_MouseDown(1, PictureKey::LeftButton, 0, 0, 0);
            w.ChaseBtn_MouseUp(1, PictureKey::LeftButton, 0, 0, 0);
            w.Rate->letValue(5);
            break;
        case From::Devices: {
            // Plugs a device into the simulated bus and makes serial port 3 present and answering,
            // so that the interface chosen in each "&Setup" case finds its device.
            b.ftdi.bus().addProWidget();
            auto& port = platform::serial::simPort(3);
            port.present = true;
            port.answerAsProWidget(0x12345678);
            break;
        }
        case From::Lpt3:
            w.Par3_Click();
            break;
        case From::LineIn:
            w.AudioEnable_Click();
            w.Valori255_Click();
            w.BlueMon_Click();
            break;
        case From::Show:
        case From::Editor:
        case From::EditorChanged:
            // The show is written to disk first, then its name is set on the caption Label2(50)
            // and on ShowPath before LoadShowFile reads it.
            writeShow();
            w.Label2[50]->setCaption(QString::fromLatin1(ShowName));
            w.ShowPath = QString::fromLatin1(ShowName);
            w.LoadShowFile();
            // Grad is set directly to 2 after loading.
            w.Grad = 2;
            // The Show state stops here. Editor and EditorChanged go on to select submaster 3 and
            // open the editor over it.
            if (from == From::Show) break;
            w.SubMCmd_Click(3);
            w.Editasub_Click();
            ASSERT_NE(w.SubEditForm, nullptr);
            if (from == From::EditorChanged) {
                // A "9" is typed into box 2. The 50 ms advance of the simulated clock lets the
                // editor's validation tick run, so the Salva and Command1 cases start with the box
                // changed and checked.
                QTest::keyClicks(w.SubEditForm->Text1[2], QStringLiteral("9"));
                b.sim.clock().advance(50);
            }
            break;
        }
    }

    // Runs one case on a fresh console and returns what it changed.
    static QStringList run(const Case& c) {
        // A fresh Bench per case means the cases are independent and can be listed in any order.
        Bench b;
        prepare(b, c.from);
        Lumivor& w = *b.console;
        // Editor cases look their control up under the editor window and the others under the
        // central widget. Menu gestures ignore root and search the whole window.
        const bool inEditor = c.from == From::Editor || c.from == From::EditorChanged;
        QWidget* root = inEditor ? static_cast<QWidget*>(w.SubEditForm) : w.centralWidget();
        // This snapshot is taken after the starting state is reached, so changes made by prepare()
        // are not counted.
        Trace before = trace(w, b.sim);
        switch (c.gesture) {
        case Gesture::Click:
            QTest::mouseClick(root->findChild<PictureKey*>(c.control), Qt::LeftButton);
            break;
        case Gesture::Press:
            QTest::mousePress(root->findChild<PictureKey*>(c.control), Qt::LeftButton);
            break;
        case Gesture::Release:
            // The key is pressed first and the trace is taken again while it is held. Only what
            // the release changes is counted: for example, "Out(n)=0" against the 255 of the held
            // key.
            QTest::mousePress(root->findChild<PictureKey*>(c.control), Qt::LeftButton);
            before = trace(w, b.sim);
            QTest::mouseRelease(root->findChild<PictureKey*>(c.control), Qt::LeftButton);
            break;
        case Gesture::Cell:
            QTest::mousePress(root->findChild<Legend*>(c.control), Qt::LeftButton);
            break;
        case Gesture::Track: {
            auto* f = root->findChild<Scroller*>(c.control);
            // The click lands on the centre of the fader's rectangle, which is halfway along the
            // track. The tables then expect 128 for BancoA and 129 for BancoB, 445 for Tempor and
            // 127 for Rate.
            QTest::mouseClick(f, Qt::LeftButton, {}, f->rect().center());
            break;
        }
        case Gesture::Trigger:
            // trigger() emits the action's triggered signal directly, with no menu shown. The
            // action is found anywhere under the window by its object name.
            w.findChild<QAction*>(c.control)->trigger();
            break;
        case Gesture::Open: {
            auto* menu = w.findChild<QMenu*>(c.control);
            // QMenu::popup emits aboutToShow, which is what the Dravik and ManTessik cases rely
            // on. The menu is hidden again at once so that nothing stays open.
            menu->popup(QPoint(0, 0));
            menu->hide();
            break;
        }
        case Gesture::Type:
            // A "9" is typed into the box, and the simulated clock is then advanced by 50 ms so
            // that the editor's validation tick runs once and colours the box.
            QTest::keyClicks(root->findChild<ValueBox*>(c.control), QStringLiteral("9"));
            b.sim.clock().advance(50);
            break;
        case Gesture::Down:
        case Gesture::Up:
            // Down or Up on a combo box moves its current index by one item, which is how the
            // Combo1 and Combo2 cases change the editor's page or submaster.
            QTest::keyClick(root->findChild<QComboBox*>(c.control),
                            c.gesture == Gesture::Down ? Qt::Key_Down : Qt::Key_Up);
            // The editor's tick writes back the list texts its handlers remembered.
            b.sim.clock().advance(50);
            break;
        }
        // The trace is taken again after the gesture, and only the differences from the earlier
        // trace are returned.
        return changes(before, trace(w, b.sim));
    }
};

// Used only in failure messages. Cell is printed as "press", the same as Press.
QString name(Gesture g) {
    switch (g) {
    case Gesture::Click:
        return "click";
    case Gesture::Press:
        return "press";
    case Gesture::Release:
        return "release";
    case Gesture::Cell:
        return "press";
    case Gesture::Track:
        return "track click";
    case Gesture::Trigger:
        return "trigger";
    case Gesture::Open:
        return "open";
    case Gesture::Type:
        return "type";
    case Gesture::Down:
        return "Down key";
    case Gesture::Up:
        return "Up key";
    }
    // This is only reached for a value outside the enumerators, and then returns an empty name.
    return {};
}

// ---- Control arrays: the handler, and the index with it ---------------------------------------------

std::vector<Case> channelKeyCases() {
    // This table has 32 channel keys with three cases each, plus the four group keys.
    std::vector<Case> t;
    for (int k = 1; k <= 32; ++k) {
        const QString key = at("AllLight", k), n = QString::number(k);
        // Held: channel k flashes at full; released: it goes dark again.
        t.push_back({key, Gesture::Press, From::Start, {key + ".Picture=103", "Out(" + n + ")=255"}});
        t.push_back({key, Gesture::Release, From::Start, {key + ".Picture=102", "Out(" + n + ")=0"}});
        // In on/off mode the click switches channel k on for good.
        t.push_back({key, Gesture::Click, From::OnOffMode, {key + ".Picture=103", "Out(" + n + ")=255"}});
    }
    // Group 1 starts from group 3 because two-preset mode already selects group 1. The caption of
    // EtichA(1) shows the group's first channel: for g = 3 that is 16·2+1 = 33.
    for (int g = 1; g <= 4; ++g)
        t.push_back({at("PageChoise", g),
                     Gesture::Click,
                     g == 1 ? From::Group3 : From::TwoPreset,
                     {"ChannelGroup=" + QString::number(g),
                      "EtichA(1).Caption=" + QString::number(16 * (g - 1) + 1)}});
    return t;
}

// This table has 24 submaster keys with three cases each, 24 page keys and 9 chase keys with a
// press and a release each.
std::vector<Case> playbackKeyCases() {
    std::vector<Case> t;
    for (int s = 1; s <= 24; ++s) {
        const QString key = at("SubMCmd", s), n = QString::number(s);
        t.push_back({key,
                     Gesture::Click,
                     From::Start,
                     {"ActiveSubM=" + n, "Label1.Caption=" + n, key + ".Picture=104"}});
        // In flash mode the held key flashes its own submaster.
        t.push_back({key, Gesture::Press, From::FlashMode, {"ActiveSubM=" + n, key + ".Picture=106"}});
        // In flash mode the release clears the active submaster back to 0, whichever key was held.
        t.push_back({key, Gesture::Release, From::FlashMode, {"ActiveSubM=0", key + ".Picture=105"}});
    }
    for (int p = 1; p <= 24; ++p) {
        const QString key = at("PageBtn", p), n = QString::number(p);
        // Page 1 is selected at the start: from another page, so that its own key shows too.
        t.push_back({key,
                     Gesture::Click,
                     p == 1 ? From::Page2 : From::Start,
                     {"ActivePage=" + n, "Label6.Caption=" + n, key + ".Picture=104"}});
    }
    for (int k = 1; k <= 9; ++k) {
        const QString key = at("ChaseBtn", k), n = QString::number(k);
        t.push_back(
            {key, Gesture::Press, From::Start, {"ChaseNumb=" + n, key + ".Picture=111", "ChaseState=1"}});
        t.push_back({key, Gesture::Release, From::Start, {key + ".Picture=110"}});
    }
    return t;
}

// Each monitor cell shows its channel number in Label2(43). Each bank fader drives one output:
// BancoA(k) drives Out(k) and BancoB(k) drives Out(16+k). Each submaster fader tags the same
// readout with "S" and its number.
std::vector<Case> cellAndFaderCases() {
    std::vector<Case> t;
    for (int c = 1; c <= ChannelCount; ++c)
        t.push_back(
            {at("DMXValue", c), Gesture::Cell, From::Start, {"Label2(43).Caption=" + QString::number(c)}});
    for (int k = 1; k <= 16; ++k) {
        t.push_back({at("BancoA", k), Gesture::Track, From::Start, {"Out(" + QString::number(k) + ")=128"}});
        t.push_back(
            {at("BancoB", k), Gesture::Track, From::Start, {"Out(" + QString::number(16 + k) + ")=129"}});
    }
    for (int s = 1; s <= 24; ++s)
        t.push_back(
            {at("SubM", s), Gesture::Track, From::Start, {"Label2(43).Caption=S" + QString::number(s)}});
    return t;
}

// ---- Keys and faders of their own: each has an effect that no other handler has ---------------------

std::vector<Case> keyCases() {
    // Both suffixes carry the "=" themselves, so "Label2(57).ForeColor" + orange forms a whole
    // expected entry.
    const QString orange = "=(255,127,0)", grey = "=(188,188,188)";
    // Several rows share a start state and gesture but expect different changes, such as the Press
    // rows from Programming. check() then also requires their traces to differ.
    return {
        {"OnOffBtn",
         Gesture::Click,
         From::Start,
         {"AssignOnOff=1", "OnOffBtn.Picture=104", "Label2(57).ForeColor" + orange}},
        {"Pan",
         Gesture::Click,
         From::Start,
         {"AssignPan=1", "Pan.Picture=104", "Label2(30).ForeColor" + orange}},
        {"Tilt",
         Gesture::Click,
         From::Start,
         {"AssignTilt=1", "Tilt.Picture=104", "Label2(59).ForeColor" + orange}},
        {"Solo",
         Gesture::Click,
         From::Start,
         {"AssignSolo=1", "Solo.Picture=104", "Label2(29).ForeColor" + orange}},
        {"SottoMast", Gesture::Click, From::Submaster1, {"AssignSub=1", "AllLight(1).Picture=101"}},
        {"SinglePreset", Gesture::Click, From::Start, {"SinglePresetMode=0", "EtichA(17).Caption=1"}},
        {"Go", Gesture::Press, From::TwoPreset, {"Go.Picture=108"}},
        {"Go", Gesture::Release, From::TwoPreset, {"Go.Picture=105", "TransferNew.Value=255"}},
        {"BlOutBtn",
         Gesture::Press,
         From::Start,
         {"Blackout=1", "BlOutBtn.Picture=111", "Label2(27).ForeColor" + orange}},
        {"BlOutBtn", Gesture::Release, From::Start, {"BlOutBtn.Picture=108"}},
        // Its release does nothing: the press toggles the pause.
        {"PauseBtn",
         Gesture::Press,
         From::Start,
         {"FadesPaused=1", "PauseBtn.Picture=104", "Label2(56).ForeColor=(255,0,0)"}},
        {"NextBtn", Gesture::Press, From::Start, {"NextBtn.Picture=111", "ActiveSubM=1"}},
        {"NextBtn", Gesture::Release, From::Start, {"NextBtn.Picture=109"}},
        {"MemoTime", Gesture::Click, From::Start, {"MemoTime.Picture=104", "Label116.ForeColor" + orange}},
        {"SubFlash",
         Gesture::Click,
         From::Start,
         {"SubFlashMode=1", "SubFlash.Picture=104", "Label2(22).ForeColor" + orange}},
        {"SubAll", Gesture::Press, From::Start, {"SubAll.Picture=104", "Label2(1).ForeColor" + orange}},
        {"SubAll", Gesture::Release, From::Start, {"SubAll.Picture=105", "Label2(1).ForeColor" + grey}},
        {"SubReset",
         Gesture::Press,
         From::Start,
         {"SubReset.Picture=104", "Label2(2).ForeColor" + orange, "SubM(1).Value=255"}},
        {"SubReset", Gesture::Release, From::Start, {"SubReset.Picture=105", "Label2(2).ForeColor" + grey}},
        {"MemoModeBtn", Gesture::Click, From::Submaster1, {"ProgramMode=1", "MemoModeBtn.Picture=104"}},
        {"Memo",
         Gesture::Press,
         From::Programming,
         {"Memo.Picture=104", "Label2(25).ForeColor" + orange, "ActiveSubM=3"}},
        {"Memo", Gesture::Release, From::Programming, {"Memo.Picture=105", "Label2(25).ForeColor" + grey}},
        {"MemReset",
         Gesture::Press,
         From::Programming,
         {"MemReset.Picture=104", "Label2(23).ForeColor" + orange}},
        {"MemReset",
         Gesture::Release,
         From::Programming,
         {"MemReset.Picture=105", "Label2(23).ForeColor" + grey}},
        {"SSCommand9",
         Gesture::Press,
         From::Programming,
         {"SSCommand9.Picture=104", "Label10.ForeColor" + orange}},
        {"SSCommand9",
         Gesture::Release,
         From::Programming,
         {"SSCommand9.Picture=105", "Label10.ForeColor" + grey}},
        {"MDelete",
         Gesture::Press,
         From::Programming,
         {"boxes=DO YOU REALLY WANT TO ERASE SUBMASTERS' MEMORY?"}},
        {"MDelete", Gesture::Press, From::Start, {"MDelete.Picture=116"}},
        {"MDelete", Gesture::Release, From::Start, {"MDelete.Picture=109"}},
        {"BankReset",
         Gesture::Press,
         From::Programming,
         {"BankReset.Picture=104", "Label2(24).ForeColor" + orange}},
        {"BankReset",
         Gesture::Release,
         From::Programming,
         {"BankReset.Picture=105", "Label2(24).ForeColor" + grey}},
        {"SSCommand5",
         Gesture::Press,
         From::TwoPreset,
         {"SSCommand5.Picture=104", "Label2(48).ForeColor" + orange}},
        {"SSCommand5",
         Gesture::Release,
         From::TwoPreset,
         {"SSCommand5.Picture=105", "Label2(48).ForeColor" + grey}},
        {"SSCommand6",
         Gesture::Press,
         From::TwoPreset,
         {"SSCommand6.Picture=104", "Label115.ForeColor" + orange}},
        {"SSCommand6",
         Gesture::Release,
         From::TwoPreset,
         {"SSCommand6.Picture=105", "Label115.ForeColor" + grey}},
        {"SSCommand10", Gesture::Click, From::Start, {"SSCommand10.Picture=104", "windows=analyser"}},
        {"SSCommand3", Gesture::Click, From::ChaseRunning, {"CurrentChaseRate=4", "Rate.Value=4"}},
        {"SSCommand4", Gesture::Click, From::ChaseRunning, {"CurrentChaseRate=6", "Rate.Value=6"}},
        {"SSCommand7", Gesture::Click, From::Interface, {"OutputInterval=39", "HiResTimer20.Interval=39"}},
        {"SSCommand8", Gesture::Click, From::Interface, {"OutputInterval=41", "HiResTimer20.Interval=41"}},
        {"SSCommand1", Gesture::Click, From::Start, {"FadeTime=1", "Text2.Caption=1"}},
        {"SSCommand1_10", Gesture::Click, From::Start, {"FadeTime=10", "Text2.Caption=10"}},
        {"SSCommand2", Gesture::Click, From::FadeTime20, {"FadeTime=19", "Text2.Caption=19"}},
        {"SSCommand2_10", Gesture::Click, From::FadeTime20, {"FadeTime=10", "Text2.Caption=10"}},
        // A click halfway along a fader: its own readout tag or the value it sets.
        {"Master",
         Gesture::Track,
         From::Start,
         {"Label2(43).Caption=GND", "Label2(36).ForeColor=(128,64,0)"}},
        {"MasterA", Gesture::Track, From::TwoPreset, {"Label2(43).Caption=A"}},
        {"MasterB", Gesture::Track, From::TwoPreset, {"Label2(43).Caption=B"}},
        {"RegMaster", Gesture::Track, From::Start, {"Label2(43).Caption=SUB"}},
        {"FlashMaster", Gesture::Track, From::Start, {"Label2(43).Caption=FLS"}},
        {"TransferNew",
         Gesture::Track,
         From::TwoPreset,
         {"Label2(35).ForeColor=(127,64,0)", "Label2(36).ForeColor=(128,64,0)"}},
        {"Tempor", Gesture::Track, From::Start, {"FadeTime=445", "Text2.Caption=445"}},
        {"Rate", Gesture::Track, From::ChaseRunning, {"CurrentChaseRate=127", "ChaseTimer.Interval=2490"}},
        {"Scroller1", Gesture::Track, From::Interface, {"OutputInterval=50", "HiResTimer20.Interval=50"}},
    };
}

// ---- Menu items: each its own ---------------------------------------------------------------------------

std::vector<Case> menuCases() {
    // Every interface that finds its device turns the Label2(54) readout to this colour, so the
    // entry is shared and the caption and the Scelta value are what tell the items apart.
    const QString selected = "Label2(54).ForeColor=(255,127,0)";
    // Rows with identical expected changes, such as Ritardi1 and Ritardi2 or Par1 and Par1B, are
    // not compared with each other by check(). Rows with the same start state and gesture but
    // different expected changes must still leave different traces.
    return {
        {"Resetta", Gesture::Trigger, From::Start, {"boxes=DO YOU REALLY WANT TO ERASE SUBMASTERS' MEMORY?"}},
        {"LoadFile", Gesture::Trigger, From::Start, {"dialog=Load Lumivor Show File"}},
        // Saving under the show's own name records it in the settings.
        {"SaveFile", Gesture::Trigger, From::Show, {"file MemoFile=\"show.lvx\""}},
        {"SaveFileAs", Gesture::Trigger, From::Start, {"dialog=Save Lumivor Show File"}},
        {"VaiVia", Gesture::Trigger, From::Start, {"ended=1"}},
        {"Editasub", Gesture::Trigger, From::Show, {"windows=editor"}},
        {"AudioEnable",
         Gesture::Trigger,
         From::Start,
         {"ModoAudio=1", "AudioEnable.Checked=1", "AudioEnable2.Checked=0"}},
        {"AudioEnable2",
         Gesture::Trigger,
         From::LineIn,
         {"ModoAudio=2", "AudioEnable2.Checked=1", "AudioEnable.Checked=0"}},
        // Each "&Setup" item shows its own interface, its device there and answering.
        {"Nessuna", Gesture::Trigger, From::Interface, {"Label2(54).Caption=none", "Scelta=6"}},
        {"Ferrant",
         Gesture::Trigger,
         From::Devices,
         {"Label2(54).Caption=Ferrant USB", selected, "Scelta=0"}},
        {"Dravik", Gesture::Open, From::Devices, {"Label2(54).Caption=Dravik 64 Ch.", selected, "Scelta=1"}},
        {"ManTessik",
         Gesture::Open,
         From::Devices,
         {"Label2(54).Caption=Manolator 256 Ch.", selected, "Scelta=4"}},
        {"USB",
         Gesture::Trigger,
         From::Devices,
         {"Label2(54).Caption=Enttec Open Dmx Usb", selected, "Scelta=2"}},
        {"USB2",
         Gesture::Trigger,
         From::Devices,
         {"Label2(54).Caption=Enttec Dmx Usb Pro (D2XX)", selected, "Scelta=5", "ProVariant=2"}},
        {"Entteccs",
         Gesture::Trigger,
         From::Devices,
         {"Label2(54).Caption=Enttec Dmx Usb Pro (VCP)", selected, "Scelta=5", "ProVariant=1"}},
        {"Velleman",
         Gesture::Trigger,
         From::Devices,
         {"Label2(54).Caption=Velleman K8062", selected, "Scelta=3"}},
        // The two parallel-port interfaces share their settings and their port.
        {"Ritardi1", Gesture::Trigger, From::Start, {"windows=timing"}},
        {"Ritardi2", Gesture::Trigger, From::Start, {"windows=timing"}},
        {"Par1", Gesture::Trigger, From::Start, {"LptNumber=1", "Par1.Checked=1", "Par1B.Checked=1"}},
        {"Par1B", Gesture::Trigger, From::Start, {"LptNumber=1", "Par1.Checked=1", "Par1B.Checked=1"}},
        {"Par2", Gesture::Trigger, From::Lpt3, {"LptNumber=2", "Par2.Checked=1", "Par2B.Checked=1"}},
        {"Par2B", Gesture::Trigger, From::Lpt3, {"LptNumber=2", "Par2.Checked=1", "Par2B.Checked=1"}},
        {"Par3", Gesture::Trigger, From::Start, {"LptNumber=3", "Par3.Checked=1", "Par3B.Checked=1"}},
        {"Par3B", Gesture::Trigger, From::Start, {"LptNumber=3", "Par3.Checked=1", "Par3B.Checked=1"}},
        {"OrangeMon", Gesture::Trigger, From::Start, {"MonitorColour=1", "OrangeMon.Checked=1"}},
        {"RedMon", Gesture::Trigger, From::Start, {"MonitorColour=2", "RedMon.Checked=1"}},
        {"GreenMon", Gesture::Trigger, From::LineIn, {"MonitorColour=3", "GreenMon.Checked=1"}},
        {"BlueMon", Gesture::Trigger, From::Start, {"MonitorColour=4", "BlueMon.Checked=1"}},
        {"YellowMon", Gesture::Trigger, From::Start, {"MonitorColour=5", "YellowMon.Checked=1"}},
        {"Valori100", Gesture::Trigger, From::LineIn, {"Grad=1", "Valori100.Checked=1"}},
        {"Valori255", Gesture::Trigger, From::Start, {"Grad=2", "Valori255.Checked=1"}},
        {"ConsoleReset", Gesture::Trigger, From::Start, {"boxes=DO YOU REALLY WANT TO RESET Lumivor?"}},
        {"Informa", Gesture::Trigger, From::Start, {"windows=about"}},
    };
}

// ---- The submaster editor, open over submaster 3 of page 1 ----------------------------------------------

std::vector<Case> editorCases() {
    // Every editor case starts with the editor open over submaster 3 of page 1, and Salva and
    // Command1 also start with box 2 changed.
    std::vector<Case> t;
    // Each box from 1 to SubEdit::TimeBox gets a "9" and one tick, and must turn green. A box
    // wired to another box's handler colours the wrong box.
    for (int i = 1; i <= SubEdit::TimeBox; ++i)
        t.push_back({at("Text1", i), Gesture::Type, From::Editor, {at("Text1", i) + ".ForeColor=(0,255,0)"}});
    // Down moves the page list from page 1 to 2, and Up below moves the submaster list from 3 to
    // 2. Both lists show their value with two digits.
    t.push_back({"Combo1", Gesture::Down, From::Editor, {"editor.Page=2", "Combo1.Text=02"}});
    t.push_back({"Combo2", Gesture::Up, From::Editor, {"editor.Sub=2", "Combo2.Text=02"}});
    // Prossimo moves the editor from submaster 3 to 4.
    t.push_back({"Prossimo", Gesture::Click, From::Editor, {"editor.Sub=4"}});
    t.push_back({"None", Gesture::Click, From::Editor, {"Text1(1).Text=", "editor.Modified=1"}});
    t.push_back({"Cancella", Gesture::Click, From::Editor, {"Text1(1).Text=29", "editor.Modified=1"}});
    t.push_back({"Copia", Gesture::Click, From::Editor, {"editor.Clipboard(1)=22"}});
    t.push_back(
        {"Incolla", Gesture::Click, From::Editor, {"Text1(1).ForeColor=(0,255,0)", "editor.Modified=1"}});
    // All fills box 1 with the full value 255 and marks the editor modified.
    t.push_back({"All", Gesture::Click, From::Editor, {"Text1(1).Text=255", "editor.Modified=1"}});
    // The case starts from EditorChanged so that there is an unsaved change for Salva to clear.
    t.push_back({"Salva", Gesture::Click, From::EditorChanged, {"editor.Modified=0"}});
    t.push_back({"Chiudi", Gesture::Click, From::Editor, {"windows="}});
    t.push_back({"Command1", Gesture::Click, From::EditorChanged, {"Text1(2).ForeColor=(255,127,0)"}});
    return t;
}

// Runs every case of a table, then checks each case's expected entries. It then checks that cases
// which should differ did differ.
void check(const std::vector<Case>& table) {
    std::vector<QStringList> seen;
    for (const Case& c : table) {
        const QStringList changed = Wiring::run(c);
        seen.push_back(changed);
        // Each expected entry must appear exactly as "name=value" among the changes. Other changes
        // made at the same time are allowed.
        for (const QString& e : c.expected) {
            EXPECT_TRUE(changed.contains(e)) << c.control << " " << name(c.gesture) << ": expected " << e
                                             << "\n  changed: " << changed.join(' ');
        }
    }
    // Different expected effects from the same state and gesture: different traces.
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            // Two rows are compared only when they share start state and gesture and their
            // expected lists differ. QStringList comparison is order-sensitive, so the same
            // entries listed in a different order also count as different here.
            if (table[i].from == table[j].from && table[i].gesture == table[j].gesture &&
                table[i].expected != table[j].expected) {
                // The whole change lists are compared, so any difference anywhere in the trace is
                // enough to tell two controls apart.
                EXPECT_NE(seen[i], seen[j]) << table[i].control << " and " << table[j].control << " "
                                            << name(table[i].gesture) << " did the same";
            }
        }
    }
}

// Channel keys in flash and on/off use, and the channel group keys.
TEST_F(Wiring, ChannelAndGroupKeysPassTheirOwnIndex) {
    check(channelKeyCases());
}

// Submaster, page and chase keys, with each index checked against its own readout.
TEST_F(Wiring, SubmasterPageAndChaseKeysPassTheirOwnIndex) {
    check(playbackKeyCases());
}

// Monitor cells and the bank and submaster fader arrays.
TEST_F(Wiring, MonitorCellsAndFaderArraysPassTheirOwnIndex) {
    check(cellAndFaderCases());
}

// The single keys and faders, each identified by an effect of its own.
TEST_F(Wiring, KeysAndFadersReachTheirOwnHandlers) {
    check(keyCases());
}

// The menu items, including the two that are reached by opening their submenu.
TEST_F(Wiring, MenuItemsReachTheirOwnHandlers) {
    check(menuCases());
}

// The submaster editor's boxes, lists and keys.
TEST_F(Wiring, EditorControlsReachTheirOwnHandlers) {
    check(editorCases());
}

} // namespace
