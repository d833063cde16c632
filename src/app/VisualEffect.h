#pragma once

#include <QWidget>

namespace kestrova {

class Compositor;

// The background behind our windows' content: the palette's window colour, slightly see-through
// while a compositor runs and opaque while none does, repainted as one comes and goes. Filling
// every pixel it covers, it never leaves the window's own (transparent, or black) pixels showing.
// A top level that shows it see-through must have Qt::WA_TranslucentBackground. Framed, it
// draws a one-pixel line along the outline of its mask (its rectangle when it has none).
class VisualEffect : public QWidget
{
    Q_OBJECT
public:
    // How opaque the background is while a compositor runs: what lies beneath shows only faintly.
    static constexpr int translucentAlpha = 242;

    explicit VisualEffect(const Compositor &compositor, QWidget *parent = nullptr);

    void setFramed(bool framed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Compositor &m_compositor;
    bool m_framed = false;
};

} // namespace kestrova
