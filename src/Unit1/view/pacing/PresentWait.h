#pragma once

#include "Unit1/view/pacing/VBlankWait.h"

#include <cstdint>
#include <memory>

struct xcb_connection_t;
struct xcb_special_event;

// The X11 Present extension's vertical-blank notification, on an X
// connection of its own: Qt's event reader would otherwise take the
// completion events from Qt's connection.
class PresentWait final : public VBlankWait {
public:
    // Null when the display cannot be reached or lacks Present.
    static std::unique_ptr<PresentWait> Open(std::uint32_t window, double refreshHz);
    ~PresentWait() override;
    void Wait() override;

private:
    PresentWait(xcb_connection_t *connection, std::uint32_t window, double refreshHz);
    bool selectCompletion();
    bool AwaitCompletion(std::uint32_t serial);

    xcb_connection_t *connection_;
    std::uint32_t window_;
    std::uint32_t eventId_ = 0;
    xcb_special_event *events_ = nullptr;
    std::uint32_t serial_ = 0;
    std::unique_ptr<VBlankWait> fallback_;
};
