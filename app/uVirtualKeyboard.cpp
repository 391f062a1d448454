/*
 * Keeps one process-wide keyboard service pointer, null until Set installs one.
 */
#include "uVirtualKeyboard.h"

namespace {
IVirtualKeyboardService *g_service = nullptr;
} // namespace

IVirtualKeyboardService *TVirtualKeyboardServices::Get()
{
    return g_service;
}

void TVirtualKeyboardServices::Set(IVirtualKeyboardService *AService)
{
    // The service replaced here is not deleted.
    g_service = AService;
}
