/*
 * Shows the message module's boxes with Qt widgets, with German button texts. show() maps a
 * message's kind to an icon and its button set to buttons, each tied to an answer. It then runs
 * the box modally and reads back which button was clicked and whether the for-all box was ticked.
 * While a job runs, a box with only OK and no help is shown non-modally instead, so the job is not
 * held up. input() asks for one line of text, and beep() sounds the bell.
 */
#include "explorer/shell/messageboxes.h"

#include "core/desktopfailuretext.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace {
// Maps the kind to an icon; the trailing return covers values outside the enumerators.
QMessageBox::Icon iconFor(msg::Kind kind)
{
    switch (kind) {
    case msg::Kind::Error:
        return QMessageBox::Critical;
    case msg::Kind::Information:
        return QMessageBox::Information;
    case msg::Kind::Warning:
        return QMessageBox::Warning;
    case msg::Kind::Question:
        return QMessageBox::Question;
    case msg::Kind::Plain:
        return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// The text as the box shows it: texts may break their lines with a bare carriage return.
QString boxText(const QString& text)
{
    QString out = text;
    // CR LF is replaced first so it becomes one line break: "a\r\nb" gives "a\nb", where replacing
    // the bare CR first would give "a\n\nb".
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// A box that waits for nobody: it stays until it is closed, and whatever runs goes on.
void showWithoutWaiting(const msg::Message& m)
{
    // Allocated on the heap so it outlives this call; WA_DeleteOnClose frees it when the user
    // closes it.
    auto* report = new QMessageBox(iconFor(m.kind), m.title, boxText(m.text), QMessageBox::NoButton,
                                   QApplication::activeWindow());
    report->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->setWindowModality(Qt::NonModal);
    report->show();
}

using ButtonAnswers = std::vector<std::pair<const QAbstractButton*, msg::Answer>>;

// Puts the buttons of a set on box, each with the answer it gives.
ButtonAnswers addButtons(QMessageBox& box, msg::Buttons buttons)
{
    switch (buttons) {
    case msg::Buttons::Ok:
        return {{box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), msg::Answer::Ok}};
    case msg::Buttons::YesNo: {
        QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        return {{yes, msg::Answer::Yes}, {no, msg::Answer::No}};
    }
    case msg::Buttons::ReplaceSkipCancel: {
        QPushButton* replace = box.addButton(QStringLiteral("&Ersetzen"), QMessageBox::AcceptRole);
        QPushButton* skip = box.addButton(QStringLiteral("Ü&berspringen"), QMessageBox::RejectRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        // Abbrechen is left out of the list, so clicking it keeps the default answer Cancel that
        // show() sets.
        return {{replace, msg::Answer::Replace}, {skip, msg::Answer::Skip}};
    }
    }
    return {};
}
} // namespace

msg::Reply MessageBoxes::show(const msg::Message& m)
{
    // Only plain OK boxes without help skip the wait; a question still blocks, because its answer
    // is needed before anything goes on.
    if (msg::JobRunning() && m.buttons == msg::Buttons::Ok && m.helpUrl.isEmpty()) {
        // A running job waits for nobody's OK.
        showWithoutWaiting(m);
        return {msg::Answer::Ok, false};
    }
    QMessageBox box(iconFor(m.kind), m.title, boxText(m.text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    // A long list (every item that failed) stays folded away and scrolls when unfolded.
    if (!m.details.isEmpty())
        box.setDetailedText(m.details);
    const ButtonAnswers answers = addButtons(box, m.buttons);
    QPushButton* help = nullptr;
    if (!m.helpUrl.isEmpty())
        help = box.addButton(QStringLiteral("&Hilfe"), QMessageBox::HelpRole);
    QCheckBox* forAll = nullptr;
    if (m.offerForAll) {
        forAll = new QCheckBox(QStringLiteral("Für &alle weiteren Konflikte übernehmen"), &box);
        box.setCheckBox(forAll);
    }
    // exec() runs a local event loop until the box is closed; the answer is then read from the
    // clicked button, not from exec()'s return value.
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    platform::DesktopFailure helpError;
    // The help page is opened only after the box has closed. Its answer is then the default one,
    // since Hilfe is not in answers, and a failure to open the page gets an error box of its own.
    if (help && clicked == help && !platform::openHelpPage(m.helpUrl, &helpError))
        msg::ErrorBox(desktopFailureText(helpError));
    msg::Reply reply;
    reply.forAll = forAll && forAll->isChecked();
    // Closed otherwise (Escape, the title bar, Abbrechen, Hilfe): no, or cancel.
    reply.answer = m.buttons == msg::Buttons::YesNo ? msg::Answer::No : msg::Answer::Cancel;
    for (const auto& [button, answer] : answers)
        if (clicked == button)
            reply.answer = answer;
    return reply;
}

// value goes in as the preset text and comes back as the typed one; on cancel it is left untouched
// and the result is false.
bool MessageBoxes::input(const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

void MessageBoxes::beep()
{
    QApplication::beep();
}
