#pragma once

// Creating the library's controls by their programmatic name, as a host does from its
// window descriptions, and its property pages.

#include "propertybag.h"
#include "tavrel_global.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace tavrel {

inline const QString ScrollerProgId = QStringLiteral("Tavrel.Scroller");
inline const QString AboutPageName = QStringLiteral("About");

// Creates the control registered as progId, a child of parent, and reads its persisted
// properties from bag (which raises Scroll). beforeRead runs on the new control before
// the bag is read, so a host can connect Scroll in time to see that event.
// Returns nullptr for a name that is not registered.
TAVREL_EXPORT QWidget* createControl(const QString& progId, QWidget* parent, const PropertyBag& bag,
                                     const std::function<void(QWidget*)>& beforeRead = {});

// The property pages registered for a control.
TAVREL_EXPORT QStringList propertyPages(const QString& progId);

// Creates a registered property page ("About"); nullptr for an unknown name.
TAVREL_EXPORT QWidget* createPropertyPage(const QString& name, QWidget* parent = nullptr);

} // namespace tavrel
