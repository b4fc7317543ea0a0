// Lumivor: the lighting console.

#include "console/lumivor.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivor"));

    Lumivor console;
    console.runHandler("Form_Load", [&] { console.Form_Load(); });
    console.show();
    return QApplication::exec();
}
