#pragma once

// The key face pictures. Every key of the console shows its state by the
// picture on its face; these are drawn once per face and then reused.

#include "console/state.h"

#include <QPixmap>
#include <QSize>

// True for the thirteen face numbers that have a picture.
bool isKeyFace(int face);

// Size of the face in pixels: 30 x 30 for the plain keys, 33 x 33 for the
// framed ones, 33 x 32 for the framed ones pressed in. Empty for an unknown number.
QSize keyFaceSize(int face);

// The face picture, drawn on first use and cached; a null pixmap for an unknown number.
const QPixmap& keyFacePicture(int face);
