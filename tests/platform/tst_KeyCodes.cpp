#include "platform/KeyCodes.h"

#include <QSet>
#include <QTest>

using namespace kestrova;

class TestKeyCodes : public QObject
{
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<uint>("keysym");
        QTest::addColumn<QString>("text");
        QTest::newRow("A") << 0 << int(Qt::Key_A) << false << 0x61u << "A";
        QTest::newRow("S") << 1 << int(Qt::Key_S) << false << 0x73u << "S";
        QTest::newRow("C") << 8 << int(Qt::Key_C) << false << 0x63u << "C";
        QTest::newRow("V") << 9 << int(Qt::Key_V) << false << 0x76u << "V";
        QTest::newRow("B after the gap") << 11 << int(Qt::Key_B) << false << 0x62u << "B";
        QTest::newRow("6 before 5") << 22 << int(Qt::Key_6) << false << 0x36u << "6";
        QTest::newRow("0") << 29 << int(Qt::Key_0) << false << 0x30u << "0";
        QTest::newRow("Return") << 36 << int(Qt::Key_Return) << false << 0xff0du << "Return";
        QTest::newRow("Tab") << 48 << int(Qt::Key_Tab) << false << 0xff09u << "Tab";
        QTest::newRow("Space") << 49 << int(Qt::Key_Space) << false << 0x20u << "Space";
        QTest::newRow("Escape") << 53 << int(Qt::Key_Escape) << false << 0xff1bu << "Escape";
        QTest::newRow("grave") << 50 << int(Qt::Key_QuoteLeft) << false << 0x60u << "`";
        QTest::newRow("F1") << 122 << int(Qt::Key_F1) << false << 0xffbeu << "F1";
        QTest::newRow("F5") << 96 << int(Qt::Key_F5) << false << 0xffc2u << "F5";
        QTest::newRow("F12") << 111 << int(Qt::Key_F12) << false << 0xffc9u << "F12";
        QTest::newRow("Left") << 123 << int(Qt::Key_Left) << false << 0xff51u << "Left";
        QTest::newRow("Right") << 124 << int(Qt::Key_Right) << false << 0xff53u << "Right";
        QTest::newRow("Down") << 125 << int(Qt::Key_Down) << false << 0xff54u << "Down";
        QTest::newRow("Up") << 126 << int(Qt::Key_Up) << false << 0xff52u << "Up";
        QTest::newRow("forward delete") << 117 << int(Qt::Key_Delete) << false << 0xffffu << "Delete";
        QTest::newRow("keypad 5") << 87 << int(Qt::Key_5) << true << 0xffb5u << "Keypad 5";
        QTest::newRow("keypad enter") << 76 << int(Qt::Key_Enter) << true << 0xff8du << "Keypad Enter";
    }

    void keys()
    {
        QFETCH(int, code);
        QFETCH(int, qtKey);
        QFETCH(bool, keypad);
        QFETCH(uint, keysym);
        QFETCH(QString, text);

        const auto byCode = keyForVirtualKeyCode(code);
        QVERIFY(byCode);
        QCOMPARE(int(byCode->qtKey), qtKey);
        QCOMPARE(byCode->keypad, keypad);
        QCOMPARE(uint(byCode->keysym), keysym);
        QCOMPARE(keyText(code), text);

        const auto byQt = keyForQtKey(qtKey, keypad ? Qt::KeypadModifier : Qt::NoModifier);
        QVERIFY(byQt);
        QCOMPARE(byQt->virtualKeyCode, code);
    }

    void tableIsOneToOne()
    {
        QSet<int> codes;
        QSet<uint> keysyms;
        QSet<QPair<int, bool>> qtKeys;
        for (const KeyCode &entry : keyCodes()) {
            QVERIFY2(!codes.contains(entry.virtualKeyCode), entry.text);
            QVERIFY2(!keysyms.contains(entry.keysym), entry.text);
            QVERIFY2(!qtKeys.contains({int(entry.qtKey), entry.keypad}), entry.text);
            codes.insert(entry.virtualKeyCode);
            keysyms.insert(entry.keysym);
            qtKeys.insert({int(entry.qtKey), entry.keypad});
        }
    }

    void shiftedSymbolsNameTheirKey_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("code");
        QTest::newRow("! is 1") << int(Qt::Key_Exclam) << 18;
        QTest::newRow("? is /") << int(Qt::Key_Question) << 44;
        QTest::newRow("~ is `") << int(Qt::Key_AsciiTilde) << 50;
        QTest::newRow("Backtab is Tab") << int(Qt::Key_Backtab) << 48;
        QTest::newRow("* off the keypad is 8") << int(Qt::Key_Asterisk) << 28;
    }

    void shiftedSymbolsNameTheirKey()
    {
        QFETCH(int, qtKey);
        QFETCH(int, code);
        const auto entry = keyForQtKey(qtKey, Qt::ShiftModifier);
        QVERIFY(entry);
        QCOMPARE(entry->virtualKeyCode, code);
    }

    void unknownKeys()
    {
        QVERIFY(!keyForVirtualKeyCode(10)); // the ISO section key has no place on an ANSI board
        QVERIFY(!keyForVirtualKeyCode(-1));
        QVERIFY(!keyForQtKey(Qt::Key_Shift));
        QVERIFY(!keyForQtKey(Qt::Key_Meta));
        QCOMPARE(keyText(10), QString());
        QCOMPARE(shortcutText({10, Shortcut::command}), QString());
    }

    void shortcutTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("paste default") << 9 << 0x300 << "Shift+Super+V";
        QTest::newRow("add default") << 8 << 768 << "Shift+Super+C";
        QTest::newRow("all four") << 49 << 0x1b00 << "Ctrl+Alt+Shift+Super+Space";
        QTest::newRow("control option") << 123 << 0x1800 << "Ctrl+Alt+Left";
        QTest::newRow("no modifier") << 122 << 0 << "F1";
    }

    void shortcutTexts()
    {
        QFETCH(int, code);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QCOMPARE(shortcutText({code, modifiers}), text);
    }

    void modifierMappings_data()
    {
        QTest::addColumn<int>("qt");
        QTest::addColumn<int>("carbon");
        QTest::addColumn<int>("x11");
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("Super is Command") << int(Qt::MetaModifier) << 0x100 << 0x40;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << 0x200 << 0x1;
        QTest::newRow("Alt is Option") << int(Qt::AltModifier) << 0x800 << 0x8;
        QTest::newRow("Ctrl is Control") << int(Qt::ControlModifier) << 0x1000 << 0x4;
        QTest::newRow("Shift+Super") << int(Qt::ShiftModifier | Qt::MetaModifier) << 0x300 << 0x41;
    }

    void modifierMappings()
    {
        QFETCH(int, qt);
        QFETCH(int, carbon);
        QFETCH(int, x11);
        const auto modifiers = Qt::KeyboardModifiers::fromInt(qt);
        QCOMPARE(carbonModifiersFromQt(modifiers), carbon);
        QCOMPARE(qtModifiersFromCarbon(carbon), modifiers);
        QCOMPARE(int(x11ModifiersFromCarbon(carbon)), x11);
    }

    void keypadIsNotAModifier()
    {
        QCOMPARE(carbonModifiersFromQt(Qt::KeypadModifier | Qt::ShiftModifier), int(Shortcut::shift));
    }
};

QTEST_GUILESS_MAIN(TestKeyCodes)
#include "tst_KeyCodes.moc"
