/*
 * Keeps named values in a list in write order and finds a name by a linear, case-sensitive scan,
 * so each lookup costs time in proportion to the entry count.
 */
#include "propertybag.h"

QVariant PropertyBag::readProperty(const QString& name, const QVariant& defaultValue) const {
    const qsizetype i = indexOf(name);
    return i < 0 ? defaultValue : entries_[i].second;
}

void PropertyBag::writeProperty(const QString& name, const QVariant& value, const QVariant& defaultValue) {
    // An invalid defaultValue never matches, so a write without a default always stores. A short 0
    // against an int 0 also stores, because the types differ.
    const bool isDefault =
        defaultValue.isValid() && value.metaType() == defaultValue.metaType() && value == defaultValue;
    const qsizetype i = indexOf(name);
    if (isDefault) {
        if (i >= 0) entries_.removeAt(i);
        return;
    }
    if (i >= 0)
        entries_[i].second = value;
    else
        entries_.append({name, value});
}

bool PropertyBag::contains(const QString& name) const {
    return indexOf(name) >= 0;
}

void PropertyBag::remove(const QString& name) {
    const qsizetype i = indexOf(name);
    if (i >= 0) entries_.removeAt(i);
}

QStringList PropertyBag::keys() const {
    QStringList out;
    out.reserve(entries_.size());
    for (const auto& e : entries_)
        out.append(e.first);
    return out;
}

qsizetype PropertyBag::indexOf(const QString& name) const {
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_[i].first == name) return i;
    return -1;
}
