// What the operator types into the submaster editor, as arbitrary keys: into a
// value box (a level or the fade time) or into the page or submaster list,
// taken by the editor's tick as it takes them from the keyboard. Whatever is
// typed, the shown submaster keeps levels 0..255 and a fade time 0..900, and
// the page and submaster stay 1..24.
//
// Input: a byte choosing the box or list, a byte choosing percent or raw
// levels, then the characters typed.

#include "fuzzconsole.h"

#include "console/legend.h"
#include "editor/subeditor.h"
#include "editor/valuebox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstddef>
#include <cstdint>

namespace {

const QString ShowName = QStringLiteral("fuzz.lvx");

SubEdit& editor() {
    static SubEdit* ed = [] {
        fuzz::Console& c = fuzz::console();
        c.w.ShowPath = ShowName;
        c.w.SaveShowFile();
        c.w.Label2[50]->setCaption(ShowName);
        c.w.Editasub_Click();
        FUZZ_CHECK(c.w.SubEditForm != nullptr);
        return c.w.SubEditForm.data();
    }();
    return *ed;
}

// Each byte a key: Backspace, Enter, or the key of a Latin-1 character; other
// control characters have no key that types them.
void type(QWidget* into, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const QChar c(data[i]);
        if (c == QLatin1Char('\b'))
            QTest::keyClick(into, Qt::Key_Backspace);
        else if (c == QLatin1Char('\r'))
            QTest::keyClick(into, Qt::Key_Return);
        else if (data[i] >= 0x20 && data[i] != 0x7F)
            QTest::sendKeyEvent(QTest::Click, into, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    SubEdit& ed = editor();
    fuzz::Console& c = fuzz::console();
    c.w.Grad = data[1] % 2 == 0 ? 1 : 2;

    const int target = data[0] % (SubEdit::TimeBox + 2);
    if (target < SubEdit::TimeBox) {
        ValueBox* box = ed.Text1[std::size_t(target) + 1];
        box->clear();
        type(box, data + 2, size - 2);
    } else {
        QComboBox* list = target == SubEdit::TimeBox ? ed.Combo1 : ed.Combo2;
        list->lineEdit()->clear();
        type(list->lineEdit(), data + 2, size - 2);
    }
    c.sim.clock().advance(50); // the editor's tick takes what was typed

    FUZZ_CHECK(ed.EditorPage >= 1 && ed.EditorPage <= PageCount);
    FUZZ_CHECK(ed.EditorSub >= 1 && ed.EditorSub <= SubmasterCount);
    const auto& row = ed.EditMemory[std::size_t((ed.EditorPage - 1) * SubmasterCount + ed.EditorSub)];
    for (int i = 1; i <= ChannelCount; ++i)
        FUZZ_CHECK(row[std::size_t(i)] >= 0 && row[std::size_t(i)] <= 255);
    FUZZ_CHECK(row[SubEdit::TimeBox] >= 0 && row[SubEdit::TimeBox] <= 900);
    return 0;
}
