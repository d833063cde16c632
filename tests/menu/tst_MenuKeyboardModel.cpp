#include "menu/MenuKeyboardModel.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace kestrova;

namespace {

const QHash<QString, QString> rowAliases{
    {"history", MenuKeyboardModel::historyRow},   {"clear", MenuKeyboardModel::clearRow},
    {"snippets", MenuKeyboardModel::snippetsRow}, {"quick", "Quick Add..."},
    {"editor", "Snippet Editor..."},              {"settings", "Settings..."},
    {"updates", "Check for Updates..."},          {"quit", "Quit"},
};

const QString panelRows = "history,clear,snippets,quick";
const QString trayRows = "history,clear,snippets,quick,editor,settings,updates,quit";

QString row(const QString &alias)
{
    return rowAliases.value(alias, alias);
}

QString keysMappedTrue(const QHash<QString, bool> &map)
{
    QStringList on;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value())
            on.append(it.key());
    }
    std::sort(on.begin(), on.end());
    return on.join(',');
}

QString orNone(const std::optional<QString> &text)
{
    return text.value_or("-");
}

// The whole observable state in one line, so a table row states all of it.
QString describe(const MenuKeyboardModel &m)
{
    QStringList raised;
    for (const auto &key : MenuControls::keys()) {
        if (m.controls().value(key))
            raised.append(key);
    }
    return QStringLiteral("active:%1 hover:%2 pop:%3 ctl:%4 sel:%5 search:%6 typing:%7 alert:%8")
        .arg(orNone(m.currentActive()), keysMappedTrue(m.hoverOver()), keysMappedTrue(m.showPopover()),
             raised.join(','), orNone(m.isSelected()), orNone(m.passedSearch()))
        .arg(int(m.passedSearchNoEntry()))
        .arg(int(m.clearAlert()));
}

int keyFor(QChar c)
{
    if (c.isLetter())
        return Qt::Key_A + (c.toUpper().unicode() - 'A');
    return c.unicode(); // Qt's key codes for Latin-1 symbols and digits are the characters
}

// One step of a table's script; see the table for the words.
void run(MenuKeyboardModel &m, const QString &step)
{
    const QString verb = step.section(':', 0, 0);
    const QString arg = step.section(':', 1);
    static const QHash<QString, int> namedKeys{{"up", Qt::Key_Up},       {"down", Qt::Key_Down},
                                               {"left", Qt::Key_Left},   {"right", Qt::Key_Right},
                                               {"ret", Qt::Key_Return},  {"enter", Qt::Key_Enter},
                                               {"space", Qt::Key_Space}, {"esc", Qt::Key_Escape}};
    if (namedKeys.contains(verb)) {
        m.keyPressed(namedKeys.value(verb), Qt::NoModifier, verb == "space" ? " " : "");
    } else if (verb == "type") {
        const QChar c = arg.front();
        m.keyPressed(keyFor(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, arg);
    } else if (verb == "hover" || verb == "leave") {
        const bool on = verb == "hover";
        const QString key = row(arg);
        if (key == MenuKeyboardModel::historyRow)
            m.hoverHistory(on);
        else if (key == MenuKeyboardModel::snippetsRow)
            m.hoverSnippets(on);
        else if (key == MenuKeyboardModel::clearRow)
            m.hoverClear(on);
        else
            m.hoverCommand(key, on);
    } else if (verb == "inside") {
        m.pointerInSnippetPopover(true);
    } else if (verb == "outside") {
        m.pointerInSnippetPopover(false);
    } else if (verb == "popoff") {
        m.setShowPopover(row(arg), false);
    } else if (verb == "closeSnippets") {
        m.snippetPopoverClosed();
    } else if (verb == "closeHistory") {
        m.historyPopoverClosed();
    } else if (verb == "lower") { // the open list performed the flag's action
        m.controls().set(arg, false);
    } else {
        QFAIL(qPrintable("unknown step " + step));
    }
}

std::optional<qsizetype> countFrom(int n)
{
    if (n < 0)
        return std::nullopt; // the store failed to count
    return n;
}

} // namespace

