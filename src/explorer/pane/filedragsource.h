#pragma once

#include <QStringList>

// A view whose drags carry files to the directory trees of either pane: the tree a drag
// ends on asks the source (the drag's QDrag source) for the files to transfer, at the
// moment of the drop.
class TFileDragSource
{
public:
    // The files the drag takes along, in the view's order. marked tells whether
    // anything was marked at all; the source may drop the marks of what it does not
    // take along.
    virtual QStringList DraggedFiles(bool* marked = nullptr) = 0;

protected:
    TFileDragSource() = default;
    ~TFileDragSource() = default;
    TFileDragSource(const TFileDragSource&) = default;
    TFileDragSource& operator=(const TFileDragSource&) = default;
};
