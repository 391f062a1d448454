/*
 * Declares the scoped enums for text, grids, tabs, QR codes and charts, and lifts them into the
 * global namespace so that C++ code can use them without the Ux prefix.
 */
#pragma once
// The UI pack's enumerations, in one namespace whose meta-object scripts read their names from.

#include <QObject>

namespace Ux {
// Q_ENUM_NS needs this macro in the same namespace, and each registration has to follow the
// definition of its enum.
Q_NAMESPACE

enum class TUxGraphicsTextAlign { gtaCenter, gtaLeading, gtaTrailing };
Q_ENUM_NS(TUxGraphicsTextAlign)

enum class TUxGridSelectionMode { smNone, smSingleCell, smSingleRow, smSingleColumn };
Q_ENUM_NS(TUxGridSelectionMode)

enum class TUxGridScrollMode { scmItemScrolling, scmPixelScrolling };
Q_ENUM_NS(TUxGridScrollMode)

enum class TUxTabPosition { tpTop, tpBottom };
Q_ENUM_NS(TUxTabPosition)

enum class TUxQRCodeErrorLevel { qrlLow, qrlMedium, qrlQuartile, qrlHigh };
Q_ENUM_NS(TUxQRCodeErrorLevel)

enum class TUxChartSerieType { cstLine, cstBar, cstPie, cstSizedPie };
Q_ENUM_NS(TUxChartSerieType)

enum class TUxChartScaleMode { csmNone, csmHorizontal, csmVertical };
Q_ENUM_NS(TUxChartScaleMode)

} // namespace Ux

using Ux::TUxChartScaleMode;
using Ux::TUxChartSerieType;
using Ux::TUxGraphicsTextAlign;
using Ux::TUxGridScrollMode;
using Ux::TUxGridSelectionMode;
using Ux::TUxQRCodeErrorLevel;
using Ux::TUxTabPosition;
