#include "System.Method.h"

void RegisterEventTypes()
{
    static const bool done = [] {
        qRegisterMetaType<TMethod>("TMethod");
        qRegisterMetaType<TNotifyEvent>("TNotifyEvent");
        qRegisterMetaType<TMouseEvent>("TMouseEvent");
        qRegisterMetaType<TMouseMoveEvent>("TMouseMoveEvent");
        qRegisterMetaType<TKeyEvent>("TKeyEvent");
        qRegisterMetaType<TCloseEvent>("TCloseEvent");
        qRegisterMetaType<TCloseQueryEvent>("TCloseQueryEvent");
        return true;
    }();
    (void)done;
}
