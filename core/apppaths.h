#pragma once
#include <QString>

// The folders the program works with. Every user of the program folder, the working
// folder or the folder of table copies asks here.
class AppPaths
{
public:
    // The folder of the program file (or the override set for tests).
    static QString programDir();
    // The current working folder; "./sys/..." and "./*.dat3" resolve against it.
    static QString workDir();
    // The folder holding the user copies of parameter tables: <program folder>/Temporary.
    static QString temporaryDir();

    // Where a file dialog starts: the remembered file or folder where it still exists (the
    // folder of a remembered file that is gone), else the desktop, else the home folder.
    static QString dialogStart(const QString &remembered);

    // Test seam: makes programDir() answer dir; an empty text restores the default.
    static void setProgramDirOverride(const QString &dir);
};
