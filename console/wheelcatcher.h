#pragma once

// Reports every mouse-wheel rotation over the console's window with the
// pointer position in twips of the client area, whatever control lies under
// the pointer; the console maps the position onto its faders itself.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class WheelCatcher : public QObject {
    Q_OBJECT

public:
    // client: the widget whose top-left corner is the origin of the positions.
    WheelCatcher(const QString& name, QWidget* client);

    // Starts watching w (and so the events that w would otherwise take itself).
    void watch(QWidget* w);

signals:
    // Rotation: one count per wheel notch, positive away from the operator.
    // Keys: the shift state (1 shift, 2 ctrl, 4 alt). Reserved: always 0.
    void MouseWheel(std::int32_t Keys, std::int32_t Rotation, std::int32_t X, std::int32_t Y,
                    std::int32_t Reserved);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> client_;
    int pending_ = 0; // eighths of a degree not yet worth a notch (fine-grained wheels)
};
