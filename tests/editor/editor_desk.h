#pragma once

// A started console in single-preset mode with a show file "show.lvx" in the
// working folder, loaded, and the submaster editor opened over it on demand.

#include "../surface/desk.h"
#include "console/records.h"
#include "editor/subeditor.h"
#include "editor/valuebox.h"

#include <QComboBox>
#include <QFile>
#include <QTest>

struct EditorDesk : Desk {
    static constexpr const char* Title = "show.lvx";
    SubEdit::Table show{};
    SubEdit* ed = nullptr;

    void SetUp() override {
        w.Form_Load();
        w.Master->letValue(0);
        w.RegMaster->letValue(0);
        for (int i = 1; i <= SubmasterCount; ++i)
            w.SubM[i]->letValue(0);
        w.Tempor->letValue(0);
        w.Grad = 2;
        // Every submaster different, so a moved or swapped row shows.
        for (int r = 1; r <= ShowStoredRows; ++r) {
            for (int c = 1; c <= ChannelCount; ++c)
                show[r][c] = static_cast<std::int16_t>((r * 7 + c) % 256);
            show[r][ShowFadeTimeColumn] = static_cast<std::int16_t>(r % 901);
            show[r][66] = static_cast<std::int16_t>(r % 5);
        }
        writeShow(show);
        w.Label2[50]->setCaption(QString::fromLatin1(Title));
        w.ShowPath = QString::fromLatin1(Title);
        w.LoadShowFile();
    }

    static void writeShow(const SubEdit::Table& t) {
        records::Writer out;
        for (int r = 1; r <= ShowStoredRows; ++r) {
            for (int c = 1; c <= ShowMemoryColumns; ++c)
                out.integer(t[r][c]);
            out.endLine();
        }
        out.commit(QString::fromLatin1(Title));
    }

    static SubEdit::Table readShow() {
        SubEdit::Table t{};
        records::Reader in = records::Reader::open(QString::fromLatin1(Title));
        for (int r = 1; r <= ShowStoredRows; ++r)
            for (int c = 1; c <= ShowMemoryColumns; ++c)
                t[r][c] = in.int16();
        return t;
    }

    static int row(int page, int sub) { return (page - 1) * SubmasterCount + sub; }

    void open() {
        w.Editasub_Click();
        ed = w.SubEditForm;
        ASSERT_NE(ed, nullptr);
    }
    void tick() { sim.clock().advance(50); }
    // Types text into box i by key presses, as the operator does.
    void type(int i, const QString& text) {
        ed->Text1[i]->clear();
        QTest::keyClicks(ed->Text1[i], text);
    }
    QString box(int i) const { return ed->Text1[i]->text(); }
    QColor colour(int i) const { return ed->Text1[i]->ForeColor(); }
    // The shown submaster of the copy.
    std::int16_t shown(int c) const { return ed->EditMemory[row(ed->EditorPage, ed->EditorSub)][c]; }
    void pick(QComboBox* list, int item) {
        list->setCurrentIndex(item - 1);
        emit list->activated(item - 1);
    }
};
