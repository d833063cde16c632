#pragma once

#include <QObject>
#include <QString>

#include <array>

namespace kestrova {

// The paste menu's keyboard flags, shared by the menu root and the list open beside it.
// "give" true means the open list has the keyboard: the root then only raises "up", "down",
// "right" and "select", and the list performs the move and lowers the flag again.
// The six flags exist from construction on and can't be removed; other names are refused.
class MenuControls : public QObject
{
    Q_OBJECT
public:
    static inline const QString give = QStringLiteral("give");
    static inline const QString up = QStringLiteral("up");
    static inline const QString down = QStringLiteral("down");
    static inline const QString left = QStringLiteral("left");
    static inline const QString right = QStringLiteral("right");
    static inline const QString select = QStringLiteral("select");

    // In the order the flags are listed everywhere (dumps, tests).
    static const std::array<QString, 6> &keys();

    explicit MenuControls(QObject *parent = nullptr);

    // False for a name that isn't one of the six.
    bool value(const QString &key) const;
    // Writes one flag; emits changed() only when its value actually changes. A name that
    // isn't one of the six is a caller's fault: it is ignored and reported by a false result.
    bool set(const QString &key, bool on);

    bool isGiven() const { return value(give); }

    // An open list's share of the keyboard: performs a raised "up" or "down" and lowers it.
    // Lowering re-enters the list's reaction, which then finds the flag lowered.
    template <typename Up, typename Down>
    void takeMoves(Up moveUp, Down moveDown)
    {
        if (value(up)) {
            moveUp();
            set(up, false);
        }
        if (value(down)) {
            moveDown();
            set(down, false);
        }
    }

signals:
    // After every change of a flag. Readers look at all six afresh; a reader that lowers a
    // flag inside its reaction is called again (re-entrantly) and finds it lowered.
    void changed();

private:
    static int indexOf(const QString &key);

    std::array<bool, 6> m_flags{};
};

} // namespace kestrova
