#pragma once

#include "core/mask.h"
#include "explorer/list/filelistmodel.h"
#include "explorer/shell/filetype.h"

#include <QString>
#include <vector>

namespace platform {
struct FileInfo;
}

// Which entries of a directory a file list shows, and how often: a folder pass (when
// folders are shown), then one pass per mask of the display filter, each with the
// admission bits of the file type. An entry that several passes take has a row per
// pass. The listing and the changes reported on disk decide with the same passes.
class FileListFilter
{
public:
    FileListFilter(const QString& masks, TFileType type, bool showFolders);

    int PassCount() const { return int(m_passes.size()); }
    // Whether pass takes info. One mask match.
    bool Takes(int pass, const platform::FileInfo& info) const;
    // The number of passes that take info: the rows it gets.
    int RowsFor(const platform::FileInfo& info) const;

    // The admission bits of a FileType: read-only 0x01, hidden 0x02, system 0x04,
    // ftVolumeID 0x10 (folders), ftDirectory 0x20, ftArchive 0x80, ftNormal 0x800.
    static quint32 AdmissionMask(TFileType type);
    // The model's record of a listed entry; the name is shared, not copied.
    static FileListRecord RecordOf(const platform::FileInfo& info);

private:
    struct Pass
    {
        ::Mask matcher;
        quint32 admission;
        bool folders;
    };
    std::vector<Pass> m_passes;
};
