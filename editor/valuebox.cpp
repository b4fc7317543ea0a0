/*
 * Builds the editor's value box: at most three characters of bold centred text on black, grey at
 * first. Each key press whose character is not Delete is emitted as KeyPress before the line edit
 * takes the key.
 */
#include "editor/valuebox.h"

#include <QKeyEvent>
#include <QPalette>

namespace {
constexpr int MostCharacters = 3;
constexpr char16_t DeleteCharacter = 127;
} // namespace

ValueBox::ValueBox(const QString& name, QWidget* parent) : QLineEdit(parent) {
    setObjectName(name);
    setMaxLength(MostCharacters);
    setAlignment(Qt::AlignCenter);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::black);
    setPalette(p);
    setForeColor(QColor(192, 192, 192));
}

// Kept in a field as well as the palette, so ForeColor reads back the colour last set.
void ValueBox::setForeColor(const QColor& colour) {
    foreColor_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

void ValueBox::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Delete is skipped both by its key and by character 127.
    if (!typed.isEmpty() && event->key() != Qt::Key_Delete && typed.at(0).unicode() != DeleteCharacter) {
        // Return and Enter arrive as CR, Backspace as BS, as the handler expects.
        emit KeyPress(static_cast<std::int16_t>(typed.at(0).unicode()));
    }
    QLineEdit::keyPressEvent(event);
}
