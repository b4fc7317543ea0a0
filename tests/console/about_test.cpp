// The About box: opened from the menu without blocking the console, one at a
// time, closed by OK, and its system-information key.

#include "console_desk.h"

#include "console/about.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

namespace {

using namespace consoletest;

// Test fixture: open() triggers the About menu action and returns the form pointer the console
// then holds.
struct About : ConsoleDesk {
    Informazioni* open() {
        w.Informa->trigger();
        return w.InformazioniForm;
    }
    // A closed box is deleted only once posted DeferredDelete events are handled, so tests flush
    // them before they check the guarded pointers.
    static void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Checks that the box opens non-modal with the console still enabled, shows the supported devices,
// and that a second open returns the same single instance.
TEST_F(About, OpensFromTheMenuBesideTheConsoleAndOnlyOnce) {
    EXPECT_EQ(w.Informa->text(), "&?");
    Informazioni* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(box->windowTitle(), "About Lumivor");
    EXPECT_TRUE(box->Label2[6]->Caption().startsWith("Lumivor"));
    EXPECT_EQ(box->Label2[2]->Caption(), "supports:");
    const QString lines = box->Label2[3]->Caption() + "|" + box->Label3->Caption() + "|" +
                          box->Label5->Caption() + "|" + box->Label4->Caption() + "|" +
                          box->Label6->Caption();
    for (const char* name : {"Ferrant", "Dravik", "Manolator", "K8062", "Open DMX USB", "DMX USB Pro"})
        EXPECT_TRUE(lines.contains(QLatin1String(name))) << name;
    EXPECT_EQ(box->cmdOK->text(), "OK");
    EXPECT_EQ(box->cmdSysInfo->text(), "&System Info...");

    EXPECT_EQ(open(), box) << "a second click brings the same box forward";
    EXPECT_EQ(w.findChildren<Informazioni*>().size(), 1);
}

TEST_F(About, OkUnloadsTheBoxAndTheNextOpeningLoadsItAfresh) {
    // QPointer turns null once the box is deleted, which shows that OK unloads it rather than
    // hiding it.
    QPointer<Informazioni> first = open();
    first->cmdOK->click();
    runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(w.InformazioniForm.isNull());

    Informazioni* second = open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), "About Lumivor");
    // Its own close box unloads it the same way.
    second->close();
    runDeferredDeletes();
    EXPECT_TRUE(w.InformazioniForm.isNull());
}

TEST_F(About, SystemInfoTellsTheOperatorOncePerPressAndTheBoxStays) {
    Informazioni* box = open();
    // Two presses must give exactly two message boxes, each with a single OK button and no icon,
    // and the About box stays open and registered.
    box->cmdSysInfo->click();
    box->cmdSysInfo->click();
    const auto& shown = sim.messageBoxes().shown();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& s : shown) {
        EXPECT_EQ(s.request.text, "System Information Is Unavailable At This Time");
        EXPECT_EQ(s.request.buttons, platform::MsgButtons::OKOnly);
        EXPECT_EQ(s.request.icon, platform::MsgIcon::None);
        EXPECT_EQ(s.request.title, "Lumivor");
    }
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(w.InformazioniForm, box);

    // The value starts non-empty, so the test proves that a failed registry lookup clears it.
    QString value = "left over";
    EXPECT_FALSE(box->GetKeyValue(0, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", value));
    EXPECT_TRUE(value.isEmpty());
}

} // namespace
