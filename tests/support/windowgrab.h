#pragma once

// A window as its backing store holds it (what the screen shows) and as a
// full repaint draws it: where only part of it was repainted, the two differ
// if that part left something stale.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

inline QImage shownOnScreen(QWidget& window) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

inline QImage fullyRepainted(QWidget& window) {
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}
