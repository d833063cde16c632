#pragma once

#include <QObject>

#include <functional>

namespace kestrova {

// A drop target of last resort for the widgets it watches (install with watch()): it takes drags
// of the editor's own rows that nothing more specific took, and on a drop runs `onDrop` and
// refuses the drop, so nothing is inserted anywhere. Text from other applications it never
// takes, not even while the drag hovers: a source that saw its move accepted would delete its
// text. Such text is left to the widget (a text field still accepts it).
// The editor uses it for its list and detail column; the editor window can use it for its root.
class DropFallback : public QObject
{
    Q_OBJECT
public:
    explicit DropFallback(std::function<void()> onDrop, QObject *parent = nullptr);

    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onDrop;
};

} // namespace kestrova
