/*
 * Turns the hook calls of a running transfer into progress figures and a status text, and counts
 * the reasons of failed lines into summary lines. TransferProgress keeps the bytes of finished
 * files plus the done and size of the current one. Each file goes through nextFile, fileProgress
 * and fileDone in that order. figures() builds a snapshot from that state and the elapsed time.
 * FailureTally counts per reason and remembers the order in which reasons first came, so that
 * lines() can break ties by it.
 */
#include "transferreport.h"

#include "collectionlist.h"
#include "filesizes.h"
#include "sizetext.h"

#include <algorithm>

namespace {

QString files(int n)
{
    return DateienText(n);
}

} // namespace

QString sizeText(qint64 bytes)
{
    return GroesseText(bytes);
}

QString durationText(qint64 seconds)
{
    // Example: 3723 gives h=1, m=2, s=3 and "1:02:03"; 125 gives "2:05", with the minutes unpadded
    // when there are no hours.
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

int TransferFigures::permille() const
{
    // Bytes win over files; min caps at 1000 when done passes total. Example: 1572864 of 4194304
    // bytes gives 1572864*1000/4194304 = 375.
    if (bytesTotal > 0)
        return int(std::min<qint64>(1000, bytesDone * 1000 / bytesTotal));
    if (filesTotal > 0)
        return int(std::min<qint64>(1000, qint64(filesDone) * 1000 / filesTotal));
    return 0;
}

QString TransferFigures::text() const
{
    QString out = QStringLiteral("%1 von %2 Dateien, %3 von %4")
                      .arg(filesDone)
                      .arg(filesTotal)
                      .arg(sizeText(bytesDone), sizeText(bytesTotal));
    // Rate and time left are appended only once they differ from their defaults, 0 and -1.
    if (bytesPerSecond > 0)
        out += QStringLiteral(", %1/s").arg(sizeText(bytesPerSecond));
    if (secondsLeft >= 0)
        out += QStringLiteral(", noch %1").arg(durationText(secondsLeft));
    return out;
}

TransferProgress::TransferProgress(int filesTotal, qint64 totalBytes)
    : m_filesTotal(filesTotal), m_totalBytes(totalBytes)
{
}

void TransferProgress::nextFile(qint64 size)
{
    // A second call before fileDone is ignored, so the file in progress keeps its size and the
    // bytes done so far.
    if (m_inFile)
        return;
    m_inFile = true;
    m_currentDone = 0;
    m_currentSize = std::max<qint64>(0, size);
}

void TransferProgress::fileProgress(qint64 done, qint64 total)
{
    m_currentDone = std::max<qint64>(0, done);
    // The size only grows, to cover a larger reported total or more bytes done, so bytesDone never
    // passes the current size.
    m_currentSize = std::max({m_currentSize, total, m_currentDone});
}

void TransferProgress::lineFailed()
{
    ++m_failed;
}

void TransferProgress::fileDone()
{
    ++m_filesDone;
    // A finished file adds its full size whether it was copied or failed.
    m_completedBytes += m_currentSize;
    m_currentSize = m_currentDone = 0;
    m_inFile = false;
}

TransferFigures TransferProgress::figures(qint64 elapsedMs) const
{
    TransferFigures f;
    f.filesDone = m_filesDone;
    // filesTotal is never shown below filesDone.
    f.filesTotal = std::max(m_filesTotal, m_filesDone);
    f.bytesDone = m_completedBytes + std::min(m_currentDone, m_currentSize);
    // The total grows when the files turned out larger than the start-up figure.
    f.bytesTotal = std::max(m_totalBytes, m_completedBytes + m_currentSize);
    if (elapsedMs >= 500 && f.bytesDone > 0) {
        // Example: 3000000 bytes in 1500 ms give 2000000/s; with a total of 5000001 the division
        // rounds up, (2000001+1999999)/2000000 = 2 s.
        f.bytesPerSecond = f.bytesDone * 1000 / elapsedMs;
        if (f.bytesPerSecond > 0)
            f.secondsLeft = (f.bytesTotal - f.bytesDone + f.bytesPerSecond - 1) / f.bytesPerSecond;
    } else if (elapsedMs >= 500 && f.bytesTotal == 0 && f.filesDone > 0) {
        // Only empty files: the time left by the files' pace.
        f.secondsLeft = (qint64(f.filesTotal - f.filesDone) * elapsedMs / f.filesDone + 999) / 1000;
    }
    return f;
}

void FailureTally::add(const QString& reason)
{
    // operator[] inserts 0 for a new reason, so the first add of that reason puts it into m_order.
    int& count = m_counts[reason];
    if (count++ == 0)
        m_order.append(reason);
    ++m_total;
}

QStringList FailureTally::lines() const
{
    QStringList reasons = m_order;
    // stable_sort keeps the first-come order among reasons with equal counts.
    std::stable_sort(reasons.begin(), reasons.end(), [this](const QString& a, const QString& b) {
        return m_counts.value(a) > m_counts.value(b);
    });
    QStringList out;
    int rest = 0;
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        const int n = m_counts.value(reasons[i]);
        // With exactly one reason past MaxLines it gets its own line instead of a rest line for a
        // single reason. Example: 9 reasons give 9 lines; 10 give 8 lines plus one rest line
        // summing the last two.
        if (i < MaxLines || reasons.size() == MaxLines + 1)
            out.append(QStringLiteral("%1 nicht übertragen: %2").arg(files(n), reasons[i]));
        else
            rest += n;
    }
    if (rest > 0)
        out.append(QStringLiteral("%1 aus weiteren Gründen nicht übertragen").arg(files(rest)));
    return out;
}