class TestMenuKeyboardModel : public QObject
{
    Q_OBJECT
private slots:
    void script_data();
    void script();
    void bindings_data();
    void bindings();
    void chars();
    void controlsSignalOnlyOnChange();
    void signalsFollowState();
};

void TestMenuKeyboardModel::script_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("clips");
    QTest::addColumn<int>("snippets");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");

    const QString fresh = "active:- hover: pop: ctl: sel:- search:- typing:0 alert:0";
    const QString typedQ = "active:snippets hover:snippets pop:snippets ctl:give sel:- search:q typing:1 alert:0";

    QTest::newRow("fresh") << panelRows << 0 << 0 << "" << fresh;
    QTest::newRow("down from none takes the first row, popover opens with an empty history")
        << panelRows << 0 << 0 << "down" << "active:history hover:history pop:history ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("up from none takes the last row")
        << panelRows << 0 << 0 << "up"
        << "active:Quick Add... hover:Quick Add... pop:Quick Add... ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("down on the last row wraps to the first")
        << panelRows << 0 << 0 << "down down down down down"
        << "active:history hover:history pop:history ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("up on the first row wraps to the last")
        << panelRows << 0 << 0 << "down up"
        << "active:Quick Add... hover:Quick Add... pop:Quick Add... ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("a row shown twice: lookups use its first place")
        << "history,snippets,history" << 0 << 0 << "down up"
        << "active:history hover:history pop:history ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("keys before any row is shown do nothing")
        << "" << 3 << 3 << "down up right ret space" << fresh;

    QTest::newRow("hovering History with an empty history opens no popover")
        << panelRows << 0 << 0 << "hover:history"
        << "active:history hover:history pop: ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("hovering History with entries opens its popover")
        << panelRows << 2 << 0 << "hover:history"
        << "active:history hover:history pop:history ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("a failed count opens no popover")
        << panelRows << -1 << -1 << "hover:snippets"
        << "active:snippets hover:snippets pop: ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("leaving History keeps its popover open")
        << panelRows << 2 << 0 << "hover:history leave:history"
        << "active:history hover:history pop:history ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("hovering Snippets closes the history popover")
        << panelRows << 2 << 4 << "hover:history hover:snippets"
        << "active:snippets hover:snippets pop:snippets ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("re-entering the active row changes nothing, even after its popover closed")
        << panelRows << 2 << 0 << "hover:history popoff:history leave:history hover:history"
        << "active:history hover:history pop: ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("Clear History follows the pointer in and out")
        << panelRows << 2 << 0 << "hover:history hover:clear leave:clear" << fresh;
    QTest::newRow("hovering a command row, then Down starts at the first row")
        << trayRows << 0 << 0 << "hover:editor down"
        << "active:history hover:history pop:history ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("leaving a command row drops its highlight")
        << trayRows << 0 << 0 << "hover:settings leave:settings" << fresh;

    QTest::newRow("Right on a command row does nothing")
        << panelRows << 0 << 0 << "up right"
        << "active:Quick Add... hover:Quick Add... pop:Quick Add... ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("Right on Snippets hands over, so Down moves in the list")
        << panelRows << 0 << 0 << "down down down right down"
        << "active:snippets hover:snippets pop:snippets ctl:give,down sel:- search:- typing:0 alert:0";
    QTest::newRow("Right while the list has the keyboard raises right")
        << panelRows << 0 << 0 << "down right right"
        << "active:history hover:history pop:history ctl:give,right sel:- search:- typing:0 alert:0";
    QTest::newRow("Left gives the keyboard back and Down moves on from the row")
        << panelRows << 0 << 0 << "down down down right up lower:up left down"
        << "active:Quick Add... hover:Quick Add... pop:Quick Add... ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("Left keeps the row highlighted")
        << panelRows << 0 << 0 << "down right left"
        << "active:history hover:history pop: ctl: sel:- search:- typing:0 alert:0";

    QTest::newRow("Return on clear shows the confirmation")
        << panelRows << 0 << 0 << "down down ret"
        << "active:clear hover:clear pop:clear ctl: sel:- search:- typing:0 alert:1";
    QTest::newRow("Return on history selects it (it runs nothing)")
        << panelRows << 0 << 0 << "down ret"
        << "active:history hover:history pop:history ctl: sel:history search:- typing:0 alert:0";
    QTest::newRow("Return on a command row selects its text")
        << trayRows << 0 << 0 << "up ret" << "active:Quit hover:Quit pop:Quit ctl: sel:Quit search:- typing:0 alert:0";
    QTest::newRow("keypad Enter is Return")
        << trayRows << 0 << 0 << "up enter" << "active:Quit hover:Quit pop:Quit ctl: sel:Quit search:- typing:0 alert:0";
    QTest::newRow("Space is select, not a search character")
        << panelRows << 0 << 0 << "down right space"
        << "active:history hover:history pop:history ctl:give,select sel:- search:- typing:0 alert:0";
    QTest::newRow("Return while the list has the keyboard raises select")
        << panelRows << 0 << 0 << "type:a ret"
        << "active:snippets hover:snippets pop:snippets ctl:give,select sel:- search:a typing:1 alert:0";

    QTest::newRow("typing q opens the snippet tree with the search q") << panelRows << 3 << 3 << "type:q" << typedQ;
    QTest::newRow("typing with the pointer over History still opens the snippets")
        << panelRows << 3 << 3 << "hover:history type:q" << typedQ;
    QTest::newRow("in typing mode the list rows and Clear History ignore the pointer")
        << panelRows << 3 << 3 << "type:q hover:history hover:clear leave:clear hover:snippets" << typedQ;
    QTest::newRow("in typing mode a command row only drops the cursor")
        << panelRows << 3 << 3 << "type:q hover:quick"
        << "active:- hover:snippets pop:snippets ctl:give sel:- search:q typing:1 alert:0";
    QTest::newRow("the pointer outside the popover keeps typing mode")
        << panelRows << 3 << 3 << "type:q outside hover:history" << typedQ;
    QTest::newRow("entering the snippet popover ends typing mode")
        << panelRows << 3 << 3 << "type:q inside hover:history"
        << "active:history hover:history pop:history ctl:give sel:- search:q typing:0 alert:0";
    QTest::newRow("Shift+Q gives Q") << panelRows << 0 << 0 << "type:Q"
                                     << "active:snippets hover:snippets pop:snippets ctl:give sel:- search:Q typing:1 alert:0";
    QTest::newRow("a symbol opens the search too") << panelRows << 0 << 0 << "type:~"
                                                   << "active:snippets hover:snippets pop:snippets ctl:give sel:- search:~ typing:1 alert:0";
    QTest::newRow("a character closes the history popover")
        << panelRows << 3 << 3 << "hover:history type:7"
        << "active:snippets hover:snippets pop:snippets ctl:give sel:- search:7 typing:1 alert:0";

    QTest::newRow("the snippet popover closing takes the keyboard and the search back")
        << panelRows << 3 << 3 << "type:q popoff:snippets closeSnippets"
        << "active:snippets hover:snippets pop: ctl: sel:- search:- typing:1 alert:0";
    QTest::newRow("the history popover closing takes the keyboard back")
        << panelRows << 3 << 3 << "down right popoff:history closeHistory"
        << "active:history hover:history pop: ctl: sel:- search:- typing:0 alert:0";
    QTest::newRow("unbound keys change nothing") << panelRows << 3 << 3 << "esc type:é" << fresh;
}

