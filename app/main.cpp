// Lumivor: the lighting console.

#include "console/lumivor.h"

#include <QApplication>

#include <csignal>

int main(int argc, char* argv[]) {
    // Under a file-size limit an over-long write then fails and is handled like a
    // full disk, instead of ending the program in the middle of a show.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivor"));

    Lumivor console;
    console.runHandler("Form_Load", [&] { console.Form_Load(); });
    console.show();
    return QApplication::exec();
}
