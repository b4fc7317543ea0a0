// What the fader shows after a write: a write that leaves the knob where it
// stands paints nothing (the synchroniser writes every fader back every
// 60 ms), and one that moves it leaves the window as a full repaint would
// draw it, with the track where the knob was.

#include "fixture.h"
#include "tests/support/windowgrab.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScreen>

#include <map>

namespace {

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    void watch(QWidget* w) { w->installEventFilter(this); }
    int total() const {
        int n = 0;
        for (const auto& [w, count] : paints)
            n += count;
        return n;
    }
    std::map<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints[watched];
        return false;
    }
};

// Lets every pending repaint reach the window.
void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

TEST_F(ScrollerTest, OnlyAWriteThatMovesTheKnobRepaintsAndTheWindowShowsItWhereItIs) {
    // The host in a colour no fader paints, so anything left of the old knob would show.
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QColor(200, 40, 200));
    host.setPalette(palette);
    host.setAutoFillBackground(true);

    QPixmap seeThrough(21, 11); // a custom knob with a transparent half
    seeThrough.fill(Qt::transparent);
    {
        QPainter p(&seeThrough);
        p.fillRect(0, 0, 21, 5, Qt::yellow);
    }
    struct Case {
        const char* name;
        QPixmap knob; // none: the default knob
    } const cases[] = {{"default knob", {}}, {"knob with a transparent part", seeThrough}};
    int left = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Scroller* s = fader(Scroller::Vertical, 0, 255, 266, 0);
        s->move(left, 10);
        left += 40;
        if (!k.knob.isNull()) s->letScrollKnobPicture(k.knob);
        settle();
        PaintCounter counter;
        counter.watch(s);
        for (QWidget* child : s->findChildren<QWidget*>())
            counter.watch(child);

        scrolls.clear();
        s->letValue(0);
        settle();
        EXPECT_EQ(scrolls, std::vector<int>{0}) << "every write raises Scroll";
        EXPECT_EQ(counter.total(), 0) << "the same value again paints nothing";

        for (int value : {200, 37, 255}) {
            s->letValue(value);
            settle();
            EXPECT_GT(counter.total(), 0) << value;
            EXPECT_EQ(shownOnScreen(host), fullyRepainted(host)) << "after a write of " << value;
            counter.paints.clear();
        }
    }
}

} // namespace