void TestMenuKeyboardModel::script()
{
    QFETCH(QString, rows);
    QFETCH(int, clips);
    QFETCH(int, snippets);
    QFETCH(QString, steps);
    QFETCH(QString, expected);

    MenuControls controls;
    MenuKeyboardModel model(controls, {[clips] { return countFrom(clips); }, [snippets] { return countFrom(snippets); }});
    for (const QString &alias : rows.split(',', Qt::SkipEmptyParts))
        model.rowShown(row(alias));
    for (const QString &step : steps.split(' ', Qt::SkipEmptyParts))
        run(model, step);

    QCOMPARE(describe(model), expected);
    QVERIFY(!model.currentActive() || model.options().contains(*model.currentActive()));
    QVERIFY(!controls.value(MenuControls::left));
}

void TestMenuKeyboardModel::bindings_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<QString>("search");

    QTest::newRow("letter") << int(Qt::Key_X) << int(Qt::NoModifier) << "x" << true << "x";
    QTest::newRow("shifted letter") << int(Qt::Key_Q) << int(Qt::ShiftModifier) << "Q" << true << "Q";
    QTest::newRow("shifted digit types its symbol") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << "!" << true << "!";
    QTest::newRow("keypad digit") << int(Qt::Key_5) << int(Qt::KeypadModifier) << "5" << true << "5";
    QTest::newRow("quotation mark") << int(Qt::Key_QuoteDbl) << int(Qt::ShiftModifier) << "\"" << true << "\"";
    QTest::newRow("Control+letter") << int(Qt::Key_V) << int(Qt::ControlModifier) << "\x16" << false << "-";
    QTest::newRow("Alt+letter") << int(Qt::Key_V) << int(Qt::AltModifier) << "v" << false << "-";
    QTest::newRow("Super+letter") << int(Qt::Key_V) << int(Qt::MetaModifier) << "v" << false << "-";
    QTest::newRow("Shift+Down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << "" << false << "-";
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << "\t" << false << "-";
    QTest::newRow("Delete") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << "\b" << false << "-";
    QTest::newRow("letter outside the set") << int(Qt::Key_Eacute) << int(Qt::NoModifier) << "é" << false << "-";
    QTest::newRow("underscore is not in the set") << int(Qt::Key_Underscore) << int(Qt::ShiftModifier) << "_" << false << "-";
    QTest::newRow("keypad arrow") << int(Qt::Key_Down) << int(Qt::KeypadModifier) << "" << true << "-";
}

