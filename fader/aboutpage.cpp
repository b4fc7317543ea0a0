/*
 * Builds the About page as a column of word-wrapped labels, one per text entry, with a trailing
 * stretch that keeps them packed at the top.
 */
#include "aboutpage.h"

#include <QLabel>
#include <QVBoxLayout>

AboutPage::AboutPage(QWidget* parent) : QWidget(parent) {
    // The object name equals tavrel::AboutPageName, the name createPropertyPage accepts for this
    // page.
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    const char* const lines[] = {
        "Tavrel",
        "Scroller fader control",
        "Version 1.0",
        "Horizontal and vertical faders with a movable knob, a set menu and keypad steps.",
    };
    for (const char* text : lines) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch();
}
