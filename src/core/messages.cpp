/*
 * Routes every message box and question through one process-wide Handler, held in a static shared
 * pointer that starts out as a handler printing to stderr. setHandler swaps that handler and
 * returns the previous one. The free functions build a Message with a kind and title and pass it
 * to the current handler's show, input or beep. JobScope keeps a nesting count that JobRunning
 * reports.
 */
#include "messages.h"

#include <cstdio>

namespace msg {

namespace {
// Used until a window installs its own: nothing is shown, nothing is confirmed.
class StderrHandler : public Handler
{
public:
    Reply show(const Message& m) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(m.title), qUtf8Printable(m.text));
        if (!m.details.isEmpty())
            std::fprintf(stderr, "%s\n", qUtf8Printable(m.details));
        // Each question gets its non-committing answer: YesNo gives No, and ReplaceSkipCancel
        // gives Cancel.
        switch (m.buttons) {
        case Buttons::Ok:
            return {Answer::Ok, false};
        case Buttons::YesNo:
            return {Answer::No, false};
        case Buttons::ReplaceSkipCancel:
            return {Answer::Cancel, false};
        }
        // Reached only for a Buttons value outside the listed ones.
        return {};
    }
    // Returns false without asking and leaves value untouched.
    bool input(const QString&, const QString&, QString&) override { return false; }
};

std::shared_ptr<Handler>& current()
{
    // A function-local static, created on first use and shared by every caller.
    static std::shared_ptr<Handler> h = std::make_shared<StderrHandler>();
    return h;
}

void box(Kind kind, const QString& title, const QString& text)
{
    handler()->show(Message{kind, title, text});
}
} // namespace

std::shared_ptr<Handler> setHandler(std::shared_ptr<Handler> h)
{
    // A null handler falls back to the stderr one, so handler() never returns null.
    if (!h)
        h = std::make_shared<StderrHandler>();
    // Returns the handler that was replaced, so the caller can put it back later.
    return std::exchange(current(), std::move(h));
}

Handler* handler()
{
    return current().get();
}

void ErrorBox(const QString& text)
{
    box(Kind::Error, TitleError, text);
}

void ErrorBoxWithHelp(const QString& text, const QString& helpUrl)
{
    handler()->show(Message{Kind::Error, TitleError, text, Buttons::Ok, false, helpUrl});
}

void ErrorBoxWithDetails(const QString& text, const QString& details)
{
    handler()->show(Message{Kind::Error, TitleError, text, Buttons::Ok, false, {}, details});
}

void InfoBox(const QString& text)
{
    box(Kind::Information, TitleInformation, text);
}

void WarningBox(const QString& text)
{
    box(Kind::Warning, TitleWarning, text);
}

void PlainBox(const QString& text, const QString& caption)
{
    box(Kind::Plain, caption, text);
}

bool AskYesNo(const QString& text, const QString& title)
{
    return Ask(Message{Kind::Question, title, text, Buttons::YesNo, false}).answer == Answer::Yes;
}

Reply Ask(const Message& message)
{
    return handler()->show(message);
}

bool InputBox(const QString& caption, const QString& prompt, QString& value)
{
    return handler()->input(caption, prompt, value);
}

void Beep()
{
    handler()->beep();
}

namespace {
int& jobDepth()
{
    static int depth = 0; // the window's thread only
    return depth;
}
} // namespace

// Scopes may nest: each one counts up, and JobRunning stays true until the outermost scope is
// destroyed.
JobScope::JobScope()
{
    ++jobDepth();
}

JobScope::~JobScope()
{
    --jobDepth();
}

bool JobRunning()
{
    return jobDepth() > 0;
}

} // namespace msg
