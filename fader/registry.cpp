#include "registry.h"

#include "aboutpage.h"
#include "scroller.h"

#include <memory>

namespace tavrel {

QWidget* createControl(const QString& progId, QWidget* parent, const PropertyBag& bag,
                       const std::function<void(QWidget*)>& beforeRead) {
    if (progId != ScrollerProgId) return nullptr;
    // Owned here until the host has it, so a throwing Scroll handler leaks nothing.
    auto control = std::make_unique<Scroller>();
    if (beforeRead) beforeRead(control.get());
    control->ReadProperties(bag);
    control->setParent(parent);
    return control.release();
}

QStringList propertyPages(const QString& progId) {
    return progId == ScrollerProgId ? QStringList{AboutPageName} : QStringList{};
}

QWidget* createPropertyPage(const QString& name, QWidget* parent) {
    if (name != AboutPageName) return nullptr;
    return new AboutPage(parent);
}

} // namespace tavrel
