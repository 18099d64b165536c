#include "Unit1/view/pacing/VBlankWait.h"

#include "Unit1/view/pacing/PresentWait.h"
#include "Unit1/view/pacing/RefreshPeriodWait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

std::unique_ptr<VBlankWait> makeVBlankWait(QWidget &view)
{
    const double refreshHz = view.screen() ? view.screen()->refreshRate() : 0.0;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The top-level window: asking for the view's own id would turn it
        // into a native child window and change how Qt paints it.
        if (auto present = PresentWait::Open(std::uint32_t(view.window()->winId()), refreshHz))
            return present;
    }
    return std::make_unique<RefreshPeriodWait>(refreshHz);
}
