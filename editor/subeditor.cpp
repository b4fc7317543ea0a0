// The submaster editor window: its controls, opening, showing a submaster,
// the lists, "next", the tick, "save" and closing.

#include "editor/subeditor.h"

#include "console/errors.h"
#include "console/legend.h"
#include "console/lumivor.h"
#include "console/picturekey.h"
#include "console/records.h"
#include "editor/valuebox.h"
#include "fader/scroller.h"
#include "platform/hirestimer.h"
#include "platform/messagebox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

const QString CloseQuestion = QStringLiteral("SHOW IS NOT SAVED. DO YOU REALLY WANT TO CLOSE ?");
const QString SaveFirstQuestion = QStringLiteral("SHOW IS NOT SAVED. SAVE IT BEFORE EDITING THE SUBMASTERS?");
const QString NoShow = QStringLiteral("none");
constexpr double TickMs = 50.0;
constexpr int MostSeconds = 900;

const QColor WindowGrey(128, 128, 128);
const QColor LabelGrey(64, 64, 64);
const QColor CaptionGrey(192, 192, 192);
const QColor StoredOrange(255, 127, 0);
const QColor ChangedGreen(0, 255, 0);
const QColor FirstTimeOrange(255, 128, 0);

// Layout in pixels: four rows of sixteen boxes, a wider gap after each eight,
// the time box under the first column with the lists and keys beside it.
constexpr int Margin = 12, BoxWidth = 34, BoxHeight = 22, BoxPitch = 38, GroupGap = 16;
constexpr int LabelHeight = 16, RowPitch = BoxHeight + LabelHeight + 10;
constexpr int KeySize = 30, KeyPitch = 46, ListWidth = 56;

int columnLeft(int column) {
    return Margin + column * BoxPitch + (column >= 8 ? GroupGap : 0);
}

