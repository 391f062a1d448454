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
        // A key's number by the name its var parameters are declared with (KeyDown(Word &Key, ...)).
        qRegisterMetaType<Word>("Word");
        return true;
    }();
    (void)done;
}
