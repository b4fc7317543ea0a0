#pragma once

// The submaster editor window "SubEdit". It edits the stored submasters of the
// show file as numbers, on a private copy read from the file named by the show
// title when it opens; "save" writes the copy back to that file. A show that
// the console holds unsaved is saved first, or the editor does not open. When
// it closes the console re-reads its show file if the editor saved it, and
// presses twice the key of the submaster that was active at opening, so the
// output takes the levels at once. The console's main window is disabled while
// the editor is open.

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class Lumivor;
class Legend;
class PictureKey;
class QComboBox;
class ValueBox;
namespace platform {
class HiResTimer;
}

class SubEdit : public QWidget {
    Q_OBJECT

public:
    // Rows 1..576 (row = (page - 1) x 24 + submaster) by columns 1..66: levels, fade time, spare.
    using Table = std::array<std::array<std::int16_t, 67>, 577>;
    static constexpr int TimeBox = 65;

    // Opens the editor over the console (its "&Submasters" item): nothing without a show,
    // nor while the show in memory is not saved and the operator does not save it when asked;
    // otherwise memo time is parked, the console disabled and the window loaded and shown.
    // When the show file cannot be read the failure is reported and the console is freed again.
    static SubEdit* openFor(Lumivor& console);

    explicit SubEdit(Lumivor& console);
    ~SubEdit() override;

    // Opening: reads the show file and shows the active submaster. A file that cannot be
    // read in full throws ConsoleError with the description to report.
    void Form_Load();
    void Command1_Click();
    void Combo1_Click();
    void Combo2_Click();
    void Prossimo_Click();
    void HiResTimer1_Timer();
    void Salva_Click();
    void Chiudi_Click();
    // The window is being closed; Cancel non-zero keeps it open.
    void Form_Unload(std::int16_t& Cancel);

    // Typing and the editing keys.
    void Text1_KeyPress(std::int16_t Index, std::int16_t KeyAscii);
    void Copia_Click();
    void Incolla_Click();
    void All_Click();
    void None_Click();
    void Cancella_Click();

    // Fields.
    Table EditMemory{};
    std::array<std::int16_t, 67> EditClipboard{};
    std::int16_t EditorPage = 1;
    std::int16_t EditorSub = 1;
    QString EditorPageText;
    QString EditorSubText;
    std::uint8_t EditModified = 0;
    std::uint8_t ComboBusy = 0;
    std::int16_t LastEditedBox = 0;
    std::int16_t LastEditKey = 0;
    std::int16_t RefireSub = 0;
    std::int16_t RefireTempor = 0;
    std::int16_t ClosedByButton = 0;
    // "save" wrote the show file since the editor opened.
    std::uint8_t FileWritten = 0;

    // Controls, by their names.
    std::array<ValueBox*, 66> Text1{}; // 1..64 levels, 65 time
    std::array<Legend*, 76> Label1{};  // 0 "time", 1..64 channel numbers, 65..75 captions
    QComboBox* Combo1 = nullptr;       // page
    QComboBox* Combo2 = nullptr;       // submaster
    PictureKey* Prossimo = nullptr;
    PictureKey* None = nullptr;
    PictureKey* Cancella = nullptr;
    PictureKey* Copia = nullptr;
    PictureKey* Incolla = nullptr;
    PictureKey* All = nullptr;
    PictureKey* Salva = nullptr;
    PictureKey* Chiudi = nullptr;
    PictureKey* Command1 = nullptr;
    platform::HiResTimer* HiResTimer1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildBoxes();
    void buildKeys();
    void buildLists();
    // The caption under a key follows its face while a button is held.
    void connectKey(PictureKey* key, const char* name, Legend* caption, void (SubEdit::*click)());
    // Runs a handler as an entry point from the event loop.
    void run(const char* name, const std::function<void()>& body);

    int shownRow() const { return (EditorPage - 1) * 24 + EditorSub; }
    // The level as a box shows it: percent by the monitor's rule, or raw.
    QString levelText(std::int16_t level) const;
    // How a value written into a box paints it.
    enum class Paint {
        Stored,  // orange, unless it shows 0: then emptied, colour kept
        Changed, // green; 0 empties it
        Kept,    // colour kept; 0 empties it
    };
    void showInBox(int i, const QString& text, Paint paint);
    // Boxes 1..65 from row r of the copy.
    void showRow(int r, Paint paint);
    // Reads the page and submaster from the lists' texts; a text that is not
    // a page or submaster number leaves the field as it is.
    void readLists();
    // Validates the box typed into last against the shown row.
    void validateTyped();
    // Takes a pending typed value and forgets it: the boxes are about to be refilled.
    void flushTyped();
    // The re-read, re-fire, console freed and memo time restored: what closing does.
    void handBack();

    Lumivor& console_;
};
