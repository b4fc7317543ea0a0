#pragma once

// The About box "Informazioni": the product and its version, the output
// interfaces the console supports, and a key for the system-information tool.
// It keeps no state and changes nothing in the console.

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class Lumivor;
class Legend;
class QPushButton;

class Informazioni : public QWidget {
    Q_OBJECT

public:
    // Shows the one About box of the console, not modal: created and loaded when
    // it is not open, else only brought to the front.
    static Informazioni* showFor(Lumivor& console);

    Informazioni(Lumivor& console, QWidget* parent);

    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();

    // Starts the system-information tool, or tells the operator it is unavailable.
    void StartSysInfo();
    // Reads one value of the system registry into KeyVal. This system keeps no
    // such registry: the answer is always "absent" (false, KeyVal empty).
    bool GetKeyValue(std::int32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);

    // Controls, by their names.
    std::array<Legend*, 7> Label2{}; // 1 contact, 2 "supports:", 3 Ferrant, 6 product and version
    Legend* Label1 = nullptr;        // author
    Legend* Label3 = nullptr;        // Dravik
    Legend* Label4 = nullptr;        // Velleman K8062
    Legend* Label5 = nullptr;        // Manolator
    Legend* Label6 = nullptr;        // Enttec
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

private:
    Legend* makeLegend(const QString& name, const QString& caption, int top);

    Lumivor& console_;
};
