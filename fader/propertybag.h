#pragma once

// The persisted properties of a control, kept by the host with its window description:
// named values in the order they were written.

#include "tavrel_global.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class TAVREL_EXPORT PropertyBag {
public:
    // The stored value, or defaultValue when the key is absent.
    QVariant readProperty(const QString& name, const QVariant& defaultValue = {}) const;

    // Stores value under name, keeping the key's place when it is already there. A value
    // equal to defaultValue (same type, same content) is not stored, and an older entry
    // of that key is dropped, so a bag lists only what differs from the defaults.
    void writeProperty(const QString& name, const QVariant& value, const QVariant& defaultValue = {});

    bool contains(const QString& name) const;
    void remove(const QString& name);
    QStringList keys() const;
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    void clear() { entries_.clear(); }

private:
    qsizetype indexOf(const QString& name) const;

    QList<QPair<QString, QVariant>> entries_;
};