void paintCaption(Legend* caption, QRgb colour) {
    caption->setForeColor(QColor(colour));
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// ---- Opening from the console -----------------------------------------------------------------------------

void Lumivor::Editasub_Click() {
    SubEdit::openFor(*this);
}

SubEdit* SubEdit::openFor(Lumivor& console) {
    if (console.Label2[50]->Caption() == NoShow) return nullptr;
    if (SubEdit* open = console.SubEditForm) {
        open->raise();
        open->activateWindow();
        return open;
    }
    // The editor works on the show file: what the console holds unsaved is saved first,
    // so that a save in the editor cannot drop it and the file is what the console plays.
    if (console.ShowNotSaved()) {
        if (!platform::Confirmed(SaveFirstQuestion)) return nullptr;
        console.SaveFile_Click();
        if (console.ShowNotSaved() || console.Label2[50]->Caption() == NoShow) return nullptr;
    }
    if (console.SubTimer == 1) {
        console.SubTimer = 0;
        console.Attivo = 1;
    }
    console.setEnabled(false);
    auto* window = new SubEdit(console);
    try {
        window->Form_Load();
    } catch (const ConsoleError& e) {
        // The editor does not open: the console goes on as before.
        delete window;
        console.setEnabled(true);
        if (console.Attivo == 1) {
            console.SubTimer = 1;
            console.Attivo = 0;
        }
        platform::MsgBox(QStringLiteral("Error: ") + e.description(), platform::MsgButtons::OKOnly);
        return nullptr;
    }
    console.SubEditForm = window;
    window->show();
    return window;
}

// ---- The window
// ----------------------------------------------------------------------------------------------

SubEdit::SubEdit(Lumivor& console) : QWidget(nullptr, Qt::Window), console_(console) {
    setObjectName(QStringLiteral("SubEdit"));
    setWindowTitle(QStringLiteral("SubMasters Edit"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, WindowGrey);
    setPalette(p);

    buildBoxes();
    buildLists();
    buildKeys();
    setFixedSize(columnLeft(16) + Margin, 5 * RowPitch + Margin + 8);

    HiResTimer1 = new platform::HiResTimer(QStringLiteral("HiResTimer1"), this);
    HiResTimer1->setInterval(TickMs);
    connect(HiResTimer1, &platform::HiResTimer::Timer, this,
            [this] { run("SubEdit.HiResTimer1_Timer", [this] { HiResTimer1_Timer(); }); });

    // Not a child of the console (a disabled window disables its child windows),
    // so it must not outlive it.
    connect(&console_, &QObject::destroyed, this, [this] { delete this; });
}

SubEdit::~SubEdit() = default;

void SubEdit::run(const char* name, const std::function<void()>& body) {
    console_.runHandler(name, body);
}

void SubEdit::buildBoxes() {
    auto label = [this](int index, const QString& caption, const QRect& place) {
        auto* l = new Legend(QStringLiteral("Label1(%1)").arg(index), this);
        l->setGeometry(place);
        l->setCaption(caption);
        l->setForeColor(LabelGrey);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        Label1[std::size_t(index)] = l;
    };
    for (int i = 1; i <= TimeBox; ++i) {
        const int row = (i - 1) / 16, column = (i - 1) % 16;
        const int left = columnLeft(column), top = Margin + row * RowPitch;
        auto* box = new ValueBox(QStringLiteral("Text1(%1)").arg(i), this);
        box->setGeometry(left, top, BoxWidth, BoxHeight);
        Text1[std::size_t(i)] = box;
        const auto index = static_cast<std::int16_t>(i);
        connect(box, &ValueBox::KeyPress, this, [this, index](std::int16_t KeyAscii) {
            run("SubEdit.Text1_KeyPress", [&] { Text1_KeyPress(index, KeyAscii); });
        });
        const QRect under(left - 2, top + BoxHeight + 2, BoxWidth + 4, LabelHeight);
        if (i <= 64)
            label(i, QString::number(i), under);
        else
            label(0, QStringLiteral("time"), under);
    }
    Text1[TimeBox]->setForeColor(FirstTimeOrange);
}

void SubEdit::buildLists() {
    constexpr int top = Margin + 4 * RowPitch;
    auto list = [this](const char* name, int left, int labelIndex, const char* caption) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setEditable(true);
        // Only a pick in the list selects: typed text neither inserts nor completes.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        for (int n = 1; n <= 24; ++n)
            combo->addItem(twoDigits(n));
        combo->setGeometry(left, top, ListWidth, BoxHeight);
        auto* l = new Legend(QStringLiteral("Label1(%1)").arg(labelIndex), this);
        l->setGeometry(left, top + BoxHeight + 2, ListWidth, LabelHeight);
        l->setCaption(QString::fromLatin1(caption));
        l->setForeColor(LabelGrey);
        Label1[std::size_t(labelIndex)] = l;
        return combo;
    };
    Combo1 = list("Combo1", columnLeft(1) + 8, 69, "page");
    Combo2 = list("Combo2", columnLeft(1) + 8 + ListWidth + 10, 70, "subm");
    connect(Combo1, &QComboBox::activated, this,
            [this] { run("SubEdit.Combo1_Click", [this] { Combo1_Click(); }); });
    connect(Combo2, &QComboBox::activated, this,
            [this] { run("SubEdit.Combo2_Click", [this] { Combo2_Click(); }); });
}

void SubEdit::buildKeys() {
    struct KeyRow {
        PictureKey** key;
        const char* name;
        int caption;
        const char* text;
        void (SubEdit::*click)();
    };
    const KeyRow keys[] = {
        {&Prossimo, "Prossimo", 73, "next", &SubEdit::Prossimo_Click},
        {&None, "None", 75, "reset", &SubEdit::None_Click},
        {&Cancella, "Cancella", 74, "del", &SubEdit::Cancella_Click},
        {&Copia, "Copia", 71, "copy", &SubEdit::Copia_Click},
        {&Incolla, "Incolla", 66, "paste", &SubEdit::Incolla_Click},
        {&All, "All", 72, "all", &SubEdit::All_Click},
        {&Salva, "Salva", 68, "save", &SubEdit::Salva_Click},
        {&Chiudi, "Chiudi", 67, "close", &SubEdit::Chiudi_Click},
        {&Command1, "Command1", 65, "edit", &SubEdit::Command1_Click},
    };
    const int top = Margin + 4 * RowPitch - 4;
    int left = columnLeft(1) + 8 + 2 * ListWidth + 30;
    for (const KeyRow& k : keys) {
        auto* key = new PictureKey(QString::fromLatin1(k.name), LampOff, this);
        key->setGeometry(left, top, KeySize, KeySize);
        auto* caption = new Legend(QStringLiteral("Label1(%1)").arg(k.caption), this);
        caption->setGeometry(left - 8, top + KeySize + 2, KeySize + 16, LabelHeight);
        caption->setCaption(QString::fromLatin1(k.text));
        caption->setForeColor(CaptionGrey);
        Label1[std::size_t(k.caption)] = caption;
        *k.key = key;
        connectKey(key, k.name, caption, k.click);
        left += KeyPitch;
    }
}

void SubEdit::connectKey(PictureKey* key, const char* name, Legend* caption, void (SubEdit::*click)()) {
    // Any button held shows the key pressed; its action runs on the click, after the release.
    connect(key, &PictureKey::MouseDown, this, [key, caption](std::int16_t, std::int16_t, float, float) {
        key->setPicture(LampOn);
        paintCaption(caption, LegendOn);
    });
    connect(key, &PictureKey::MouseUp, this, [key, caption](std::int16_t, std::int16_t, float, float) {
        key->setPicture(LampOff);
        paintCaption(caption, LegendOff);
    });
    const QByteArray handler = QByteArray("SubEdit.") + name + "_Click";
    connect(key, &PictureKey::Click, this,
            [this, handler, click] { run(handler.constData(), [this, click] { (this->*click)(); }); });
}

// ---- Opening ---------------------------------------------------------------------------------------------

void SubEdit::Form_Load() {
    for (int i = 1; i <= TimeBox; ++i)
        Text1[std::size_t(i)]->clear();
    for (int i = 1; i <= 64; ++i)
        Label1[std::size_t(i)]->setCaption(QString::number(i));
    ComboBusy = 0;
    EditModified = 0;
    FileWritten = 0;
    for (PictureKey* key : {Prossimo, None, Cancella, Copia, Incolla, All, Salva, Chiudi, Command1})
        key->setPicture(LampOff);
    const QString title = console_.Label2[50]->Caption();
    setWindowTitle(QStringLiteral("Edit ") + title);

    // The show file by its title, in the current folder. Ranges as the console
    // takes them when it loads the show, so both show the same levels.
    records::Reader r = records::Reader::open(title);
    for (int row = 1; row <= ShowStoredRows; ++row)
        for (int col = 1; col <= ShowMemoryColumns; ++col) {
            std::int16_t v = r.int16();
            if (col <= ChannelCount)
                v = std::clamp<std::int16_t>(v, 0, 255);
            else if (col == ShowFadeTimeColumn)
                v = std::clamp<std::int16_t>(v, 0, MostSeconds);
            EditMemory[std::size_t(row)][std::size_t(col)] = v;
        }

    RefireSub = console_.ActiveSubM;
    EditClipboard.fill(0);
    RefireTempor = 0;
    LastEditedBox = 0;
    ClosedByButton = 0;
    EditorPage = std::clamp<std::int16_t>(console_.ActivePage, 1, PageCount);
    EditorSub = console_.ActiveSubM >= 1 && console_.ActiveSubM <= SubmasterCount ? console_.ActiveSubM : 1;
    // Picked as by the operator; the page's pick reads the submaster list too, so
    // both items are chosen from the fields as they stand now.
    const int page = EditorPage, sub = EditorSub;
    Combo1->setCurrentIndex(page - 1);
    Combo1_Click();
    Combo2->setCurrentIndex(sub - 1);
    Combo2_Click();
    Command1_Click();
}

// ---- Showing a submaster
// ------------------------------------------------------------------------------------

QString SubEdit::levelText(std::int16_t level) const {
    if (console_.Grad != 1) return QString::number(level);
    // The monitor's percent rule: 1..99 one up, so only a dark channel reads 0 ... and 1, 2.
    auto p = static_cast<int>(std::floor(level * 100.0 / 255.0));
    if (p >= 1 && p <= 99) ++p;
    return QString::number(p);
}

void SubEdit::showInBox(int i, const QString& text, Paint paint) {
    ValueBox* box = Text1[std::size_t(i)];
    const bool zero = text.isEmpty() || text == QLatin1String("0");
    if (paint == Paint::Changed) box->setForeColor(ChangedGreen);
    if (zero) {
        box->clear();
        return;
    }
    box->setText(text);
    if (paint == Paint::Stored) box->setForeColor(StoredOrange);
}

void SubEdit::showRow(int r, Paint paint) {
    const auto& row = EditMemory[std::size_t(r)];
    for (int i = 1; i <= ChannelCount; ++i)
        showInBox(i, levelText(row[std::size_t(i)]), paint);
    showInBox(TimeBox, QString::number(row[TimeBox]), paint);
}

void SubEdit::readLists() {
    // The tick keeps the lists' texts at the shown submaster; a number typed there
    // in the moment before it must not reach outside the show.
    auto number = [](const QComboBox* list, std::int16_t& field, int most) {
        bool ok = false;
        const double n = list->currentText().trimmed().toDouble(&ok);
        if (!ok) return;
        const double whole = std::nearbyint(n);
        if (whole >= 1 && whole <= most) field = static_cast<std::int16_t>(whole);
    };
    number(Combo1, EditorPage, PageCount);
    number(Combo2, EditorSub, SubmasterCount);
}

void SubEdit::Command1_Click() {
    flushTyped();
    readLists();
    showRow(shownRow(), Paint::Stored);
}

void SubEdit::Combo1_Click() {
    if (ComboBusy == 1) return;
    Command1_Click();
    EditorPageText = Combo1->currentText();
}

void SubEdit::Combo2_Click() {
    if (ComboBusy == 1) return;
    Command1_Click();
    EditorSubText = Combo2->currentText();
}

void SubEdit::Prossimo_Click() {
    flushTyped();
    ComboBusy = 1;
    if (++EditorSub == 25) {
        EditorSub = 1;
        if (++EditorPage == 25) EditorPage = 1;
    }
    Combo1->setCurrentIndex(EditorPage - 1);
    Combo1_Click();
    Combo2->setCurrentIndex(EditorSub - 1);
    Combo2_Click();
    EditorPageText = twoDigits(EditorPage);
    EditorSubText = twoDigits(EditorSub);
    showRow(shownRow(), Paint::Stored);
    ComboBusy = 0;
}

void SubEdit::HiResTimer1_Timer() {
    ComboBusy = 1;
    Combo1->setEditText(EditorPageText);
    Combo2->setEditText(EditorSubText);
    ComboBusy = 0;
    validateTyped();
}

// ---- Saving
// ----------------------------------------------------------------------------------------------------

void SubEdit::Salva_Click() {
    // A value typed in the moment before is part of what the operator saves.
    validateTyped();
    records::Writer w;
    for (int row = 1; row <= ShowStoredRows; ++row) {
        for (int col = 1; col <= ShowMemoryColumns; ++col)
            w.integer(EditMemory[std::size_t(row)][std::size_t(col)]);
        w.endLine();
    }
    // From here the file may hold the copy even when the save fails (only its folder's sync
    // failed), so closing re-reads it; a file the failure left as it was reads back the same.
    FileWritten = 1;
    try {
        w.commit(console_.Label2[50]->Caption());
    } catch (const ConsoleError& e) {
        // The copy stays unsaved, and closing will say so.
        platform::MsgBox(QStringLiteral("Error: ") + e.description(), platform::MsgButtons::OKOnly);
        return;
    }
    EditModified = 0;
    for (int i = 1; i <= TimeBox; ++i)
        Text1[std::size_t(i)]->setForeColor(StoredOrange);
}

// ---- Closing
// ---------------------------------------------------------------------------------------------------

void SubEdit::handBack() {
    HiResTimer1->setEnabled(false);
    // The console held what the file held when the editor opened; only a save here changed the file.
    if (FileWritten == 1) console_.Command1_Click();
    if (RefireSub > 0) {
        // No fade and no stored time: the submaster comes back at once with the re-read levels.
        RefireTempor = console_.Tempor->Value();
        console_.Tempor->letValue(0);
        console_.SubMCmd_Click(RefireSub);
        console_.SubMCmd_Click(RefireSub);
        console_.Tempor->letValue(RefireTempor);
        RefireTempor = 0;
    }
    console_.setEnabled(true);
    if (console_.Attivo == 1) {
        console_.SubTimer = 1;
        console_.Attivo = 0;
    }
}

void SubEdit::Chiudi_Click() {
    validateTyped();
    if (EditModified == 1 && !platform::Confirmed(CloseQuestion)) return;
    handBack();
    EditModified = 0;
    ClosedByButton = 1;
    close();
}

void SubEdit::Form_Unload(std::int16_t& Cancel) {
    if (ClosedByButton == 1) {
        ClosedByButton = 0;
        return;
    }
    validateTyped();
    if (EditModified == 1 && !platform::Confirmed(CloseQuestion)) {
        Cancel = 1;
        return;
    }
    handBack();
}

void SubEdit::closeEvent(QCloseEvent* event) {
    std::int16_t Cancel = 0;
    run("SubEdit.Form_Unload", [&] { Form_Unload(Cancel); });
    if (Cancel != 0) {
        event->ignore();
        return;
    }
    event->accept();
    if (console_.SubEditForm == this) console_.SubEditForm = nullptr;
}
