/*
 * Turns the classic button codes into answers and shows boxes either with QMessageBox or with a
 * scripted test form. MsgBox fills a request, replacing an empty title with the program name. On
 * the user-interface thread it keeps an OpenBox and a LoopRun alive while the current services'
 * MessageBoxes shows it. Any other thread may ask only for an OK box, which is posted to that
 * thread's UiQueue or logged, and gets OK at once. Both forms use defaultAnswerOf for the default
 * button, so a box that cannot be shown answers as that button would.
 */
#include "platform/messagebox.h"

#include "platform/eventpump.h"
#include "platform/services.h"
#include "platform/uiqueue.h"

#include <QApplication>
#include <QMessageBox>
#include <QtDebug>

#include <algorithm>
#include <stdexcept>

namespace platform {

std::vector<MsgResult> answersOf(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OKOnly:
        return {MsgResult::OK};
    case MsgButtons::OKCancel:
        return {MsgResult::OK, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore:
        return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    case MsgButtons::YesNoCancel:
        return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::YesNo:
        return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::RetryCancel:
        return {MsgResult::Retry, MsgResult::Cancel};
    }
    // A value outside the enum, for example one cast from an int, gets a single OK button.
    return {MsgResult::OK};
}

namespace {

// The answer of the default button; a default beyond the last button falls back to the first.
MsgResult defaultAnswerOf(const MessageBoxRequest& r) {
    const auto answers = answersOf(r.buttons);
    // Default codes are multiples of 256: First 0 gives index 0, Second 256 gives 1, Third 512
    // gives 2. For OKOnly with Second, index 1 is past the one button, so the answer is OK.
    const std::size_t index = static_cast<std::size_t>(r.defaultButton) / 256;
    return index < answers.size() ? answers[index] : answers.front();
}

QMessageBox::StandardButton toQt(MsgResult r) {
    switch (r) {
    case MsgResult::OK:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Abort:
        return QMessageBox::Abort;
    case MsgResult::Retry:
        return QMessageBox::Retry;
    case MsgResult::Ignore:
        return QMessageBox::Ignore;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    }
    // Unknown values fall back to the Ok button.
    return QMessageBox::Ok;
}

QMessageBox::Icon toQt(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    }
    // Unknown values fall back to no icon.
    return QMessageBox::NoIcon;
}

class QtMessageBoxes final : public MessageBoxes {
public:
    MsgResult show(const MessageBoxRequest& r) override {
        const auto answers = answersOf(r.buttons);
        // Without a widget application, for example a console run, no QMessageBox can be shown;
        // the text is logged and the default button's answer is returned.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            qWarning("Message box without a GUI: %s", qPrintable(r.text));
            return defaultAnswerOf(r);
        }
        // The box starts with no buttons; they are added below in answersOf order.
        QMessageBox box(toQt(r.icon), r.title, r.text, QMessageBox::NoButton, QApplication::activeWindow());
        for (MsgResult a : answers)
            box.addButton(toQt(a));
        // defaultAnswerOf always returns one of the answers, so this button was added.
        box.setDefaultButton(toQt(defaultAnswerOf(r)));
        box.exec();
        const QAbstractButton* clicked = box.clickedButton();
        // The clicked button is matched back to its answer by comparing it with the box's own
        // button for each answer.
        for (MsgResult a : answers)
            if (clicked && clicked == box.button(toQt(a))) return a;
        // Closed without a button: the box's way out, as Escape would choose it.
        for (MsgResult out : {MsgResult::Cancel, MsgResult::No, MsgResult::OK})
            if (std::find(answers.begin(), answers.end(), out) != answers.end()) return out;
        // Only AbortRetryIgnore offers none of Cancel, No and OK, so it ends up here and answers
        // Ignore.
        return answers.back();
    }
};

} // namespace

MessageBoxes& productionMessageBoxes() {
    // One instance, built on first use and shared by every caller.
    static QtMessageBoxes boxes;
    return boxes;
}

MsgResult SimulatedMessageBoxes::show(const MessageBoxRequest& request) {
    const auto answers = answersOf(request.buttons);
    const auto offered = [&](MsgResult a) {
        return std::find(answers.begin(), answers.end(), a) != answers.end();
    };
    // Priority: the next scripted answer, then defaultAnswer_ when this box offers it, then the
    // default button. Example: defaultAnswer_ Yes on an OKCancel box is not offered, so the answer
    // stays OK.
    MsgResult answer = defaultAnswerOf(request);
    if (!script_.empty()) {
        answer = script_.front();
        script_.pop_front();
        // The entry is already popped, so it is consumed even when this throws.
        if (!offered(answer))
            throw std::logic_error("scripted answer is not a button of the message box: " +
                                   request.text.toStdString());
    } else if (defaultAnswer_ && offered(*defaultAnswer_)) {
        answer = *defaultAnswer_;
    }
    // Recorded before the hook runs, so the hook already finds this box in shown().
    shown_.push_back({request, answer});
    if (whileOpen_) {
        // The copy keeps the callable alive while it runs, even if it replaces itself through
        // setWhileOpen.
        const auto hook = whileOpen_; // it may change the hook
        hook(request);
    }
    return answer;
}

MsgResult MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, MsgDefault defaultButton,
                 const QString& title) {
    MessageBoxRequest request{text, buttons, icon, defaultButton,
                              title.isEmpty() ? QString::fromLatin1(ApplicationTitle) : title};
    if (onUserInterfaceThread()) {
        const OpenBox open;
        LoopRun run;
        return services().messageBoxes().show(request);
    }
    // Off this thread the call returns OK at once without the operator's answer, so a box with any
    // other buttons is refused.
    if (buttons != MsgButtons::OKOnly)
        throw std::logic_error("a question asked off the user-interface thread: " + text.toStdString());
    // forThisThread may return null on a thread that names no queue.
    if (UiQueue* queue = UiQueue::forThisThread())
        queue->postBox(text);
    else
        qWarning("MsgBox on a thread without a window: %s", qPrintable(text));
    return MsgResult::OK;
}

bool Confirmed(const QString& question) {
    // Second default makes No the default button. A box closed without a button also answers No,
    // because Cancel is not offered, so only an explicit Yes returns true.
    return MsgBox(question, MsgButtons::YesNo, MsgIcon::Exclamation, MsgDefault::Second) == MsgResult::Yes;
}

} // namespace platform
