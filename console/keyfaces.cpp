/*
 * Paints the key pictures instead of loading images. lookFor maps a face number to a body style, a
 * lamp colour and whether the lamp is lit, and keyFaceSize gives the pixmap size. drawFace paints
 * the cap with drawCap and then the lamp with drawLamp, and keyFacePicture draws each face once
 * and keeps it in a static cache. A number that lookFor does not know yields an empty size and a
 * null pixmap.
 */
#include "console/keyfaces.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {

enum class Body { Beige, Grey, Framed, FramedPressed };

struct FaceLook {
    Body body;
    QColor lamp;
    bool lit; // a dark lamp is drawn without glow
};

const QColor kLampRed(235, 30, 25);
const QColor kLampDark(58, 52, 50);
const QColor kLampGreen(40, 215, 60);
const QColor kLampOrange(255, 140, 0);
const QColor kLampBlue(40, 130, 255);

// Unknown faces return false and leave look as the caller set it.
bool lookFor(int face, FaceLook& look) {
    switch (face) {
    case ChannelKeySub:
        look = {Body::Beige, kLampRed, true};
        return true;
    case ChannelKeyOff:
        look = {Body::Beige, kLampDark, false};
        return true;
    case ChannelKeyOn:
        look = {Body::Beige, kLampGreen, true};
        return true;
    case LampOn:
        look = {Body::Grey, kLampRed, true};
        return true;
    case LampOff:
        look = {Body::Grey, kLampDark, false};
        return true;
    case LampFlash:
        look = {Body::Grey, kLampGreen, true};
        return true;
    case ChannelKeyTilt:
        look = {Body::Beige, kLampOrange, true};
        return true;
    case FrameOn:
        look = {Body::Framed, kLampRed, true};
        return true;
    case FrameOff:
        look = {Body::Framed, kLampDark, false};
        return true;
    case FrameRun:
        look = {Body::Framed, kLampGreen, true};
        return true;
    case FramePressed:
        look = {Body::FramedPressed, kLampRed, true};
        return true;
    case FrameRefused:
        look = {Body::FramedPressed, kLampDark, false};
        return true;
    case ChannelKeyPan:
        look = {Body::Beige, kLampBlue, true};
        return true;
    default:
        return false;
    }
}

// A raised (or, pressed in, sunken) key cap filling rect.
void drawCap(QPainter& p, const QRect& rect, const QColor& base, bool sunken) {
    // Raised, the cap runs from 12% lighter at the top to darker at the bottom. Sunken, the order
    // turns, so light seems to fall from above either way.
    QLinearGradient shade(rect.topLeft(), rect.bottomLeft());
    shade.setColorAt(0.0, sunken ? base.darker(112) : base.lighter(112));
    shade.setColorAt(1.0, sunken ? base.lighter(104) : base.darker(110));
    p.fillRect(rect, shade);

    const QColor light = base.lighter(150);
    const QColor dark = base.darker(190);
    const QColor& topLeft = sunken ? dark : light;
    const QColor& bottomRight = sunken ? light : dark;
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    // Two passes draw a two-pixel bevel, the second one pixel inside the first. QRect's right and
    // bottom are the last pixels inside rect, so the lines stay within it.
    for (int i = 0; i < 2; ++i) {
        p.setPen(topLeft);
        p.drawLine(l + i, t + i, r - i, t + i);
        p.drawLine(l + i, t + i, l + i, b - i);
        p.setPen(bottomRight);
        p.drawLine(l + i, b - i, r - i, b - i);
        p.drawLine(r - i, t + i, r - i, b - i);
    }
}

// The lamp: a small disc in the upper-left corner of the cap.
void drawLamp(QPainter& p, const QPoint& topLeft, const QColor& colour, bool lit) {
    const QRectF disc(topLeft.x(), topLeft.y(), 9.0, 9.0);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (lit) {
        // The glow reaches 7 pixels from the disc's centre, 2.5 pixels past its 4.5-pixel radius,
        // and fades to transparent.
        QRadialGradient glow(disc.center(), 7.0);
        QColor halo = colour;
        halo.setAlpha(110);
        glow.setColorAt(0.0, halo);
        glow.setColorAt(1.0, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(disc.center(), 7.0, 7.0);
    }
    // The highlight sits 1.5 pixels up and left of centre, so the lamp looks domed.
    QRadialGradient body(disc.center() - QPointF(1.5, 1.5), 6.0);
    body.setColorAt(0.0, lit ? colour.lighter(160) : colour.lighter(130));
    body.setColorAt(1.0, lit ? colour : colour.darker(140));
    p.setBrush(body);
    p.setPen(QPen(QColor(30, 28, 26), 1.0));
    p.drawEllipse(disc);
    p.setRenderHint(QPainter::Antialiasing, false);
}

QPixmap drawFace(int face) {
    FaceLook look{};
    if (!lookFor(face, look)) return QPixmap();
    const QSize size = keyFaceSize(face);
    QPixmap pix(size);
    // The fill makes every pixel that is not painted below transparent instead of undefined.
    pix.fill(Qt::transparent);
    QPainter p(&pix);

    QRect cap(QPoint(0, 0), size);
    QColor base;
    bool sunken = false;
    switch (look.body) {
    case Body::Beige:
        base = QColor(222, 208, 172);
        break;
    case Body::Grey:
        base = QColor(186, 186, 190);
        break;
    case Body::Framed:
    case Body::FramedPressed:
        // A dark frame around a grey cap; pressed in, the cap sits one pixel lower.
        p.fillRect(cap, QColor(24, 24, 26));
        p.setPen(QColor(96, 96, 100));
        p.drawRect(cap.adjusted(0, 0, -1, -1));
        base = QColor(176, 176, 180);
        sunken = look.body == Body::FramedPressed;
        // Worked through: an unpressed 33x33 face gives a cap from (3,3) to (29,29), and a pressed
        // 33x32 face gives (3,4) to (29,29). The lamp therefore moves from (7,7) to (7,8).
        cap = cap.adjusted(3, 3 + (sunken ? 1 : 0), -3, -3 + (sunken ? 1 : 0));
        if (sunken) cap.setBottom(size.height() - 3);
        break;
    }
    drawCap(p, cap, base, sunken);
    drawLamp(p, cap.topLeft() + QPoint(4, 4), look.lamp, look.lit);
    return pix;
}

} // namespace

bool isKeyFace(int face) {
    FaceLook look{};
    return lookFor(face, look);
}

QSize keyFaceSize(int face) {
    switch (face) {
    case FrameOn:
    case FrameOff:
    case FrameRun:
        return QSize(33, 33);
    case FramePressed:
    case FrameRefused:
        return QSize(33, 32);
    default:
        // Any other known face is 30 by 30; an unknown one gets an invalid empty QSize.
        return isKeyFace(face) ? QSize(30, 30) : QSize();
    }
}

const QPixmap& keyFacePicture(int face) {
    // Pixmaps need a GUI application; the cache fills on the GUI thread only.
    static QHash<int, QPixmap> cache;
    auto it = cache.find(face);
    // A failed lookup is cached too, as a null pixmap, so an unknown face is drawn only once.
    if (it == cache.end()) it = cache.insert(face, drawFace(face));
    return *it;
}
