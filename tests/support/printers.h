#pragma once

// How Qt values read in test failure messages. One definition for every test
// program, so headers included together never disagree.

#include <QColor>
#include <QString>

#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}

inline std::ostream& operator<<(std::ostream& os, const QColor& c) {
    return os << "RGB(" << c.red() << "," << c.green() << "," << c.blue() << ")";
}
