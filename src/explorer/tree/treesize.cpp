// The size of the folder tree below a node, shown in a message.
#include "platform/treesize.h"
#include "core/messages.h"
#include "core/sizetext.h"
#include "explorer/shell/shellhelpers.h"
#include "explorer/shell/waitcursor.h"
#include "explorer/tree/qvdirtree21.h"
#include "platform/filesystem.h"

#include <QLocale>

// An empty path gives 0 without counting anything; otherwise AddBackslash is applied to the path
// and the byte total from platform::treeSize is returned as a double.
double TQvDirTree21::GetFolderSize(const QString& path)
{
    if (path.isEmpty())
        return 0;
    // The window waits for the count; it may use several threads meanwhile.
    return double(platform::treeSize(AddBackslash(path)).bytes);
}

QString TQvDirTree21::TreeSizeText(const QString& heading, double total)
{
    // The total is cut to a whole qint64 and formatted twice: once as a counted "Byte"/"Bytes"
    // line and once as a size text.
    const qint64 bytes = qint64(total);
    const QString byteLine = AnzahlText(bytes, QStringLiteral("Byte"), QStringLiteral("Bytes"));
    const QString sizeText = GroesseText(bytes);
    return QStringLiteral("===== ") + SharedText(TStrKey::StrTreeSizeTitle) +
           QStringLiteral(" =====\r\r") + heading + QLatin1Char('\r') +
           SharedText(TStrKey::StrAndSubFolders) + QStringLiteral("\r =  ") + byteLine +
           QStringLiteral("\r     (i.e. ") + sizeText + QStringLiteral(" )");
}

double TQvDirTree21::ShowTreeSize(QTreeWidgetItem* node)
{
    // With no node given, the current item is used; if there is none either, 0 is returned and no
    // message is shown.
    if (!node)
        node = currentItem();
    if (!node)
        return 0;
    QString path;
    QString heading;
    double total = 0;
    {
        // The wait cursor and the updates bracket are scoped to this block, so both end before the
        // info box opens.
        const WaitCursor wait;
        const UpdatesBracket bracket(this);
        path = GetNodePath(node);
        total = GetFolderSize(path);
        // The heading depends on the node: a drive node gets the drive text plus its path, any
        // other non-root node gets its quoted folder name, and the root node leaves the heading
        // empty.
        if (IsDriveNode(node))
            heading = SharedText(TStrKey::StrDrive) + path;
        else if (node != RootNode())
            heading =
                SharedText(TStrKey::StrFolderQuote) + platform::fileName(path) + QLatin1Char('"');
    }
    msg::InfoBox(TreeSizeText(heading, total));
    return total;
}
