#pragma once

// The About property page of the Scroller: static information texts, nothing to edit.

#include "tavrel_global.h"

#include <QWidget>

class TAVREL_EXPORT AboutPage : public QWidget {
    Q_OBJECT
public:
    explicit AboutPage(QWidget* parent = nullptr);
};
