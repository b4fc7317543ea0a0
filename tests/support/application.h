#pragma once

// What the console's test programs share: the one QApplication (offscreen
// unless the environment names a platform), made by tests/support/main.cpp
// before any test runs, and whole-file reads and writes.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

inline void ensureApplication() {
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "lumivor_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
