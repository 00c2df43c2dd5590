#include "commands/Command.h"

const CommandRow &commandRow(Command command)
{
    for (const CommandRow &row : CommandTable) {
        if (row.command == command)
            return row;
    }
    // Every command has a row; the table is checked by a test.
    return CommandTable.front();
}

std::optional<Command> commandOfOption(QByteArrayView option)
{
    for (const CommandRow &row : CommandTable) {
        if (row.option && option == QByteArrayView(row.option))
            return row.command;
    }
    return std::nullopt;
}
