#pragma once

// A push key that shows a picture: the console's three-dimensional picture
// key. Its face is one of the key face pictures, held as its number in the
// property Picture; handlers set it to show the key's state. The key reports
// the press and the release with the button, the shift state and the
// position, and a click (a left press released over the key) after the release.

#include <QString>
#include <QWidget>

#include <cstdint>

class PictureKey : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Picture READ Picture WRITE setPicture)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)

public:
    // Mouse buttons and shift state as the handlers receive them.
    static constexpr std::int16_t LeftButton = 1, RightButton = 2, MiddleButton = 4;
    static constexpr std::int16_t ShiftMask = 1, CtrlMask = 2, AltMask = 4;

    explicit PictureKey(const QString& name, int face, QWidget* parent = nullptr);

    int Picture() const { return picture_; }
    void setPicture(int face);
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    // The key's own flag, also while the whole window is disabled.
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    // Whether the key is meant to be shown, also before the window is.
    bool Visible() const { return !isHidden(); }

    QSize sizeHint() const override;

    // The handlers' codes of a Qt button and of the keyboard modifiers.
    static std::int16_t buttonCode(Qt::MouseButton button);
    static std::int16_t shiftCode(Qt::KeyboardModifiers modifiers);

signals:
    // X and Y in twips from the key's top-left corner.
    void MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y);
    void Click();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int picture_;
    QString caption_;
    bool held_ = false;
    Qt::MouseButton heldButton_ = Qt::NoButton;
    bool letGo_ = false; // released when disabled: the button's own release reports nothing
};
