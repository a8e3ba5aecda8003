#pragma once

#include <QToolButton>

namespace qv {

class Platform;

// A drop-down colour picker without colour names: the button shows the selected colour as a
// swatch; its menu offers a grid of common colours and "其他颜色..." for the platform's colour
// dialog. It holds a stored colour value (0x00BBGGRR, or a system colour with the top bit
// set), so a value nobody picks again is given back exactly as it came.
class ColourBox : public QToolButton
{
    Q_OBJECT

public:
    ColourBox(Platform &platform, QWidget *parent = nullptr);

    quint32 value() const { return m_value; }
    void setValue(quint32 value);

    // The colours of the drop-down grid, as stored values.
    static const QList<quint32> &gridColours();

    // "其他颜色...": the platform's colour dialog, starting at the current colour.
    void chooseOther();

Q_SIGNALS:
    void valueChanged(quint32 value);

private:
    void updateSwatch();

    Platform &m_platform;
    quint32 m_value = 0x00FFFFFF;
};

} // namespace qv
