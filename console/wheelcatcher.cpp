#include "console/wheelcatcher.h"

#include "console/picturekey.h"
#include "console/twips.h"

#include <QWheelEvent>

WheelCatcher::WheelCatcher(const QString& name, QWidget* client) : QObject(client), client_(client) {
    setObjectName(name);
    watch(client);
}

void WheelCatcher::watch(QWidget* w) {
    if (w) w->installEventFilter(this);
}

bool WheelCatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || !client_) return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    // A disabled console (the submaster editor is open) takes no mouse input, the
    // wheel included; this filter sees the wheel before the disabled control drops it.
    if (!widget->isEnabled()) return true;
    pending_ += wheel->angleDelta().y();
    const int notches = pending_ / 120;
    pending_ -= notches * 120;
    if (notches != 0) {
        const QPoint local = widget->mapTo(client_, wheel->position().toPoint());
        const QPoint twips = pixelsToTwips(local);
        emit MouseWheel(PictureKey::shiftCode(wheel->modifiers()), notches, twips.x(), twips.y(), 0);
    }
    // The wheel belongs to the console: no control scrolls by itself.
    return true;
}
