#pragma once

// Message boxes. The numbers of the enums are the classic ones, so a caller
// may combine Buttons | Icon | DefaultButton the way the texts describe them.

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// The program's name, the title of its message boxes.
inline const char* const ApplicationTitle = "Lumivor";

enum class MsgButtons {
    OKOnly = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5
};
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class MsgDefault { First = 0, Second = 256, Third = 512 };
enum class MsgResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The answers a box with these buttons can give, in button order.
std::vector<MsgResult> answersOf(MsgButtons buttons);

struct MessageBoxRequest {
    QString text;
    MsgButtons buttons = MsgButtons::OKOnly;
    MsgIcon icon = MsgIcon::None;
    MsgDefault defaultButton = MsgDefault::First;
    QString title; // already resolved: never empty
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the box modally and returns the operator's answer.
    virtual MsgResult show(const MessageBoxRequest& request) = 0;
};

// The production form: QMessageBox with exactly the given texts.
MessageBoxes& productionMessageBoxes();

// Test form: records every box and answers from a script.
class SimulatedMessageBoxes final : public MessageBoxes {
public:
    struct Shown {
        MessageBoxRequest request;
        MsgResult answer;
    };

    MsgResult show(const MessageBoxRequest& request) override;

    // Queues the answer of the next box. An answer that the box does not
    // offer makes show() throw std::logic_error (a mistake in the test).
    void enqueueAnswer(MsgResult answer) { script_.push_back(answer); }
    // Answer used once the script is empty, by the boxes that offer it; the
    // others (and every box while it is unset) answer with their default button.
    void setDefaultAnswer(std::optional<MsgResult> answer) { defaultAnswer_ = answer; }

    // Runs while each box is open, before it is answered: operator input that
    // arrives in the box's message loop.
    void setWhileOpen(std::function<void(const MessageBoxRequest&)> hook) { whileOpen_ = std::move(hook); }

    const std::vector<Shown>& shown() const { return shown_; }
    std::size_t pendingAnswers() const { return script_.size(); }
    void clear() { shown_.clear(); }

private:
    std::deque<MsgResult> script_;
    std::optional<MsgResult> defaultAnswer_;
    std::function<void(const MessageBoxRequest&)> whileOpen_;
    std::vector<Shown> shown_;
};

// Shows a box through the current services. An empty title becomes the
// program's name. On the user-interface thread the box is open (OpenBox)
// until it returns: the queue's boxes wait for it.
//
// Asked for on another thread (the output thread reporting a device failure),
// the box goes to the user-interface thread's queue named for the calling
// thread (UiQueue::ReportsGoTo; one box at a time, repeats merged) and the
// call returns OK at once, so only an OK box may be asked for there. On a
// thread that names no queue the text only goes to the log.
MsgResult MsgBox(const QString& text, MsgButtons buttons = MsgButtons::OKOnly, MsgIcon icon = MsgIcon::None,
                 MsgDefault defaultButton = MsgDefault::First, const QString& title = QString());

// The console's questions before it discards or replaces something: Yes and No,
// the exclamation icon, No the default. True only when Yes was answered.
bool Confirmed(const QString& question);

} // namespace platform
