#include "Unit1/view/pacing/PresentWait.h"

#include "Unit1/view/pacing/RefreshPeriodWait.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>

namespace {

// A completion that never comes (window gone, server stalled) must not
// freeze the user-interface thread: after this long the frame goes out
// paced by the refresh period instead.
constexpr std::chrono::milliseconds completionTimeout(100);

bool hasPresent(xcb_connection_t *connection)
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_present_id);
    if (!extension || !extension->present)
        return false;
    xcb_present_query_version_reply_t *version = xcb_present_query_version_reply(
        connection, xcb_present_query_version(connection, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
        nullptr);
    std::free(version);
    return version != nullptr;
}

} // namespace

std::unique_ptr<PresentWait> PresentWait::Open(std::uint32_t window, double refreshHz)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) || !hasPresent(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::unique_ptr<PresentWait> wait(new PresentWait(connection, window, refreshHz));
    return wait->selectCompletion() ? std::move(wait) : nullptr;
}

PresentWait::PresentWait(xcb_connection_t *connection, std::uint32_t window, double refreshHz)
    : connection_(connection), window_(window), fallback_(std::make_unique<RefreshPeriodWait>(refreshHz))
{
}

PresentWait::~PresentWait()
{
    if (events_)
        xcb_unregister_for_special_event(connection_, events_);
    xcb_disconnect(connection_);
}

bool PresentWait::selectCompletion()
{
    eventId_ = xcb_generate_id(connection_);
    events_ = xcb_register_for_special_xge(connection_, &xcb_present_id, eventId_, nullptr);
    xcb_generic_error_t *error =
        xcb_request_check(connection_, xcb_present_select_input_checked(connection_, eventId_, window_,
                                                                        XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY));
    std::free(error);
    return events_ && !error;
}

void PresentWait::Wait()
{
    const std::uint32_t serial = ++serial_;
    // target 0, divisor 1, remainder 0: the next vertical blank from now
    xcb_present_notify_msc(connection_, window_, serial, 0, 1, 0);
    xcb_flush(connection_);
    if (!AwaitCompletion(serial))
        fallback_->Wait();
}

bool PresentWait::AwaitCompletion(std::uint32_t serial)
{
    QEventLoop loop;
    bool completed = false;
    auto readCompletions = [&] {
        // Reading the ordinary queue pulls the socket's data in and sorts the
        // completion events into their own queue; nothing else is selected here.
        while (xcb_generic_event_t *other = xcb_poll_for_event(connection_))
            std::free(other);
        while (xcb_generic_event_t *event = xcb_poll_for_special_event(connection_, events_)) {
            completed = completed || reinterpret_cast<xcb_present_complete_notify_event_t *>(event)->serial == serial;
            std::free(event); // an older serial is the late answer of a timed-out wait
        }
        if (completed || xcb_connection_has_error(connection_))
            loop.quit();
    };
    QSocketNotifier socket(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(&socket, &QSocketNotifier::activated, &loop, readCompletions);
    QTimer::singleShot(completionTimeout, &loop, &QEventLoop::quit);
    readCompletions();
    if (!completed && !xcb_connection_has_error(connection_))
        loop.exec();
    return completed;
}
