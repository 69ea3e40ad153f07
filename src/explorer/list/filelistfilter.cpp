/*
 * Decides which directory entries a file list shows and how many rows each one gets. The
 * constructor builds an ordered set of passes. When folders are shown, the first pass is a folder
 * pass using "*.*" with the directory bit added to its admission. After that comes one pass per
 * mask taken from the display filter. Takes checks one pass: folder-ness first, then read-only,
 * hidden and system bits, then the name mask. RowsFor counts how many passes take an entry.
 * AdmissionMask converts a TFileType flag set into the bit values that the passes compare against.
 */
#include "explorer/list/filelistfilter.h"

#include "platform/filesystem.h"

FileListFilter::FileListFilter(const QString& masks, TFileType type, bool showFolders)
{
    // ftVolumeID makes the mask passes folder passes too.
    const quint32 admission = AdmissionMask(type);
    if (showFolders)
        m_passes.push_back(
            {::Mask(QStringLiteral("*.*")), admission | platform::AttrDirectory, true});
    // A filter that is blank or only whitespace behaves as "*.*", so at least one mask pass always
    // exists.
    QString rest = masks.trimmed();
    if (rest.isEmpty())
        rest = QStringLiteral("*.*");
    // The loop depends on NextMask removing the mask it returns from rest. Each call therefore
    // adds exactly one pass, and the loop ends once the string is used up.
    while (!rest.isEmpty())
        m_passes.push_back(
            {::Mask(NextMask(rest)), admission, bool(admission & platform::AttrDirectory)});
}

bool FileListFilter::Takes(int pass, const platform::FileInfo& info) const
{
    const Pass& p = m_passes[std::size_t(pass)];
    const quint32 a = info.attributes;
    if (bool(a & platform::AttrDirectory) != p.folders)
        return false;
    // Only the read-only, hidden and system bits can reject an entry, and only when the file type
    // does not admit them. For example, a hidden file is rejected by a pass whose admission lacks
    // the hidden bit. No other attribute bit has any effect here.
    if ((a & ~p.admission) & (platform::AttrReadOnly | platform::AttrHidden | platform::AttrSystem))
        return false;
    return p.matcher.matches(info.name);
}

int FileListFilter::RowsFor(const platform::FileInfo& info) const
{
    int rows = 0;
    for (int pass = 0; pass < PassCount(); ++pass)
        rows += Takes(pass, info) ? 1 : 0;
    return rows;
}

quint32 FileListFilter::AdmissionMask(TFileType type)
{
    static constexpr struct
    {
        TFileAttr member;
        quint32 bit;
    } bits[] = {{ftReadOnly, 0x01},  {ftHidden, 0x02},  {ftSystem, 0x04}, {ftVolumeID, 0x10},
                {ftDirectory, 0x20}, {ftArchive, 0x80}, {ftNormal, 0x800}};
    quint32 mask = 0;
    // The bits of every flag set in type are ORed together. An empty type gives 0, which admits no
    // read-only, hidden or system entry.
    for (const auto& b : bits)
        if (type.testFlag(b.member))
            mask |= b.bit;
    return mask;
}

FileListRecord FileListFilter::RecordOf(const platform::FileInfo& info)
{
    FileListRecord r;
    r.Name = info.name;
    r.Kind = info.isDir() ? FileListRecord::Folder : FileListRecord::File;
    r.Attributes = info.attributes;
    r.Size = info.size;
    r.MTimeNs = info.mtimeNs; // its texts are made when the row is first shown
    return r;
}
