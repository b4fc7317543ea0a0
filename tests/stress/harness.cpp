/*
 * Writes the chase file before building the console, turns a fader's wheel at its centre, and
 * picks out the warnings that report a failed handler.
 */
#include "harness.h"

#include "console/lumivor.h"
#include "fader/scroller.h"

#include <QApplication>
#include <QFile>
#include <QWheelEvent>

namespace stress {

std::unique_ptr<Lumivor> startConsole() {
    QFile f(QStringLiteral("Chasefile"));
    // If the file cannot be opened, nothing is written and the console is still built.
    if (f.open(QIODevice::WriteOnly)) f.write(ChaseFile);
    f.close();
    return std::make_unique<Lumivor>();
}

void wheel(Scroller* fader, int notches) {
    const QPointF centre(fader->width() / 2.0, fader->height() / 2.0);
    // Each notch is 120 units of vertical angle delta, the usual step of one wheel notch.
    QWheelEvent e(centre, fader->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(fader, &e);
}

bool handlerFailed(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith(QStringLiteral("Lumivor:"));
}

} // namespace stress
