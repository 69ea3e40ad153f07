// Types and icons of the file list come from a thread: drawing a row never waits for
// the type database.
#include "explorer/list/filelistmodel.h"
#include "explorer/list/typeloader.h"
#include "explorer/shell/iconlist.h"
#include "explorer/shell/shellhelpers.h"
#include "testenv.h"

#include <QMimeDatabase>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

FileListRecord record(const QString& name, FileListRecord::Kinds kind = FileListRecord::File)
{
    FileListRecord r;
    r.Name = name;
    r.Kind = kind;
    return r;
}

// A listing of a folder with many endings, a few names without one, a hidden name, a
// folder and the parent item; nothing of it exists on disk, which the model never asks.
std::unique_ptr<FileListModel> manyEndings(int endings)
{
    auto model = std::make_unique<FileListModel>();
    model->SetDirectory(QStringLiteral("/nowhere/"));
    std::vector<FileListRecord> rows;
    rows.push_back(record(QStringLiteral(".."), FileListRecord::Folder));
    rows.push_back(record(QStringLiteral("sub"), FileListRecord::Folder));
    for (const char* name : {"a.txt", "b.png", "c.tar.gz", "Makefile", "plain", ".bashrc"})
        rows.push_back(record(QString::fromLatin1(name)));
    for (int i = 0; i < endings; ++i)
        rows.push_back(record(QStringLiteral("f%1.e%1q").arg(i)));
    model->Append(std::move(rows));
    return model;
}

QMimeType expectedType(const FileListModel& model, int row)
{
    const QMimeDatabase db;
    return model.IsFolder(row) ? db.mimeTypeForName(QStringLiteral("inode/directory"))
                               : db.mimeTypeForFile(model.Name(row), QMimeDatabase::MatchExtension);
}

QString typeText(const FileListModel& model, int row)
{
    return model.data(model.index(row, 2)).toString();
}

qint64 iconKey(const FileListModel& model, int row)
{
    return model.data(model.index(row, 0), Qt::DecorationRole).value<QIcon>().cacheKey();
}

} // namespace

TEST(FileListTypes, RowsAnswerAtOnceAndTheirTypesComeInBatches)
{
    constexpr int Endings = 300;
    auto model = manyEndings(Endings);
    const int rows = model->EntryCount();
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    const quint64 allBefore = TypeLoader::LookupsInAll();
    const quint64 hereBefore = TypeLoader::LookupsOnThisThread();
    const qint64 generic = IconList::instance().icon(GenericFileIconIndex()).cacheKey();
    const qint64 folder = IconList::instance().icon(FolderIconIndex(false)).cacheKey();

    // The rows are asked in two pages, as a view shows them.
    const int pageEnd[] = {rows / 2, rows};
    for (int page = 0; page < 2; ++page) {
        const int first = page == 0 ? 1 : pageEnd[0];
        const int last = pageEnd[page] - 1;
        // Every row answers at once: files with the generic icon and no type yet,
        // folders with their own icon, without a look at the type database here.
        for (int row = first; row <= last; ++row) {
            EXPECT_EQ(iconKey(*model, row), model->IsFolder(row) ? folder : generic) << row;
            EXPECT_EQ(typeText(*model, row), QString()) << row;
        }
        EXPECT_EQ(TypeLoader::LookupsOnThisThread(), hereBefore);
        changed.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (int row = first; row <= last; ++row)
                if (typeText(*model, row).isEmpty())
                    return false;
            return true;
        }));
        // The view learns of a batch once, over the icons and types of the rows that
        // wait for it, not of every row.
        ASSERT_GE(changed.count(), 1);
        EXPECT_LT(changed.count(), Endings / 20);
        for (const QList<QVariant>& change : changed) {
            const QModelIndex top = change[0].toModelIndex();
            const QModelIndex bottom = change[1].toModelIndex();
            EXPECT_GE(top.row(), first);
            EXPECT_LE(bottom.row(), last);
            EXPECT_EQ(top.column(), 0);
            EXPECT_EQ(bottom.column(), 2);
        }
    }
    EXPECT_EQ(typeText(*model, 0), QStringLiteral(" ")) << "the parent item";

    // Each row shows what the database says for its name; the icons are the types'.
    for (int row = 1; row < rows; ++row) {
        const QMimeType type = expectedType(*model, row);
        EXPECT_EQ(typeText(*model, row), TypeNameOf(type).left(80))
            << model->Name(row).toStdString();
        if (!model->IsFolder(row)) {
            EXPECT_EQ(model->LoadedEntry(row).ImageIndex, MimeIconIndex(type)) << row;
        }
    }
    // Everything came from the thread, each key looked up once: 300 endings, the
    // shared ".txt", ".png" and ".tar.gz", 3 names without an ending, the folder type.
    EXPECT_EQ(TypeLoader::LookupsOnThisThread(), hereBefore);
    EXPECT_EQ(TypeLoader::LookupsInAll() - allBefore, quint64(Endings + 3 + 3 + 1));
}

