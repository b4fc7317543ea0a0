#include "platform/uiqueue.h"

#include "platform/eventpump.h"
#include "platform/messagebox.h"
#include "platform/services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QtDebug>

#include <algorithm>
#include <exception>

namespace platform {

namespace {

const QEvent::Type WakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

thread_local UiQueue* reportsGoTo = nullptr;

} // namespace

UiQueue::UiQueue() = default;

UiQueue::~UiQueue() = default;

void UiQueue::post(std::function<void()> action) {
    push({QString(), std::move(action)});
}

void UiQueue::postBox(const QString& text) {
    push({text, {}});
}

void UiQueue::push(Item item) {
    {
        std::lock_guard lock(mutex_);
        if (!item.box.isEmpty()) {
            const auto same = [&](const Item& waiting) { return waiting.box == item.box; };
            if (item.box == open_ || std::any_of(items_.begin(), items_.end(), same)) return;
        }
        items_.push_back(std::move(item));
        if (woken_) return;
        woken_ = true;
    }
    wake();
}

void UiQueue::wake() {
    // The event carries nothing: what it stands for is in items_, under the mutex.
    QCoreApplication::postEvent(this, new QEvent(WakeEvent));
}

bool UiQueue::event(QEvent* e) {
    if (e->type() != WakeEvent) return QObject::event(e);
    drain();
    return true;
}

void UiQueue::drain() {
    // An item of this queue runs further out (a box, an action that lets the loop run): its loop
    // takes the new items once it is over.
    if (draining_) return;
    draining_ = true;
    for (;;) {
        EventPump& pump = services().pump();
        if (pump.inputHeld() || pump.boxOpen()) {
            // The items wait for the hold's end and the last box's closing (woken_ stays set meanwhile).
            pump.whenFree([self = QPointer<UiQueue>(this)] {
                if (self) self->wake();
            });
            break;
        }
        Item item;
        {
            std::lock_guard lock(mutex_);
            if (items_.empty()) {
                woken_ = false;
                break;
            }
            item = std::move(items_.front());
            items_.pop_front();
            open_ = item.box;
        }
        // Nothing may unwind through Qt's event dispatch.
        try {
            if (!item.box.isEmpty())
                MsgBox(item.box);
            else
                item.action();
        } catch (const std::exception& e) {
            qWarning("UiQueue: %s", e.what());
        } catch (...) {
            qWarning("UiQueue: an item failed");
        }
        std::lock_guard lock(mutex_);
        open_.clear();
    }
    draining_ = false;
}

UiQueue::ReportsGoTo::ReportsGoTo(UiQueue* queue) : previous_(reportsGoTo) {
    reportsGoTo = queue;
}

UiQueue::ReportsGoTo::~ReportsGoTo() {
    reportsGoTo = previous_;
}

UiQueue* UiQueue::forThisThread() {
    return reportsGoTo;
}

} // namespace platform
