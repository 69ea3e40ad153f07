#pragma once

#include "testenv.h"

#include <QStringList>
#include <sys/stat.h>

// Shell scripts standing in for outside programs (gio, secret-tool, fusermount3): the
// folder bin/ of a temporary folder goes first on PATH, and each script appends what it
// was asked to the file $RECORD names (m_tmp/record).
class StandIns
{
public:
    StandIns() { fixture::makeDir(m_tmp / "bin"); }

    // Puts script into bin/ as the program name, executable.
    void install(const char* name, const QByteArray& script) const
    {
        const QByteArray path = m_tmp / "bin/" + name;
        fixture::writeFile(path, script);
        ::chmod(path.constData(), 0755);
    }
    // The lines recorded so far; none before the first.
    QStringList record() const
    {
        if (!fixture::exists(m_tmp / "record"))
            return {};
        return QString::fromUtf8(fixture::readFile(m_tmp / "record"))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void forgetRecord() const { ::unlink((m_tmp / "record").constData()); }

    TempDir m_tmp;

private:
    fixture::EnvVar m_path{"PATH", m_tmp / "bin:/usr/bin:/bin"};
    fixture::EnvVar m_record{"RECORD", m_tmp / "record"};
};
