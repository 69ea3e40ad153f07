// The real message boxes: a box that only reports does not hold up a running job.
#include "core/messages.h"
#include "explorer/shell/messageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Closes the modal box the code under test waits in, after ms, and counts it.
class ModalCloser
{
public:
    // The timer fires from whatever event loop is running, including the one a modal box waits in.
    // So closed stays 0 if no modal widget existed when it fired.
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
        // This closer lives only in this block; leaving the block destroys its timer before the
        // 2000 ms pass.
        ModalCloser closer(2000);
        msg::ErrorBox(QStringLiteral("Datenträger voll"));
        // A report shown modally would still be open when the 2000 ms timer fired, and
        // closer.closed would be 1. ErrorBox returned with the count at 0.
        EXPECT_EQ(closer.closed, 0) << "the report held up the job";
        // The report is found among visible top-level widgets by its exact text.
        QMessageBox* box = shownBox(QStringLiteral("Datenträger voll"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        // Closed by hand so it is gone before the question box opens.
        box->close();

        // Closing the question after 100 ms counts as no, so AskYesNo returns false and closed
        // becomes 1.
        ModalCloser answer(100);
        EXPECT_FALSE(msg::AskYesNo(QStringLiteral("Weiter?")));
        EXPECT_EQ(answer.closed, 1);
    }
    // The job ends when the JobScope leaves its block.
    EXPECT_FALSE(msg::JobRunning());
    ModalCloser closer(100);
    msg::InfoBox(QStringLiteral("Fertig"));
    EXPECT_EQ(closer.closed, 1) << "outside a job a report waits for its OK";
    // Resets the process-wide handler so later tests start without these boxes.
    msg::setHandler(nullptr);
}

// Each button answers what it says; Escape or closing answers no, or cancel; the "for
// all" box is read whichever button closed the box.
TEST(MessageBoxes, EachButtonGivesItsAnswer)
{
    const struct
    {
        msg::Buttons buttons;
        const char* press; // a button's text, or nullptr for Escape
        msg::Answer answer;
    } cases[] = {
        {msg::Buttons::Ok, "OK", msg::Answer::Ok},
        {msg::Buttons::YesNo, "&Ja", msg::Answer::Yes},
        {msg::Buttons::YesNo, "&Nein", msg::Answer::No},
        {msg::Buttons::YesNo, nullptr, msg::Answer::No},
        {msg::Buttons::ReplaceSkipCancel, "&Ersetzen", msg::Answer::Replace},
        {msg::Buttons::ReplaceSkipCancel, "Ü&berspringen", msg::Answer::Skip},
        {msg::Buttons::ReplaceSkipCancel, "Abbrechen", msg::Answer::Cancel},
        {msg::Buttons::ReplaceSkipCancel, nullptr, msg::Answer::Cancel},
    };
    MessageBoxes boxes;
    for (const auto& c : cases)
        for (const bool forAll : {false, true}) {
            SCOPED_TRACE(std::string(c.press ? c.press : "Escape") + (forAll ? ", for all" : ""));
            // A zero-delay timer runs once show() has entered the box's own event loop, so
            // activeModalWidget() is the box.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                // Only a box that offers "for all" has a checkbox. Per the last check, that is
                // only a ReplaceSkipCancel box.
                if (box->checkBox())
                    box->checkBox()->setChecked(forAll);
                if (!c.press) {
                    QTest::keyClick(box, Qt::Key_Escape);
                    return;
                }
                // Buttons are matched by their full text, including the & of the mnemonic.
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QString::fromUtf8(c.press))
                        return button->click();
                ADD_FAILURE() << "no such button";
                // Closes the box so show() returns instead of waiting forever.
                box->close();
            });
            const msg::Reply reply =
                boxes.show(msg::Message(msg::Kind::Question, {}, QStringLiteral("Frage"), c.buttons,
                                        c.buttons == msg::Buttons::ReplaceSkipCancel));
            EXPECT_EQ(reply.answer, c.answer);
            // forAll comes back true only when it was checked and the box had the checkbox.
            EXPECT_EQ(reply.forAll, forAll && c.buttons == msg::Buttons::ReplaceSkipCancel);
        }
}
