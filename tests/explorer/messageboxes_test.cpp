// The real message boxes: a box that only reports does not hold up a running job.
#include "core/messages.h"
#include "explorer/shell/messageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Closes the modal box the code under test waits in, after ms, and counts it.
class ModalCloser
{
public:
    explicit ModalCloser(int ms)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++closed;
                modal->close();
            }
        });
        m_timer.start(ms);
    }
    int closed = 0;

private:
    QTimer m_timer;
};

QMessageBox* shownBox(const QString& text)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && box->text() == text)
            return box;
    return nullptr;
}

} // namespace

TEST(MessageBoxes, AReportDuringAJobShowsWithoutWaitingAQuestionStillWaits)
{
    msg::setHandler(std::make_shared<MessageBoxes>());
    {
        const msg::JobScope job;
        ModalCloser closer(2000);
        msg::ErrorBox(QStringLiteral("Datenträger voll"));
        EXPECT_EQ(closer.closed, 0) << "the report held up the job";
        QMessageBox* box = shownBox(QStringLiteral("Datenträger voll"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->close();

        ModalCloser answer(100);
        EXPECT_FALSE(msg::AskYesNo(QStringLiteral("Weiter?")));
        EXPECT_EQ(answer.closed, 1);
    }
    EXPECT_FALSE(msg::JobRunning());
    ModalCloser closer(100);
    msg::InfoBox(QStringLiteral("Fertig"));
    EXPECT_EQ(closer.closed, 1) << "outside a job a report waits for its OK";
    msg::setHandler(nullptr);
}
