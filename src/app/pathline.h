#pragma once

#include <QLineEdit>
#include <QString>

class QCompleter;
class QStringListModel;

// The line above a pane that shows the folder its list shows and takes a folder typed
// by hand: Enter opens it (FolderChosen), "~" is the home folder and a relative path lies
// below the folder shown; while typing, the folders inside the typed path are offered
// for completion. A path that names no folder is refused with a message that says why,
// Escape puts the shown folder back.
class PathLine : public QLineEdit
{
    Q_OBJECT
public:
    explicit PathLine(QWidget* parent = nullptr);

    // The folder shown ("My Computer" shows an empty line); left alone while the user
    // is typing in the line.
    void SetFolder(const QString& folder);
    QString Folder() const { return m_folder; }

    // The folder the text names, resolved against Folder (empty when it names none);
    // shows an error box saying why when it names none.
    QString ResolveTyped();
    // The completions offered for text now, full paths ending in "/". O(entries of the
    // typed path's folder), read once per folder.
    QStringList Completions(const QString& text);

Q_SIGNALS:
    void FolderChosen(const QString& folder);
    // Escape or a chosen folder: the focus may go back to the list.
    void Done();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void textTyped(const QString& text);
    // text with "~" for the home folder and relative to Folder.
    QString absolute(const QString& text) const;

    QString m_folder;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_model = nullptr;
    QString m_listedFolder; // the folder whose subfolders m_model offers
};
