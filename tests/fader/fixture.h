#pragma once

#include "fader/scroller.h"

#include <QMenu>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A shown host window, run-time mode, and hooks that record design-time messages and
// the set menus popped up instead of showing them.
class ScrollerTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(800, 800);
        host.show();
        Scroller::setDesignMode(false);
        Scroller::setMessageHook([this](const QString& text) { messages << text; });
        Scroller::setMenuHook([this](QMenu* menu, const QPoint&) {
            ++menusShown;
            if (menuChoice) menuChoice(menu);
        });
    }

    void TearDown() override {
        Scroller::setDesignMode(false);
        Scroller::setMessageHook({});
        Scroller::setMenuHook({});
    }

    // A visible fader whose track is `length` pixels long. The default knobs are 11
    // pixels long, so length = span + 11 gives one pixel per value step.
    Scroller* fader(Scroller::Dix dir, int min, int max, int length, int value) {
        auto* s = new Scroller(&host);
        s->show();
        if (dir == Scroller::Vertical) s->letDirection(Scroller::Vertical);
        s->letMax(max);
        s->letMin(min);
        s->resize(dir == Scroller::Vertical ? QSize(21, length) : QSize(length, 21));
        s->letValue(value);
        QObject::connect(s, &Scroller::Scroll, [this](int16_t v) { scrolls.push_back(v); });
        return s;
    }

    QWidget host;
    std::vector<int> scrolls;
    QStringList messages;
    int menusShown = 0;
    std::function<void(QMenu*)> menuChoice;
};
