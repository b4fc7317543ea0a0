/*
 * Builds the About window as a fixed-size column of legends with two keys below, and keeps at most
 * one of it per console through the console's InformazioniForm pointer. showFor creates the
 * window, runs Form_Load through the console's runHandler before showing it, and only raises a
 * window that is already open. Key clicks go through runHandler to the click methods. OK closes
 * the window, which deletes itself, and System Info only shows a message.
 */
#include "console/about.h"

#include "console/legend.h"
#include "console/lumivor.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>

namespace {

const QString ProductLine = QStringLiteral("Lumivor Version 0.1");
const QString SysInfoUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

const QColor TextColour(220, 220, 220);
const QColor Background(44, 44, 48);

// Layout in pixels: one column of lines, the two keys below it.
constexpr int Margin = 14, LineWidth = 380, LineHeight = 20;
constexpr int KeyWidth = 120, KeyHeight = 28;

} // namespace

// An open window is reused, so repeated menu clicks never stack copies.
Informazioni* Informazioni::showFor(Lumivor& console) {
    if (Informazioni* open = console.InformazioniForm) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* window = new Informazioni(console, &console);
    console.InformazioniForm = window;
    // Form_Load runs before show, so the window first appears with its final title and product
    // line.
    console.runHandler("Informazioni.Form_Load", [window] { window->Form_Load(); });
    window->show();
    return window;
}

Informazioni::Informazioni(Lumivor& console, QWidget* parent)
    : QWidget(parent, Qt::Window), console_(console) {
    setObjectName(QStringLiteral("Informazioni"));
    setWindowTitle(QStringLiteral("Informazioni"));
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation));
    // Unloaded by OK or by its close box; the next opening loads it afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Background);
    setPalette(p);

    int top = Margin;
    // Each call places a legend at the running top and moves top down one line. The first lines
    // sit at 14, 34 and 54 pixels, and with the two half-line gaps the keys land at 214.
    const auto line = [&](const QString& name, const QString& caption) {
        Legend* l = makeLegend(name, caption, top);
        top += LineHeight;
        return l;
    };
    // Only indices 1, 2, 3 and 6 of Label2 are filled; the other indices stay null.
    Label2[6] = line(QStringLiteral("Label2(6)"), QString());
    // Author and contact lines are left empty.
    Label1 = line(QStringLiteral("Label1"), QString());
    Label2[1] = line(QStringLiteral("Label2(1)"), QString());
    top += LineHeight / 2;
    Label2[2] = line(QStringLiteral("Label2(2)"), QStringLiteral("supports:"));
    Label2[3] = line(QStringLiteral("Label2(3)"), QStringLiteral("Ferrant USB-DMX interface"));
    Label3 = line(QStringLiteral("Label3"), QStringLiteral("Dravik 64-channel parallel-port interface"));
    Label5 = line(QStringLiteral("Label5"), QStringLiteral("Manolator 256-channel parallel-port interface"));
    Label4 = line(QStringLiteral("Label4"), QStringLiteral("Velleman K8062"));
    Label6 = line(QStringLiteral("Label6"), QStringLiteral("Enttec Open DMX USB and DMX USB Pro"));
    top += LineHeight / 2;

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // The OK key is right-aligned at x 274, and the System Info key sits 8 pixels to its left at x
    // 146. The window comes to 408 by 256 pixels.
    cmdOK->setGeometry(Margin + LineWidth - KeyWidth, top, KeyWidth, KeyHeight);
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(Margin + LineWidth - 2 * KeyWidth - 8, top, KeyWidth, KeyHeight);
    setFixedSize(LineWidth + 2 * Margin, top + KeyHeight + Margin);

    // Clicks go through the console's runHandler under the handler's name, as Form_Load does.
    connect(cmdOK, &QPushButton::clicked, this,
            [this] { console_.runHandler("Informazioni.cmdOK_Click", [this] { cmdOK_Click(); }); });
    connect(cmdSysInfo, &QPushButton::clicked, this,
            [this] { console_.runHandler("Informazioni.cmdSysInfo_Click", [this] { cmdSysInfo_Click(); }); });
}

Legend* Informazioni::makeLegend(const QString& name, const QString& caption, int top) {
    auto* l = new Legend(name, this);
    l->setGeometry(Margin, top, LineWidth, LineHeight);
    l->setCaption(caption);
    l->setForeColor(TextColour);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

void Informazioni::Form_Load() {
    setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(platform::ApplicationTitle));
    // Label2[6] is made in the constructor, so it is never null here.
    Label2[6]->setCaption(ProductLine);
}

void Informazioni::cmdOK_Click() {
    close();
}

void Informazioni::cmdSysInfo_Click() {
    StartSysInfo();
}

void Informazioni::StartSysInfo() {
    // The tool is found only through registry entries, which this system does not
    // have (GetKeyValue finds none), and no other path is tried: the About box never
    // starts a program, it tells the operator at once.
    platform::MsgBox(SysInfoUnavailable, platform::MsgButtons::OKOnly, platform::MsgIcon::None,
                     platform::MsgDefault::First);
}

// The key arguments are ignored, and KeyVal is cleared so a caller never reads a value left from
// before.
bool Informazioni::GetKeyValue(std::int32_t, const QString&, const QString&, QString& KeyVal) {
    KeyVal.clear();
    return false;
}

void Lumivor::Informa_Click() {
    Informazioni::showFor(*this);
}
