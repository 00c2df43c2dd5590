#include "commands/Command.h"

#include <QSet>
#include <QtTest>

// The one table of commands: every command can be looked up, and what
// names it (its option, its bus method, its key's id) names it alone.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void everyCommandHasItsOwnRow()
    {
        QSet<int> seen;
        for (const CommandRow &row : CommandTable) {
            QVERIFY2(!seen.contains(int(row.command)), row.description);
            seen.insert(int(row.command));
            QVERIFY(&commandRow(row.command) == &row);
            QVERIFY(row.busMethod);
        }
        // The enum's last value has a row, so every value before it has one.
        QVERIFY(seen.contains(int(Command::Restore)));
        QCOMPARE(seen.size(), int(Command::Restore) + 1);
    }

    void optionsAndMethodsNameOneCommandEach()
    {
        QSet<QByteArray> options;
        QSet<QByteArray> methods;
        for (const CommandRow &row : CommandTable) {
            QVERIFY(!methods.contains(row.busMethod));
            methods.insert(row.busMethod);
            if (!row.option)
                continue;
            QVERIFY(!options.contains(row.option));
            options.insert(row.option);
            QCOMPARE(commandOfOption(row.option), std::optional<Command>(row.command));
        }
        QCOMPARE(commandOfOption("no-such-command"), std::optional<Command>());
    }

    // A key a user presses gives a command a later start can give too, so
    // the tips can name the command line to bind where there are no keys.
    void everyHotKeyHasItsOwnIdAndACommandLine()
    {
        QSet<QByteArray> atoms;
        QSet<QByteArray> ids;
        for (const HotKeyRow &key : HotKeyTable) {
            QVERIFY(!atoms.contains(key.atomName));
            QVERIFY(!ids.contains(key.shortcutId));
            atoms.insert(key.atomName);
            ids.insert(key.shortcutId);
            QVERIFY2(commandRow(key.command).option, key.shortcutId);
        }
    }
};

QTEST_GUILESS_MAIN(TestCommands)
#include "test_commands.moc"
