#pragma once

#include <QString>

// The computer level of the panes: the tree's root node and the list's drive view go
// by this name where a folder path would stand. It is recognised in any letter case;
// every other path is compared exactly, as the file system does.
inline const QString MyComputerName = QStringLiteral("My Computer");

inline bool IsMyComputer(const QString& text)
{
    return text.compare(MyComputerName, Qt::CaseInsensitive) == 0;
}
