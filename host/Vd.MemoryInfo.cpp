/*
 * Supplies the session log's memory figures as constants and formats them, with their captions, to
 * one decimal place.
 */
#include "Vd.MemoryInfo.h"

#include "System.SysUtils.Format.h"

double ProcessMemoryMB()
{
    return 0.0;
}

double HeapMemoryMB()
{
    return 0.0;
}

QString HeapMemoryLabel()
{
    return QStringLiteral("Bellek");
}

QString MemoryLine()
{
    return Format(QStringLiteral("Bellek: %.1f MB (%s: %.1f MB)"), {ProcessMemoryMB(), HeapMemoryLabel(), HeapMemoryMB()});
}