TEST(FileListTypes, AnswersComeInTheOrderAsked)
{
    TypeLoader loader;
    QStringList asked;
    QStringList answered;
    int batches = 0;
    QObject receiver;
    QObject::connect(
        &loader, &TypeLoader::Resolved, &receiver,
        [&](const QList<TypeLoader::Answer>& answers) {
            ++batches;
            for (const TypeLoader::Answer& a : answers)
                answered.append(a.key);
        },
        Qt::QueuedConnection);
    for (int i = 0; i < 200; ++i) {
        asked.append(QStringLiteral(".o%1").arg(i));
        loader.Request(asked.back(), QLatin1Char('x') + asked.back(), false);
    }
    loader.Request(QStringLiteral("/"), QString(), true);
    asked.append(QStringLiteral("/"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() >= asked.size(); }));
    EXPECT_EQ(answered, asked);
    EXPECT_LT(batches, 20);
}

// The model goes while its lookups are queued, in progress, or answered and not yet
// delivered: it waits for no more than the lookup in progress, and nothing reaches it
// afterwards (AddressSanitizer watches).
TEST(FileListTypes, DestroyingTheModelWithLookupsQueued)
{
    constexpr int Endings = 5000;
    for (int waitForAnswers : {0, 1, 2}) {
        auto model = manyEndings(Endings);
        const quint64 before = TypeLoader::LookupsInAll();
        for (int row = 0; row < model->EntryCount(); ++row)
            iconKey(*model, row);
        if (waitForAnswers == 1) { // answers on their way, not delivered
            QThread::msleep(20);
        } else if (waitForAnswers == 2) { // some delivered, more queued
            EXPECT_TRUE(QTest::qWaitFor([&] { return !typeText(*model, 10).isEmpty(); }));
        }
        model.reset();
        const quint64 atReset = TypeLoader::LookupsInAll();
        // Right after the asking, most lookups were still queued and are dropped; after
        // the first answers a fast machine may have done them all.
        if (waitForAnswers < 2) {
            EXPECT_LT(atReset - before, quint64(Endings)) << waitForAnswers;
        }
        QThread::msleep(50);
        QCoreApplication::processEvents();
        EXPECT_EQ(TypeLoader::LookupsInAll(), atReset) << waitForAnswers;
    }
}

TEST(FileListTypes, ANewListingDropsTheQueuedLookups)
{
    auto model = manyEndings(5000);
    for (int row = 0; row < model->EntryCount(); ++row)
        iconKey(*model, row);
    model->Clear();
    const quint64 afterClear = TypeLoader::LookupsInAll();
    model->Append({record(QStringLiteral("new.txt"))});
    iconKey(*model, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !typeText(*model, 0).isEmpty(); }));
    EXPECT_LT(TypeLoader::LookupsInAll() - afterClear, quint64(100));
}