void TestMenuKeyboardModel::bindings()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, bound);
    QFETCH(QString, search);

    MenuControls controls;
    MenuKeyboardModel model(controls, {});
    model.rowShown(MenuKeyboardModel::snippetsRow);
    QCOMPARE(model.keyPressed(key, Qt::KeyboardModifiers(modifiers), text), bound);
    QCOMPARE(orNone(model.passedSearch()), search);
}

void TestMenuKeyboardModel::chars()
{
    const auto &all = MenuKeyboardModel::chars();
    QString joined;
    for (QChar c : all)
        joined.append(c);
    QCOMPARE(all.size(), 82);
    QCOMPARE(joined, QStringLiteral("abcdefghijklmnopqrstuvwxyz1234567890,./?'\"-+!@#$%^&*()`~ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
}

void TestMenuKeyboardModel::controlsSignalOnlyOnChange()
{
    MenuControls controls;
    QSignalSpy spy(&controls, &MenuControls::changed);
    for (const auto &key : MenuControls::keys())
        QVERIFY(!controls.value(key));
    QVERIFY(controls.set(MenuControls::down, true));
    QVERIFY(controls.set(MenuControls::down, true));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!controls.set("sideways", true));
    QVERIFY(!controls.value("sideways"));
    QCOMPARE(spy.count(), 1);

    // A reader that lowers a flag in its reaction is called again and finds it lowered.
    QStringList seen;
    connect(&controls, &MenuControls::changed, &controls, [&] {
        seen.append(controls.value(MenuControls::down) ? "down" : "none");
        controls.set(MenuControls::down, false);
    });
    controls.set(MenuControls::give, true);
    QCOMPARE(seen, QStringList({"down", "none"}));
}

void TestMenuKeyboardModel::signalsFollowState()
{
    MenuControls controls;
    MenuKeyboardModel model(controls, {});
    for (const QString &alias : panelRows.split(','))
        model.rowShown(row(alias));
    QSignalSpy active(&model, &MenuKeyboardModel::currentActiveChanged);
    QSignalSpy popover(&model, &MenuKeyboardModel::showPopoverChanged);
    QSignalSpy search(&model, &MenuKeyboardModel::passedSearchChanged);

    model.keyCharacter('a');
    model.keyCharacter('a'); // the same state again: nothing to announce
    QCOMPARE(active.count(), 1);
    QCOMPARE(popover.count(), 1);
    QCOMPARE(search.count(), 1);
    model.keyCharacter('b');
    QCOMPARE(search.count(), 2);
    QCOMPARE(popover.count(), 1);
}

QTEST_GUILESS_MAIN(TestMenuKeyboardModel)
#include "tst_MenuKeyboardModel.moc"
