#pragma once

#include <QString>

#include <optional>

class QClipboard;

namespace kestrova {

// The X11 PRIMARY selection: the text the user last selected, without copying it. A selection
// made in a terminal is there at once; xterm's Shift+Insert pastes from there. Main thread only.
class PrimarySelection
{
public:
    virtual ~PrimarySelection() = default;

    // The selected text; none when nothing is selected or the desktop has no such selection.
    virtual std::optional<QString> text() const = 0;
    // Offers text as the PRIMARY selection (we own it until someone selects something else).
    virtual void setText(const QString &text) = 0;
};

// The desktop's, through QClipboard's Selection mode (absent where Qt has none: Wayland, offscreen).
class SystemPrimarySelection : public PrimarySelection
{
public:
    explicit SystemPrimarySelection(QClipboard *clipboard);

    std::optional<QString> text() const override;
    void setText(const QString &text) override;

private:
    QClipboard *m_clipboard;
};

// A selection of our own (tests play the user's selection with setText()).
class MemoryPrimarySelection : public PrimarySelection
{
public:
    std::optional<QString> text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }

private:
    std::optional<QString> m_text;
};

} // namespace kestrova
