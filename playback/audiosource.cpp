// The sound-to-light source items of the "&Audio" menu.

#include "console/lumivor.h"

#include <QAction>

void Lumivor::AudioEnable_Click() {
    ReadChaseFile();
    ModoAudio = 1;
    AudioEnable->setChecked(true);
    AudioEnable2->setChecked(false);
    WriteFile();
}

void Lumivor::AudioEnable2_Click() {
    ReadChaseFile();
    ModoAudio = 2;
    AudioEnable->setChecked(false);
    AudioEnable2->setChecked(true);
    WriteFile();
}
